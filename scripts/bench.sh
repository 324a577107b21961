#!/usr/bin/env bash
# Runs the write benchmark: the workbook engine and libxlsxwriter write the
# same million cells, each in its own process, so that each peak memory is
# its own. Usage: scripts/bench.sh <build dir>
set -euo pipefail
build=${1:?usage: scripts/bench.sh <build dir>}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$build/bench/bench_xlsxwriter_write" "$out/xlsxwriter.xlsx"
"$build/bench/bench_workbook_write" "$out/engine.xlsx"
ls -l "$out"/*.xlsx | awk '{print $5, $9}'
