"""Shows the SQLite query plan and the time of every catalogue statement on a
large database (made by kl-demo-db), with the catalogue's sample values mapped
onto that database's data. Not a test: a measuring aid.

usage: explain_plans.py CATALOGUE_TOOL DATABASE"""

import json
import subprocess
import sys
import time

import sqlite_text

# The catalogue's sample values and what stands for them in the demo data.
VALUES = {"101": "2024-0001", "101 ": "2024-0001 ", "102": "2024-0002", "7": "1",
          "<LEER>": "10", "k1": "30011", "K2 ": "30011", "HOLZLISTE": "Holzliste",
          "holzliste ": "Holzliste"}


def main():
    catalogue = json.loads(subprocess.run([sys.argv[1]], check=True, capture_output=True).stdout)
    db = sqlite_text.connect(sys.argv[2])
    for entry in catalogue:
        values = [VALUES.get(v, v) if isinstance(v, str) else v for v in entry["sqlite_values"]]
        plan = db.execute("explain query plan " + entry["sqlite"], values).fetchall()
        start = time.perf_counter()
        rows = db.execute(entry["sqlite"], values).fetchall()
        ms = (time.perf_counter() - start) * 1000
        print("== %s: %d rows, %.1f ms" % (entry["name"], len(rows), ms))
        for step in plan:
            print("   ", step[3])


main()
