#!/usr/bin/env bash
# make demo: with a display the window on the demo database; without one the
# demo database's summary and a report of its current lists, written by the
# batch command.
set -euo pipefail

if [ $# -ne 1 ]; then
    echo "Aufruf: scripts/demo.sh BUILD_DIR" >&2
    exit 2
fi
build="$(cd "$1" && pwd)"
database="$build/demo.sqlite"
if [ ! -f "$database" ]; then
    echo "demo: $database fehlt; erst bauen (make build)." >&2
    exit 1
fi
connection="Provider=SQLite;Data Source=$database"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$build/kontrollliste" "$connection"
fi

demo_db="$build/kl-demo-db"
[ -x "$demo_db" ] || demo_db="$build/db/kl-demo-db"
"$demo_db" --summary "$database"
echo

report="$build/demo-report.xlsx"
"$build/kontrollliste-batch" --connection "$connection" --all \
    --reports kontrollliste,wo,na --output "$report"
echo "Bericht der aktuellen Listen: $report"
