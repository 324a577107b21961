"""The T-SQL check: every SQL Server rendering of the statement catalogue is
parsed as T-SQL, put through cheap static rules, and run with SQL Server's
meaning on SQLite beside the program's own SQLite rendering, with the same
values; both must give the same rows.

usage: check_tsql.py --catalogue TOOL --schema schema.sql --fixture fixture.sql

Exit code 0 when every statement passes; a statement whose meaning the check
cannot run is listed by name as not checked."""

import argparse
import json
import os
import re
import subprocess
import sys
import tempfile

import sqlglot
from sqlglot import exp

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sqlite_text  # noqa: E402

COMPARISONS = (exp.EQ, exp.NEQ, exp.GT, exp.GTE, exp.LT, exp.LTE)

# Words that belong to SQLite, or to the program's SQLite helpers, and must
# not reach the server.
SQLITE_WORDS = [
    (r"\bifnull\s*\(", "ifnull"),
    (r"\blimit\s+\d", "LIMIT"),
    (r"\bcollate\s+(nocase|binary|kl_\w+)", "collate"),
    (r"\bkl_\w+", "kl_ name"),
    (r"\|\|", "||"),
    (r"\bdatetime\s*\(", "datetime()"),
    (r"\bgroup_concat\s*\(", "group_concat"),
    (r"\bsubstr\s*\(", "substr"),
]


class Unsupported(Exception):
    """A construct the check cannot give SQL Server's meaning on SQLite."""


def read_schema(path):
    """{table: {column: declared type}}, all names in lower case."""
    tables = {}
    text = open(path, encoding="utf-8").read()
    text = re.sub(r"--[^\n]*", "", text)
    for name, body in re.findall(r"CREATE TABLE (\w+)\s*\((.*?)\);", text, re.S):
        columns = {}
        for line in body.split(","):
            words = line.split()
            if len(words) >= 2:
                columns[words[0].lower()] = words[1].upper()
        tables[name.lower()] = columns
    return tables


def make_fixture(schema_path, fixture_path, directory):
    import sqlite3

    path = os.path.join(directory, "fixture.sqlite")
    db = sqlite3.connect(path)
    db.executescript(open(schema_path, encoding="utf-8").read())
    db.executescript(open(fixture_path, encoding="utf-8").read())
    db.commit()
    db.close()
    return path


# ---------------------------------------------------------------- scopes


def enclosing_select(node):
    node = node.parent
    while node is not None and not isinstance(node, exp.Select):
        node = node.parent
    return node


def sources(select, schema):
    """{alias or table name: set of column names} of a select's FROM and joins."""
    found = {}
    items = []
    if select.args.get("from"):
        items += select.args["from"].expressions
    for join in select.args.get("joins") or []:
        items.append(join.this)
    for item in items:
        if isinstance(item, exp.Table):
            columns = schema.get(item.name.lower())
            if columns is None:
                raise Unsupported("unknown table %s" % item.name)
            found[item.alias_or_name.lower()] = set(columns)
        elif isinstance(item, exp.Subquery):
            inner = item.this
            # A union's columns are named by its first select.
            while isinstance(inner, exp.Union):
                inner = inner.this
            found[item.alias_or_name.lower()] = {
                e.alias_or_name.lower() for e in inner.expressions
            }
    return found


def column_sources(column, schema):
    """The sources of a column reference, innermost scope first."""
    select = enclosing_select(column)
    while select is not None:
        scope = sources(select, schema)
        if column.table:
            if column.table.lower() in scope:
                return [column.table.lower()], scope
        else:
            having = [name for name, cols in scope.items() if column.name.lower() in cols]
            if having:
                return having, scope
        select = enclosing_select(select)
    return [], {}


def column_type(column, schema):
    having, _ = column_sources(column, schema)
    for name in having:
        for table, columns in schema.items():
            if column.name.lower() in columns:
                # A table alias names its table's columns; subquery columns
                # have no declared type and are looked up by name.
                return columns[column.name.lower()]
    return None


def is_text(node, schema):
    if isinstance(node, exp.Literal):
        return node.is_string
    if isinstance(node, exp.Column):
        return (column_type(node, schema) or "") == "TEXT"
    if isinstance(node, (exp.Coalesce, exp.Paren)):
        return is_text(node.this, schema)
    if isinstance(node, (exp.Add, exp.DPipe)):
        return is_text(node.this, schema) or is_text(node.expression, schema)
    return False


