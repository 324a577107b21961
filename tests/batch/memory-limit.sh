#!/usr/bin/env bash
# The batch command under an address-space limit (ulimit -v): every run ends
# by itself, with its report or with "nicht genug Arbeitsspeicher" and exit
# code 1; never with a signal, never hanging. With enough room it succeeds.
# Usage: memory-limit.sh BATCH_PROGRAM DEMO_DB_PROGRAM TEMPLATE
set -u
batch=${1:?batch program} demo=${2:?kl-demo-db} template=${3:?template}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$demo" "$work/holz.sqlite" --lists 1000 --lots 40 --logs 10 >/dev/null || exit 1
failures=0

# One run under limit (KiB); prints its exit code.
run() {
    rm -f "$work/Bericht.xlsx"
    (
        ulimit -v "$1"
        exec timeout --kill-after=5 120 "$batch" \
            --connection "Provider=SQLite;Data Source=$work/holz.sqlite" --rel-column "" \
            --year "" --all --list-type Holzliste --template "$template" \
            --output "$work/Bericht.xlsx"
    ) >/dev/null 2>"$work/err"
    echo $?
}

# A run that ends with its report, or that says it lacked memory.
check() {
    local limit=$1 rc=$2
    if [ "$rc" -eq 0 ] && [ -s "$work/Bericht.xlsx" ]; then
        return 0
    fi
    if [ "$rc" -eq 1 ] && grep -q "nicht genug Arbeitsspeicher" "$work/err"; then
        return 0
    fi
    echo "limit ${limit} KiB: exit code $rc (124/137: hung, over 128: a signal)" >&2
    tail -3 "$work/err" >&2
    failures=$((failures + 1))
}

for limit in 120000 160000 200000 300000 400000 500000; do
    check "$limit" "$(run "$limit")"
done
for _ in $(seq 20); do
    check 250000 "$(run 250000)"
done
rc=$(run 600000)
if [ "$rc" -ne 0 ] || [ ! -s "$work/Bericht.xlsx" ]; then
    echo "limit 600000 KiB: the report failed with exit code $rc" >&2
    tail -3 "$work/err" >&2
    failures=$((failures + 1))
fi
[ "$failures" -eq 0 ]
