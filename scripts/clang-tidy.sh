#!/usr/bin/env bash
# clang-tidy with the checks of .clang-tidy on the project's own sources and
# tests, as the build folder's compile_commands.json compiles them.
# Usage: scripts/clang-tidy.sh BUILD_DIR [JOBS]
set -euo pipefail
build=${1:?build folder}
jobs=${2:-$(nproc)}
root=$(cd "$(dirname "$0")/.." && pwd)
[[ -f "$build/compile_commands.json" ]] || { echo "no $build/compile_commands.json" >&2; exit 1; }
# The generated moc files are Qt's, not ours: only files under src/ and tests/.
# Headers are checked where the build includes them from, build/layers/ (see
# HeaderFilterRegex in .clang-tidy).
run-clang-tidy -p "$build" -j "$jobs" -quiet "$root/src/" "$root/tests/"
