#!/usr/bin/env bash
# Runs the write benchmark: the workbook engine and libxlsxwriter write the
# same million cells, each in its own process, so that each peak memory is
# its own. The machine may be shared: each program runs several times
# (BENCH_RUNS, 5 unless set), alternating, and the summary gives the lowest,
# median and highest wall time, processor time and peak memory, the ratio of
# the medians, and whether the engine meets its targets: at most
# BENCH_TIME_RATIO (0.6) times libxlsxwriter's median wall time, at no more
# median peak memory. The engine's first file is read back and compared cell
# by cell, after its figures are taken.
# Usage: scripts/bench.sh <build dir>
set -euo pipefail
build=${1:?usage: scripts/bench.sh <build dir>}
runs=${BENCH_RUNS:-5}
target=${BENCH_TIME_RATIO:-0.6}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) processors"
for ((i = 1; i <= runs; i++)); do
    "$build/bench/bench_xlsxwriter_write" "$out/xlsxwriter.xlsx" | tee -a "$out/xlsxwriter.log"
    check=()
    ((i == 1)) && check=(--check)
    "$build/bench/bench_workbook_write" "$out/engine.xlsx" "${check[@]}" | tee -a "$out/engine.log"
done
ls -l "$out"/*.xlsx | awk '{print $5, $9}'
# Lowest, median and highest of the numbers after the word given.
spread() {
    grep -o "$2 [0-9.]*" "$1" | awk '{print $2}' | sort -n |
        awk '{v[NR] = $1} END {printf "%s %s %s", v[1], v[int((NR + 1) / 2)], v[NR]}'
}
echo "summary of $runs runs (lowest / median / highest):"
for engine in xlsxwriter engine; do
    read -r tlo tmed thi <<<"$(spread "$out/$engine.log" total)"
    read -r clo cmed chi <<<"$(spread "$out/$engine.log" cpu)"
    read -r mlo mmed mhi <<<"$(spread "$out/$engine.log" peak)"
    printf '  %-10s total %s / %s / %s s, cpu %s / %s / %s s, peak %s / %s / %s MB\n' \
        "$engine" "$tlo" "$tmed" "$thi" "$clo" "$cmed" "$chi" "$mlo" "$mmed" "$mhi"
    eval "${engine}_time=$tmed ${engine}_cpu=$cmed ${engine}_peak=$mmed"
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
awk -v e="$engine_time" -v x="$xlsxwriter_time" -v ec="$engine_cpu" -v xc="$xlsxwriter_cpu" \
    -v em="$engine_peak" -v xm="$xlsxwriter_peak" -v t="$target" 'BEGIN {
    ratio = e / x
    printf "  engine / libxlsxwriter (median wall time): %.2f, target at most %s: %s\n",
        ratio, t, ratio <= t ? "met" : "NOT met"
    printf "  engine / libxlsxwriter (median cpu time): %.2f\n", ec / xc
    printf "  engine / libxlsxwriter (median peak memory): %.2f, target at most 1: %s\n",
        em / xm, em <= xm ? "met" : "NOT met"
}'