def is_number(node, schema):
    if isinstance(node, exp.Literal):
        return not node.is_string
    if isinstance(node, exp.Column):
        return (column_type(node, schema) or "") in ("INTEGER", "REAL")
    return False


# ---------------------------------------------------------------- static rules


def aggregate_inside(node):
    return any(isinstance(n, exp.AggFunc) for n, _, _ in node.walk(bfs=False)
               if enclosing_select(n) is enclosing_select(node) or n is node)


def uncovered_columns(node, group_sql, group_names):
    """Column references of a select item that its GROUP BY does not cover."""
    if node.sql("tsql").lower() in group_sql:
        return []
    if isinstance(node, exp.AggFunc) or isinstance(node, (exp.Subquery, exp.Select)):
        return []
    if isinstance(node, exp.Column):
        return [] if node.name.lower() in group_names else [node.sql("tsql")]
    found = []
    for child in node.args.values():
        for c in child if isinstance(child, list) else [child]:
            if isinstance(c, exp.Expression):
                found += uncovered_columns(c, group_sql, group_names)
    return found


def static_findings(tree, text, schema):
    findings = []
    for pattern, word in SQLITE_WORDS:
        if re.search(pattern, text, re.I):
            findings.append("SQLite word in the T-SQL: %s" % word)
    for select in tree.find_all(exp.Select):
        if select is not tree and select.args.get("order") and not select.args.get("limit"):
            findings.append("ORDER BY in a derived table without TOP")
        group = select.args.get("group")
        items = [e.this if isinstance(e, exp.Alias) else e for e in select.expressions]
        has_aggregate = any(
            isinstance(n, exp.AggFunc) and enclosing_select(n) is select
            for item in items for n, _, _ in item.walk()
        )
        if group or has_aggregate:
            group_exprs = group.expressions if group else []
            group_sql = {g.sql("tsql").lower() for g in group_exprs}
            group_names = {g.name.lower() for g in group_exprs if isinstance(g, exp.Column)}
            for item in items:
                for column in uncovered_columns(item, group_sql, group_names):
                    findings.append("selected %s is neither grouped nor aggregated" % column)
        if select.args.get("distinct") and select.args.get("order"):
            names = {e.alias_or_name.lower() for e in select.expressions}
            shown = {e.sql("tsql").lower() for e in items}
            for order in select.args["order"].expressions:
                key = order.this
                if key.sql("tsql").lower() not in shown and key.name.lower() not in names:
                    findings.append("ORDER BY %s is not in the select list of a DISTINCT"
                                    % key.sql("tsql"))
    for column in tree.find_all(exp.Column):
        having, scope = column_sources(column, schema)
        if not having:
            # ORDER BY may name a select alias.
            parent = column.parent
            while parent is not None and not isinstance(parent, (exp.Order, exp.Select)):
                parent = parent.parent
            if isinstance(parent, exp.Order):
                continue
            findings.append("column %s matches no table in scope" % column.sql("tsql"))
        elif len(having) > 1:
            findings.append("ambiguous column %s (%s)" % (column.sql("tsql"), ", ".join(having)))
    for add in tree.find_all(exp.Add):
        left, right = add.this, add.expression
        if (is_text(left, schema) and is_number(right, schema)) or (
            is_number(left, schema) and is_text(right, schema)
        ):
            findings.append("+ between text and number: %s" % add.sql("tsql"))
    return findings


# ---------------------------------------------------------------- meaning


def collated(node):
    return exp.Collate(this=node, expression=exp.Identifier(this="kl_text"))


def uncollated(node):
    return node.this if isinstance(node, exp.Collate) else node


def as_datetime(node, schema):
    if isinstance(node, exp.Column) and (column_type(node, schema) or "") == "DATETIME":
        return exp.Anonymous(this="datetime", expressions=[node.copy()])
    return node


def rollup_union(select):
    """GROUP BY ... WITH ROLLUP as a union of the grouping levels. The rows'
    order is not compared, so the select's ORDER BY (which may ask for
    grouping()) is left out."""
    group = select.args["group"].expressions
    levels = []
    for keep in range(len(group), -1, -1):
        level = select.copy()
        level.set("order", None)
        dropped = {uncollated(g).sql("tsql").lower() for g in group[keep:]}
        projections = []
        for e in level.expressions:
            inner = e.this if isinstance(e, exp.Alias) else e
            if inner.sql("tsql").lower() in dropped:
                projections.append(exp.alias_(exp.Null(), e.alias_or_name))
            else:
                projections.append(e)
        level.set("expressions", projections)
        if keep:
            level.set("group", exp.Group(expressions=[g.copy() for g in group[:keep]]))
        else:
            level.set("group", None)
        levels.append(level)
    union = levels[0]
    for level in levels[1:]:
        union = exp.Union(this=union, expression=level, distinct=False)
    return union


