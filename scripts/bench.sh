#!/usr/bin/env bash
# Runs the write benchmark: the workbook engine and libxlsxwriter write the
# same million cells, each in its own process, so that each peak memory is
# its own. The machine may be shared: each program runs several times
# (BENCH_RUNS, 5 unless set), alternating, and the summary gives the lowest,
# median and highest wall time and peak memory, and the ratio of the medians.
# Usage: scripts/bench.sh <build dir>
set -euo pipefail
build=${1:?usage: scripts/bench.sh <build dir>}
runs=${BENCH_RUNS:-5}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for ((i = 1; i <= runs; i++)); do
    "$build/bench/bench_xlsxwriter_write" "$out/xlsxwriter.xlsx" | tee -a "$out/xlsxwriter.log"
    "$build/bench/bench_workbook_write" "$out/engine.xlsx" | tee -a "$out/engine.log"
done
ls -l "$out"/*.xlsx | awk '{print $5, $9}'
# Lowest, median and highest of the numbers before the word given.
spread() {
    grep -o "[0-9.]* $2" "$1" | awk '{print $1}' | sort -n |
        awk '{v[NR] = $1} END {printf "%s %s %s", v[1], v[int((NR + 1) / 2)], v[NR]}'
}
echo "summary of $runs runs (lowest / median / highest):"
for engine in xlsxwriter engine; do
    read -r tlo tmed thi <<<"$(spread "$out/$engine.log" 's, peak')"
    read -r mlo mmed mhi <<<"$(spread "$out/$engine.log" 'MB')"
    printf '  %-10s total %s / %s / %s s, peak %s / %s / %s MB\n' \
        "$engine" "$tlo" "$tmed" "$thi" "$mlo" "$mmed" "$mhi"
    eval "${engine}_time=$tmed"
done
awk -v e="$engine_time" -v x="$xlsxwriter_time" \
    'BEGIN {printf "  engine / libxlsxwriter (median wall time): %.2f\n", e / x}'
