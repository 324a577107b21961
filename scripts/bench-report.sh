#!/usr/bin/env bash
# Runs the report benchmark on a generated database of 1,000 lists x 40 lots
# x 10 logs (made once and kept in the build folder).
# Usage: scripts/bench-report.sh <build dir>   (ROUNDS=N for other than 3 rounds)
set -euo pipefail
build=${1:?usage: scripts/bench-report.sh <build dir>}
db="$build/bench-report-1000x40x10.sqlite"
if [ ! -f "$db" ] || [ "$build/kl-demo-db" -nt "$db" ]; then
    rm -f "$db"
    "$build/kl-demo-db" "$db" --lists 1000 --lots 40 --logs 10 >/dev/null
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$build/bench/bench_report" "$db" "$out" "${ROUNDS:-3}"