def sqlserver_meaning(tree, schema):
    """The T-SQL tree turned into SQLite with SQL Server's meaning. Its "?"
    markers become :p0, :p1, ... in their order, so that a part the
    translation repeats (the levels of a rollup) takes the same values."""
    tree = tree.copy()
    for i, marker in enumerate(list(tree.find_all(exp.Placeholder, bfs=False))):
        marker.replace(exp.Placeholder(this="p%d" % i))
    for node in list(tree.find_all(exp.StrToTime)):
        fmt = node.args.get("format")
        if fmt is None or fmt.name != "%d.%m.%Y":
            raise Unsupported("convert with a style other than 104")
        node.replace(exp.Anonymous(this="kl_date104", expressions=[node.this.copy()]))
    for node in list(tree.find_all(exp.Cast)):
        raise Unsupported("convert/cast %s" % node.sql("tsql"))
    for node in list(tree.find_all(exp.Add)):
        if is_text(node.this, schema) or is_text(node.expression, schema):
            node.replace(exp.DPipe(this=node.this.copy(), expression=node.expression.copy()))
    # Dates compare as dates, not as the ISO texts SQLite keeps.
    for node in list(tree.find_all(*COMPARISONS, exp.Between)):
        for key in ("this", "expression", "low", "high"):
            if isinstance(node.args.get(key), exp.Column):
                node.set(key, as_datetime(node.args[key], schema))
    # Texts compare, group and distinct as SQL Server's default collation;
    # numbers keep their own comparison (a collation on an integer operand
    # makes SQLite compare otherwise).
    for node in list(tree.find_all(*COMPARISONS, exp.Between, exp.In)):
        if not (is_number(node.this, schema) or is_number(node.args.get("expression"), schema)):
            node.set("this", collated(node.this.copy()))
    for group in list(tree.find_all(exp.Group)):
        group.set("expressions", [g.copy() if is_number(g, schema) else collated(g.copy())
                                  for g in group.expressions])
    for select in list(tree.find_all(exp.Select)):
        if select.args.get("distinct"):
            projections = []
            for e in select.expressions:
                if isinstance(e, exp.Alias):
                    projections.append(exp.alias_(collated(e.this.copy()), e.alias))
                else:
                    projections.append(exp.alias_(collated(e.copy()), e.alias_or_name))
            select.set("expressions", projections)
    for select in list(tree.find_all(exp.Select)):
        group = select.args.get("group")
        if group is not None and group.args.get("rollup"):
            group.set("rollup", None)
            union = rollup_union(select)
            if select is tree:
                tree = union
            else:
                select.replace(exp.Subquery(this=union))
        elif group is not None and (group.args.get("cube") or group.args.get("grouping_sets")):
            raise Unsupported("cube or grouping sets")
    return tree.sql("sqlite")


def normalized(value):
    if value is None:
        return (0, "")
    if isinstance(value, str):
        return (1, tuple(sqlite_text._key(value)))
    if isinstance(value, (int, float)):
        return (2, round(float(value), 9))
    return (3, repr(value))


def run(db, text, values):
    cursor = db.execute(text, values)
    names = [d[0].lower() for d in cursor.description]
    return names, cursor.fetchall()


def tsql_names(tree):
    names = []
    for e in tree.expressions:
        if isinstance(e, exp.Alias) or isinstance(e, exp.Column):
            names.append(e.alias_or_name.lower())
        else:
            names.append(None)
    return names


def check_meaning(entry, tree, schema, db):
    translated = sqlserver_meaning(tree, schema)
    values = {"p%d" % i: v for i, v in enumerate(entry["sqlserver_values"])}
    try:
        server_names, server_rows = run(db, translated, values)
    except Exception as error:  # the translation, not the program, failed
        raise Unsupported("the translated T-SQL does not run: %s" % error)
    names, rows = run(db, entry["sqlite"], entry["sqlite_values"])
    problems = []
    expected_names = tsql_names(tree)
    if len(names) < len(expected_names):
        problems.append("SQLite gives %d columns, T-SQL %d" % (len(names), len(expected_names)))
    for i, name in enumerate(expected_names):
        if name is not None and i < len(names) and names[i] != name:
            problems.append("column %d is %s on SQLite, %s on SQL Server" % (i + 1, names[i], name))
    width = len(expected_names)
    server = sorted(tuple(normalized(v) for v in row[:width]) for row in server_rows)
    lite = sorted(tuple(normalized(v) for v in row[:width]) for row in rows)
    if server != lite:
        problems.append("rows differ:\n      SQL Server meaning: %r\n      SQLite rendering:   %r"
                        % ([r[:width] for r in server_rows], [r[:width] for r in rows]))
    return problems, len(rows), translated


