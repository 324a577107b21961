"""SQL Server's text comparison for Python's sqlite3: the kl_text collation
and the functions that the program registers on its SQLite connections."""

import datetime
import functools
import re
import sqlite3


def _folded(c):
    f = c.casefold() if len(c.casefold()) == 1 else c.lower()
    # A letter beyond ASCII never folds onto an ASCII one.
    return c if ord(c) >= 0x80 and ord(f) < 0x80 else f


def _key(text):
    return [ord(_folded(c)) for c in text.rstrip(" ")]


# Sorting a column for an index compares its texts again and again.
@functools.lru_cache(maxsize=1 << 16)
def _cached_key(text):
    return tuple(_key(text))


def compare_texts(left, right):
    a, b = _cached_key(left), _cached_key(right)
    return (a > b) - (a < b)


def _floor(text):
    if text is None:
        return None
    text = str(text).rstrip(" ")
    for i, c in enumerate(text):
        if ord(c) >= 0x80:
            return text[:i]
    return text


def _ceiling(text):
    floor = _floor(text)
    return None if floor is None else floor + "\U0010ffff"


_DATE104 = re.compile(r"^\s*(\d{1,2})\.(\d{1,2})\.(\d{4}|\d{2})\s*$")


def date104(text):
    if text is None:
        return None
    m = _DATE104.match(str(text))
    if not m:
        raise ValueError("Conversion failed when converting date and/or time from character string.")
    year = int(m.group(3))
    if len(m.group(3)) == 2:
        year += 2000 if year < 50 else 1900
    date = datetime.date(year, int(m.group(2)), int(m.group(1)))
    if not datetime.date(1900, 1, 1) <= date <= datetime.date(2079, 6, 6):
        raise ValueError("out-of-range smalldatetime")
    return date.strftime("%Y-%m-%d 00:00:00")


def connect(path):
    """A read-only connection with kl_text, kl_text_floor, kl_text_ceiling and kl_date104."""
    return register(sqlite3.connect("file:%s?mode=ro" % path, uri=True))


def register(db):
    """kl_text and the functions on a connection of the caller's."""
    # An automatic index would compare in the column's collation, not in the
    # one the comparison names (SQLite 3.40), as on the program's connections.
    db.execute("PRAGMA automatic_index = OFF")
    db.create_collation("kl_text", compare_texts)
    db.create_function("kl_text_floor", 1, _floor, deterministic=True)
    db.create_function("kl_text_ceiling", 1, _ceiling, deterministic=True)
    db.create_function("kl_date104", 1, date104, deterministic=True)
    return db
