#!/usr/bin/env bash
# Builds the Debian package from a copy of the source tree:
#   build-package.sh OUT_DIR [JOBS [CHANGE]]
# The tree's files (committed or not, as git sees them) are copied to
# OUT_DIR/src/tremsil-kontrollliste and built there with
# dpkg-buildpackage -us -uc -b, so that nothing lands beside the clone; the
# .deb files end in OUT_DIR. CHANGE, a shell command, runs in the copy
# before the build (the upgrade test makes a later release so). PACKAGE_TESTS=1 runs the tests in the build too
# (make test runs them otherwise).
set -euo pipefail
out=$(realpath -m "$1")
jobs=${2:-$(nproc)}
root=$(cd "$(dirname "$0")/.." && pwd)
source=$out/src/tremsil-kontrollliste

rm -rf "$out/src"
mkdir -p "$source"
rm -f "$out"/*.deb "$out"/*.buildinfo "$out"/*.changes
(cd "$root" && git ls-files -z --cached --others --exclude-standard |
    xargs -0 -I{} sh -c '[ ! -e "$1" ] || printf "%s\0" "$1"' _ {} |
    tar --null -T - -cf -) | tar -xf - -C "$source"
if [ -n "${3:-}" ]; then
    (cd "$source" && sh -c "$3")
fi
# Every file as old as the release, so that the package's times do not
# depend on the checkout (dpkg-deb clamps only later ones). A release dated
# in the future would leave the build's own files older than their sources.
release=$(dpkg-parsechangelog -l "$source/debian/changelog" -S Timestamp)
now=$(date +%s)
[ "$release" -le "$now" ] || release=$now
find "$source" -exec touch -h -d "@$release" {} +

options="parallel=$jobs"
profiles=
if [ "${PACKAGE_TESTS:-0}" != 1 ]; then
    options="$options nocheck"
    profiles=nocheck
fi
(cd "$source" && DEB_BUILD_OPTIONS="$options" DEB_BUILD_PROFILES="$profiles" \
    dpkg-buildpackage -us -uc -b >"$out/build.log" 2>&1) || {
    tail -40 "$out/build.log" >&2
    echo "dpkg-buildpackage failed; the whole log: $out/build.log" >&2
    exit 1
}
mv "$out"/src/*.deb "$out"/src/*.buildinfo "$out"/src/*.changes "$out"/
ls "$out"/*.deb