# Texts the check must find fault with, each with the words of its finding:
# a check that passes everything would pass these too.
BROKEN = [
    ("select (liste from logs", None, "does not parse"),
    ("select liste from (select liste from logs order by liste) as x", None,
     "ORDER BY in a derived table"),
    ("select liste, dsart, sum(stk) as stk from logs group by liste", None,
     "dsart is neither grouped"),
    ("select id_log from logs inner join logs_rech on logs.id_log = logs_rech.id_log", None,
     "ambiguous column id_log"),
    ("select liste + 1 as x from logs", None, "+ between text and number"),
    ("select ifnull(los,'') as los from logs", None, "SQLite word"),
    ("select count(*) as n from logs where hs = 'nh'",
     "select count(*) as n from logs where hs = 'nh' collate binary", "rows differ"),
]


def findings_of(entry, schema, db):
    """The problems of one catalogue entry, the number of its rows, and why
    part of it was not checked (None when all was)."""
    try:
        tree = sqlglot.parse_one(entry["sqlserver"], read="tsql")
    except sqlglot.errors.ParseError as error:
        return ["does not parse as T-SQL: %s" % error], None, None
    problems = []
    markers = len(list(tree.find_all(exp.Placeholder)))
    if markers != len(entry["sqlserver_values"]):
        problems.append("%d markers, %d values" % (markers, len(entry["sqlserver_values"])))
    unchecked = []
    try:
        problems += static_findings(tree, entry["sqlserver"], schema)
    except Unsupported as reason:
        unchecked.append("static rules: %s" % reason)
    count = None
    try:
        meaning, count, _ = check_meaning(entry, tree, schema, db)
        problems += meaning
    except Unsupported as reason:
        unchecked.append("meaning: %s" % reason)
    return problems, count, "; ".join(unchecked) or None


def self_test(schema, db):
    """The names of the broken texts the check passed."""
    missed = []
    for sqlserver, sqlite, finding in BROKEN:
        entry = {"sqlserver": sqlserver, "sqlite": sqlite or sqlserver,
                 "sqlserver_values": [], "sqlite_values": []}
        problems, _, unchecked = findings_of(entry, schema, db)
        problems += [unchecked] if unchecked else []
        if not any(finding in problem for problem in problems):
            missed.append("%s (expected: %s; found: %s)" % (sqlserver, finding, problems))
    return missed


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--catalogue", required=True)
    parser.add_argument("--schema", required=True)
    parser.add_argument("--fixture", required=True)
    args = parser.parse_args()

    catalogue = json.loads(subprocess.run([args.catalogue], check=True,
                                          capture_output=True).stdout)
    schema = read_schema(args.schema)
    failures = []
    unchecked = []
    with tempfile.TemporaryDirectory() as directory:
        db = sqlite_text.connect(make_fixture(args.schema, args.fixture, directory))
        missed = self_test(schema, db)
        for text in missed:
            print("FAIL  the check passes a broken text: %s" % text)
        print("self-test: %d broken texts, %d found" % (len(BROKEN), len(BROKEN) - len(missed)))
        for entry in catalogue:
            name = entry["name"]
            problems, count, reason = findings_of(entry, schema, db)
            status = "%d rows" % count if count is not None else "meaning not checked"
            if reason:
                unchecked.append((name, reason))
            if problems:
                failures.append((name, problems))
                print("FAIL  %s" % name)
                for problem in problems:
                    print("      %s" % problem)
            else:
                print("ok    %s (%s)" % (name, status))
    print()
    print("%d statements, %d failed, %d not fully checked"
          % (len(catalogue), len(failures), len(unchecked)))
    for name, reason in unchecked:
        print("NOT CHECKED  %s: %s" % (name, reason))
    return 1 if failures or missed or not catalogue else 0


if __name__ == "__main__":
    sys.exit(main())
