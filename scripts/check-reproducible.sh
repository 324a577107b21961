#!/usr/bin/env bash
# Two package builds of the same tree in folders of different names and
# depths, with the same SOURCE_DATE_EPOCH (the changelog's, as
# dpkg-buildpackage sets it), must give bit-identical .debs:
#   check-reproducible.sh WORK_DIR [JOBS]
# On a difference diffoscope (when installed) shows where.
set -euo pipefail
work=$(realpath -m "$1")
jobs=${2:-$(nproc)}
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
"$here/build-package.sh" "$work/a" "$jobs" >/dev/null
"$here/build-package.sh" "$work/second/build/b" "$jobs" >/dev/null

status=0
for deb in "$work"/a/*.deb; do
    name=$(basename "$deb")
    other=$work/second/build/b/$name
    if cmp -s "$deb" "$other"; then
        echo "identical: $name $(sha256sum <"$deb" | cut -c1-16)"
    else
        echo "DIFFERENT: $name" >&2
        if command -v diffoscope >/dev/null; then
            diffoscope --text "$work/$name.diff.txt" "$deb" "$other" >/dev/null || true
            head -60 "$work/$name.diff.txt" >&2
        fi
        status=1
    fi
done
exit "$status"
