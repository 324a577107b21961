#!/usr/bin/env bash
# What a Debian maintainer runs on the built package:
#   check-package.sh PACKAGE_BUILD
# lintian --pedantic on every .deb (no error or warning may remain that has
# no override), then hardening-check on both programs.
set -euo pipefail
out=$(realpath "$1")
debs=("$out"/tremsil-kontrollliste*_*.deb)
failures=0

lintian --pedantic -EvIL +pedantic --fail-on error,warning "${debs[@]}" >"$out/lintian.log" 2>&1 || {
    echo "lintian: errors or warnings" >&2
    failures=$((failures + 1))
}
cat "$out/lintian.log"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg -x "$out"/tremsil-kontrollliste_*.deb "$work"
for program in kontrollliste kontrollliste-batch; do
    # Control flow protection is built in (-fcf-protection), but the linker
    # marks a program only when every object has the mark, and Debian 12's
    # C start files (crt1.o, crti.o) have none: no program of Debian 12
    # passes that line, so it is shown, not counted. A stack clash verdict
    # of "unknown" (no frame large enough to probe) passes.
    hardening-check --nocfprotection "$work/usr/bin/$program" >/dev/null || {
        echo "hardening-check: $program lacks a protection" >&2
        failures=$((failures + 1))
    }
    hardening-check "$work/usr/bin/$program" || true
done
[ "$failures" -eq 0 ] && echo "package checked: lintian and hardening-check pass"
exit "$failures"
