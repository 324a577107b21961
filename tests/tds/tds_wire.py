"""The TDS 7.4 wire format as far as the test server needs it: packets,
the tokens of a response, and the parameters of a request."""

import datetime
import struct

# Packet types.
SQL_BATCH = 0x01
RPC = 0x03
REPLY = 0x04
ATTENTION = 0x06
TRANSACTION = 0x0E
LOGIN7 = 0x10
PRELOGIN = 0x12

HEADER = struct.Struct(">BBHHBB")

# Column and parameter types.
NVARCHAR = 0xE7
BIGVARCHAR = 0xA7
BIGCHAR = 0xAF
NCHAR = 0xEF
INTN = 0x26
FLTN = 0x6D
DATETIMEN = 0x6F
DECIMALN = 0x6A
NUMERICN = 0x6C
BITN = 0x68
DATEN = 0x28
DATETIME2N = 0x2A
FIXED = {0x1F: 0, 0x30: 1, 0x32: 1, 0x34: 2, 0x38: 4, 0x3A: 4, 0x3B: 4, 0x3C: 8, 0x3D: 8,
         0x3E: 8, 0x7A: 4, 0x7F: 8}

# Latin1_General_CI_AS: LCID 0x0409, case-insensitive, sort id 0.
COLLATION = bytes([0x09, 0x04, 0xD0, 0x00, 0x34])

DONE_MORE = 0x01
DONE_ERROR = 0x02
DONE_COUNT = 0x10
DONE_ATTENTION = 0x20

EPOCH = datetime.datetime(1900, 1, 1)


