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
demo_db="$build/kl-demo-db"
[ -x "$demo_db" ] || demo_db="$build/db/kl-demo-db"
# Made anew for today, so that its lists lie in the current budget years
# even when the build is older than the last 1 October.
"$demo_db" "$database"
connection="Provider=SQLite;Data Source=$database"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    # An empty template directory: the shipped template is used.
    ini="$build/demo-brisvane.ini"
    printf 'PathTemplates=\n' >"$ini"
    exec "$build/kontrollliste" "$connection|$ini"
fi

"$demo_db" --summary "$database"
echo

report="$build/demo-report.xlsx"
"$build/kontrollliste-batch" --connection "$connection" --all \
    --reports kontrollliste,wo,na --output "$report"
echo "Bericht der aktuellen Listen: $report"
