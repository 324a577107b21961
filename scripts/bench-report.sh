#!/usr/bin/env bash
# Runs the report benchmark on two generated databases of 1,000 "Holzliste"
# lists x 40 lots x 10 logs (made once and kept in the build folder): one
# with the schema's indexes and planner statistics, one with only the few
# indexes that a database of another make has, and no statistics.
# Usage: scripts/bench-report.sh <build dir>   (ROUNDS=N for other than 3 rounds)
set -euo pipefail
build=${1:?usage: scripts/bench-report.sh <build dir>}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# Other programs on the machine change every figure: say how busy it was.
echo "Machine: $(nproc) cores; load average $(cut -d' ' -f1-3 /proc/loadavg) before the runs"
for indexes in full minimal; do
    db="$build/bench-report-1000x40x10-$indexes.sqlite"
    if [ ! -f "$db" ] || [ "$build/kl-demo-db" -nt "$db" ]; then
        rm -f "$db"
        "$build/kl-demo-db" "$db" --lists 1000 --lots 40 --logs 10 --one-list-type \
            --indexes "$indexes" >/dev/null
    fi
    echo
    echo "== Indexes: $indexes"
    "$build/bench/bench_report" "$db" "$out" "${ROUNDS:-3}"
done
echo
echo "Machine: load average $(cut -d' ' -f1-3 /proc/loadavg) after the runs"