def b_varchar(text):
    data = text.encode("utf-16-le")
    return bytes([len(data) // 2]) + data


def us_varchar(text):
    data = text.encode("utf-16-le")
    return struct.pack("<H", len(data) // 2) + data


def packets(kind, payload, size=4096):
    """The payload cut into packets of a message; the last one ends it."""
    body = size - HEADER.size
    chunks = [payload[i:i + body] for i in range(0, len(payload), body)] or [b""]
    out = []
    for number, chunk in enumerate(chunks, 1):
        status = 0x01 if number == len(chunks) else 0x00
        out.append(HEADER.pack(kind, status, HEADER.size + len(chunk), 0, number % 256, 0) + chunk)
    return out


# ---------------------------------------------------------------- tokens


def done(status=0, count=None, token=0xFD):
    if count is not None:
        status |= DONE_COUNT
    return struct.pack("<BHHQ", token, status, 0xC1, count or 0)


def error(number, message, severity=16, info=False):
    body = (struct.pack("<iBB", number, 1, severity) + us_varchar(message) +
            b_varchar("kl-tds") + b_varchar("") + struct.pack("<i", 1))
    return struct.pack("<BH", 0xAB if info else 0xAA, len(body)) + body


def envchange(kind, new, old):
    body = bytes([kind]) + new + old
    return struct.pack("<BH", 0xE3, len(body)) + body


def loginack():
    body = bytes([1]) + struct.pack(">I", 0x74000004) + b_varchar("Microsoft SQL Server") + \
        bytes([16, 0, 0x10, 0x5C])
    return struct.pack("<BH", 0xAD, len(body)) + body


def return_status(value):
    return struct.pack("<Bi", 0x79, value)


def return_int(ordinal, name, value):
    return (struct.pack("<BH", 0xAC, ordinal) + b_varchar(name) + bytes([1]) +
            struct.pack("<IH", 0, 0) + bytes([INTN, 4]) + encode_value((INTN, 4), value))


def colmetadata(columns):
    """columns: [(name, (type, size, precision, scale))]"""
    out = [struct.pack("<BH", 0x81, len(columns))]
    for name, kind in columns:
        out.append(struct.pack("<IH", 0, 0x0009))  # nullable, updatable unknown
        out.append(type_info(kind))
        out.append(b_varchar(name))
    return b"".join(out)


def type_info(kind):
    code = kind[0]
    if code == NVARCHAR:
        return struct.pack("<BH", code, 8000) + COLLATION
    if code == DECIMALN:
        return bytes([code, 17, kind[2], kind[3]])
    return bytes([code, kind[1]])


def row(kinds, values):
    return b"\xD1" + b"".join(encode_value(k, v) for k, v in zip(kinds, values))


def encode_value(kind, value):
    code = kind[0]
    if code == NVARCHAR:
        if value is None:
            return b"\xFF\xFF"
        data = str(value).encode("utf-16-le")[:8000]
        return struct.pack("<H", len(data)) + data
    if value is None:
        return b"\x00"
    if code == INTN:
        return bytes([kind[1]]) + int(value).to_bytes(kind[1], "little", signed=True)
    if code == FLTN:
        return b"\x08" + struct.pack("<d", float(value))
    if code == BITN:
        return b"\x01" + bytes([1 if value else 0])
    if code == DATETIMEN:
        delta = value - EPOCH
        ticks = round((delta.seconds + delta.microseconds / 1e6) * 300)
        return b"\x08" + struct.pack("<iI", delta.days, ticks)
    if code == DECIMALN:
        scaled = round(float(value) * 10 ** kind[3])
        return b"\x11" + bytes([1 if scaled >= 0 else 0]) + abs(scaled).to_bytes(16, "little")
    raise ValueError("no encoding for type 0x%02x" % code)


# ---------------------------------------------------------------- requests


class Reader:
    def __init__(self, data, at=0):
        self.data = data
        self.at = at

    def take(self, n):
        if self.at + n > len(self.data):
            raise ValueError("request ends early")
        part = self.data[self.at:self.at + n]
        self.at += n
        return part

    def unpack(self, fmt):
        return struct.unpack(fmt, self.take(struct.calcsize(fmt)))

    def u8(self):
        return self.take(1)[0]

    def u16(self):
        return self.unpack("<H")[0]

    def u32(self):
        return self.unpack("<I")[0]

    def done(self):
        return self.at >= len(self.data)


def skip_all_headers(reader):
    total = reader.unpack("<I")[0]
    reader.take(total - 4)


def sql_batch_text(payload):
    reader = Reader(payload)
    skip_all_headers(reader)
    return payload[reader.at:].decode("utf-16-le")


def read_type_info(reader):
    code = reader.u8()
    if code in FIXED:
        return (code, FIXED[code])
    if code in (INTN, FLTN, BITN, DATETIMEN, 0x6E, 0x24):
        return (code, reader.u8())
    if code in (DECIMALN, NUMERICN):
        size, precision, scale = reader.take(3)
        return (code, size, precision, scale)
    if code in (NVARCHAR, BIGVARCHAR, BIGCHAR, NCHAR):
        size = reader.u16()
        reader.take(5)
        return (code, size)
    if code in (0xA5, 0xAD):  # varbinary, binary
        return (code, reader.u16())
    if code == DATEN:
        return (code, 3)
    if code in (DATETIME2N, 0x29, 0x2B):
        return (code, reader.u8())
    if code in (0x63, 0x23):  # ntext, text
        size = reader.u32()
        reader.take(5)
        return (code, size)
    raise ValueError("parameter type 0x%02x is not understood" % code)


def read_plp(reader):
    total = reader.unpack("<Q")[0]
    if total == 0xFFFFFFFFFFFFFFFF:
        return None
    parts = []
    while True:
        size = reader.u32()
        if size == 0:
            return b"".join(parts)
        parts.append(reader.take(size))


def decode_text(code, data):
    return data.decode("utf-16-le") if code in (NVARCHAR, NCHAR, 0x63) else data.decode("cp1252")


def read_value(reader, kind):
    code = kind[0]
    if code in FIXED:
        data = reader.take(kind[1])
        if code == 0x1F:
            return None
        if code in (0x3E, 0x3B):
            return struct.unpack("<d" if code == 0x3E else "<f", data)[0]
        if code == 0x3D:
            days, ticks = struct.unpack("<iI", data)
            return EPOCH + datetime.timedelta(days=days, seconds=ticks / 300)
        return int.from_bytes(data, "little", signed=code != 0x30)
    if code in (NVARCHAR, BIGVARCHAR, BIGCHAR, NCHAR, 0xA5, 0xAD):
        if kind[1] == 0xFFFF:
            data = read_plp(reader)
        else:
            size = reader.u16()
            data = None if size == 0xFFFF else reader.take(size)
        if data is None or code in (0xA5, 0xAD):
            return data
        return decode_text(code, data)
    if code in (0x63, 0x23):
        size = reader.u32()
        return None if size == 0xFFFFFFFF else decode_text(code, reader.take(size))
    size = reader.u8()
    if size == 0:
        return None
    data = reader.take(size)
    if code in (INTN, BITN):
        return int.from_bytes(data, "little", signed=True)
    if code == FLTN:
        return struct.unpack("<d" if size == 8 else "<f", data)[0]
    if code == DATETIMEN:
        if size == 4:
            days, minutes = struct.unpack("<HH", data)
            return EPOCH + datetime.timedelta(days=days, minutes=minutes)
        days, ticks = struct.unpack("<iI", data)
        return EPOCH + datetime.timedelta(days=days, seconds=ticks / 300)
    if code in (DECIMALN, NUMERICN):
        number = int.from_bytes(data[1:], "little") * (1 if data[0] else -1)
        return number / 10 ** kind[3]
    if code == DATEN:
        return datetime.datetime(1, 1, 1) + datetime.timedelta(days=int.from_bytes(data, "little"))
    if code == DATETIME2N:
        scale = kind[1]
        time_part = int.from_bytes(data[:-3], "little") / 10 ** scale
        days = int.from_bytes(data[-3:], "little")
        return datetime.datetime(1, 1, 1) + datetime.timedelta(days=days, seconds=time_part)
    raise ValueError("parameter type 0x%02x is not understood" % code)


# The RPCs that a request names by number.
PROCEDURES = {1: "sp_cursor", 2: "sp_cursoropen", 3: "sp_cursorprepare", 4: "sp_cursorexecute",
              5: "sp_cursorprepexec", 6: "sp_cursorunprepare", 7: "sp_cursorfetch",
              8: "sp_cursoroption", 9: "sp_cursorclose", 10: "sp_executesql", 11: "sp_prepare",
              12: "sp_execute", 13: "sp_prepexec", 14: "sp_prepexecrpc", 15: "sp_unprepare"}


def rpc_calls(payload):
    """[(procedure name, [(parameter name, value)])] of an RPC request."""
    reader = Reader(payload)
    skip_all_headers(reader)
    calls = []
    while not reader.done():
        length = reader.u16()
        if length == 0xFFFF:
            name = PROCEDURES.get(reader.u16(), "?")
        else:
            name = reader.take(length * 2).decode("utf-16-le")
        reader.u16()  # option flags
        params = []
        while not reader.done() and reader.data[reader.at] not in (0x80, 0xFF):
            param = reader.take(reader.u8() * 2).decode("utf-16-le")
            reader.u8()  # status
            params.append((param, read_value(reader, read_type_info(reader))))
        calls.append((name, params))
        if not reader.done():
            reader.u8()
    return calls


def login7(payload):
    """The user name, the password and the database of a LOGIN7 request."""
    reader = Reader(payload, 36)
    fields = [reader.unpack("<HH") for _ in range(9)]

    def text(i):
        offset, length = fields[i]
        return payload[offset:offset + 2 * length]

    password = bytes(((b ^ 0xA5) >> 4 | ((b ^ 0xA5) & 0x0F) << 4) for b in text(2))
    return (text(1).decode("utf-16-le"), password.decode("utf-16-le", "replace"),
            text(8).decode("utf-16-le"))
