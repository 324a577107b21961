#!/usr/bin/env python3
"""Packs the template's parts into an OOXML package that depends on nothing
but the parts: the order given, one fixed date, no owner or access times, so
that every build of the same sources gives the same bytes.

    pack.py OUT.xltx YYYY-MM-DD PART...   (run in the parts' folder)
"""
import sys
import zipfile


def main():
    out, date, parts = sys.argv[1], sys.argv[2], sys.argv[3:]
    year, month, day = (int(x) for x in date.split("-"))
    with zipfile.ZipFile(out, "w") as package:
        for name in parts:
            info = zipfile.ZipInfo(name, date_time=(year, month, day, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 3  # Unix, so that the mode below counts
            info.external_attr = 0o100644 << 16  # a regular file, rw-r--r--
            with open(name, "rb") as part:
                package.writestr(info, part.read(), compresslevel=9)


if __name__ == "__main__":
    main()
