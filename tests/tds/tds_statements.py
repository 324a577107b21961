"""The statements of the TDS test server: T-SQL with @P markers, run with
SQL Server's meaning on the SQLite file through the T-SQL check's
translation, the rows typed as SQL Server would type them."""

import datetime
import os
import re
import sqlite3
import sys

import sqlglot
from sqlglot import exp

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tsql"))
import check_tsql  # noqa: E402
import sqlite_text  # noqa: E402
import tds_wire as wire  # noqa: E402

MARKER = re.compile(r"@P(\d+)\b")
ISO_DATE = re.compile(r"^\d{4}-\d{2}-\d{2}( \d{2}:\d{2}:\d{2}(\.\d+)?)?$")
NO_ROWS = re.compile(r"^\s*(set|use|if\s+@@trancount)\b", re.I)


class StatementError(Exception):
    def __init__(self, number, message):
        super().__init__(message)
        self.number = number


def bindable(value):
    if isinstance(value, datetime.datetime):
        return value.strftime("%Y-%m-%d %H:%M:%S")
    if isinstance(value, bool):
        return int(value)
    return value


def column_kind(values):
    present = [v for v in values if v is not None]
    if present and all(isinstance(v, str) and ISO_DATE.match(v) for v in present):
        return (wire.DATETIMEN, 8)
    if any(isinstance(v, (str, bytes)) for v in present) or not present:
        return (wire.NVARCHAR, 8000)
    if any(isinstance(v, float) for v in present):
        return (wire.FLTN, 8)
    if all(-2**31 <= v < 2**31 for v in present):
        return (wire.INTN, 4)
    return (wire.INTN, 8)


def typed(kind, value):
    if value is None:
        return None
    if kind[0] == wire.DATETIMEN:
        return datetime.datetime.fromisoformat(value)
    if kind[0] == wire.NVARCHAR and not isinstance(value, str):
        return str(value)
    return value


def indexed_copy(database, schema, directory):
    """A copy of the file, read read-only, whose texts have indexes in the
    server's collation: a join on texts then seeks as on SQL Server instead
    of comparing every pair of rows. The path of the copy."""
    path = os.path.join(directory, "indexed.sqlite")
    source = sqlite_text.connect(database)
    db = sqlite_text.register(sqlite3.connect(path))
    source.backup(db)
    source.close()
    for table, columns in check_tsql.read_schema(schema).items():
        for column, kind in columns.items():
            if kind != "TEXT":
                continue
            try:
                db.execute("create index kl_%s_%s on %s (%s collate kl_text)"
                           % (table, column, table, column))
            except sqlite3.OperationalError:
                pass  # a layout without that table or column
    db.commit()
    db.close()
    return path


class Statements:
    def __init__(self, database, schema):
        self.schema = check_tsql.read_schema(schema)
        self.db = sqlite_text.connect(database)
        self.handles = {}
        self.next_handle = 1
        self.translations = {}

    def prepare(self, text):
        handle = self.next_handle
        self.next_handle += 1
        self.handles[handle] = text
        return handle

    def prepared(self, handle):
        return self.handles.get(handle)

    def unprepare(self, handle):
        self.handles.pop(handle, None)

    def translate(self, text):
        """The SQLite text and, per marker in order, the number of its value."""
        if text not in self.translations:
            order = []

            def marker(match):
                order.append(int(match.group(1)))
                return "?"

            try:
                tree = sqlglot.parse_one(MARKER.sub(marker, text), read="tsql")
                self.sort_as_sql_server(tree)
                translated = check_tsql.sqlserver_meaning(tree, self.schema)
            except (sqlglot.errors.SqlglotError, check_tsql.Unsupported) as error:
                raise StatementError(102, "Incorrect syntax: %s" % error)
            self.translations[text] = (translated, order)
        return self.translations[text]

    def sort_as_sql_server(self, tree):
        """ORDER BY sorts texts in the server's collation too: letter case and
        trailing blanks aside (the T-SQL check compares rows unordered)."""
        for order in tree.find_all(exp.Order):
            for ordered in order.expressions:
                key = ordered.this
                if isinstance(key, exp.Collate) or check_tsql.is_number(key, self.schema):
                    continue
                ordered.set("this", check_tsql.collated(key.copy()))

    def run(self, text, values):
        """(columns, rows) of the statement; columns None when it has no rows."""
        if NO_ROWS.match(text) or not text.strip():
            return None, []
        translated, order = self.translate(text)
        try:
            bound = {"p%d" % i: bindable(values[n - 1]) for i, n in enumerate(order)}
        except IndexError:
            raise StatementError(8178, "The statement expects a parameter that was not supplied.")
        try:
            cursor = self.db.execute(translated, bound)
            rows = cursor.fetchall()
        except (sqlite3.Error, ValueError) as error:
            raise StatementError(245, str(error))
        names = [d[0] for d in cursor.description]
        kinds = [column_kind([row[i] for row in rows]) for i in range(len(names))]
        return list(zip(names, kinds)), [[typed(k, v) for k, v in zip(kinds, row)] for row in rows]
