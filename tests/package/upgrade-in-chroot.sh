#!/usr/bin/env bash
# The package on a fresh Debian 12 (minbase, made by debootstrap once and
# kept in PACKAGE_BUILD/chroot-base), run as root:
#   upgrade-in-chroot.sh PACKAGE_BUILD
# 1. apt-get install ./PACKAGE.deb pulls in what it needs; both programs run;
# 2. an admin writes the site's file /etc/xdg/tremsil-kontrollliste/brisvane.ini;
# 3. an upgrade to a later build whose defaults changed, without a terminal
#    (</dev/null), must go through and leave the site's file as it was;
# 4. purge leaves the site's file, which the package never owned;
# 5. from a stand-in of the 1.0.0 package, which shipped the site's file as
#    a conffile: an unchanged copy goes, a changed one stays as it was.
set -euo pipefail
out=$(realpath "$1")
root_dir=$(cd "$(dirname "$0")/../.." && pwd)
base=$out/chroot-base
chroot=$out/chroot
site=/etc/xdg/tremsil-kontrollliste/brisvane.ini
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
in_chroot() { chroot "$chroot" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }

[ "$(id -u)" -eq 0 ] || { echo "upgrade-in-chroot.sh must run as root (chroot, mount)" >&2; exit 1; }
old_deb=$(ls "$out"/tremsil-kontrollliste_*.deb)
old_version=$(dpkg-deb -f "$old_deb" Version)

# The later release: a new changelog entry and a changed comment in the defaults.
new_version=${old_version%-*}-$((${old_version##*-} + 1))
later_deb=$out/later/tremsil-kontrollliste_${new_version}_amd64.deb
[ "$later_deb" -nt "$old_deb" ] || "$root_dir/scripts/build-package.sh" "$out/later" "${JOBS:-$(nproc)}" "
    sed -i '1i ; Geändert in $new_version.' packaging/brisvane.ini.in
    { printf '%s\n\n  * %s\n\n -- %s  %s\n\n' \
        'tremsil-kontrollliste ($new_version) unstable; urgency=medium' \
        'Defaults with another comment (upgrade test).' \
        \"\$(dpkg-parsechangelog -S Maintainer)\" \"\$(date -R -d @\$((\$(dpkg-parsechangelog -S Timestamp) + 60)))\"
      cat debian/changelog; } >debian/changelog.new && mv debian/changelog.new debian/changelog"
new_deb=$(ls "$out"/later/tremsil-kontrollliste_*.deb)

if [ ! -e "$base/etc/debian_version" ]; then
    rm -rf "$base"
    debootstrap --variant=minbase bookworm "$base" http://deb.debian.org/debian
fi
rm -rf "$chroot"
cp -a "$base" "$chroot"
cleanup() {
    for mount in dev/pts dev proc; do
        umount "$chroot/$mount" 2>/dev/null || true
    done
}
trap cleanup EXIT
mount -t proc proc "$chroot/proc"
mount --bind /dev "$chroot/dev"
mount --bind /dev/pts "$chroot/dev/pts"
cp /etc/resolv.conf "$chroot/etc/resolv.conf"
mkdir -p "$chroot/tmp/old" "$chroot/tmp/new"
cp "$old_deb" "$chroot/tmp/old/"
cp "$new_deb" "$chroot/tmp/new/"
cp "$out/demo.sqlite" "$chroot/tmp/demo.sqlite"

in_chroot apt-get update -qq
echo "== fresh install of $(basename "$old_deb")"
in_chroot apt-get install -y ./tmp/old/"$(basename "$old_deb")" </dev/null >"$out/chroot-install.log" 2>&1 ||
    fail "apt-get install ./$(basename "$old_deb"): $(tail -20 "$out/chroot-install.log")"
grep -E "^(Setting up|Unpacking) " "$out/chroot-install.log" | wc -l | xargs echo "   packages set up:"
in_chroot kontrollliste-batch --connection "Provider=SQLite;Data Source=/tmp/demo.sqlite" \
    --all --output /tmp/bericht.xlsx >/dev/null 2>"$out/chroot-batch.log" ||
    fail "the installed batch command: $(cat "$out/chroot-batch.log")"
[ -s "$chroot/tmp/bericht.xlsx" ] || fail "no report written"
in_chroot kontrollliste --help >/dev/null || fail "kontrollliste --help"
if in_chroot kontrollliste 2>"$out/chroot-window.log"; then
    fail "the window started without a display"
fi
grep -q "^Kein Bildschirm gefunden" "$out/chroot-window.log" ||
    fail "the window without a display: $(cat "$out/chroot-window.log")"
in_chroot kontrollliste-batch --all --output /tmp/x.xlsx 2>"$out/chroot-defaults.log" &&
    fail "ran on the package's defaults"
grep -qF "$site" "$out/chroot-defaults.log" ||
    fail "the first start does not name $site: $(cat "$out/chroot-defaults.log")"

echo "== the site's file"
mkdir -p "$chroot${site%/*}"
printf '[Datenbank]\nDATABASENAME=Holz\nSQLSERVER=sqlserver.example.invalid\nACCESSLEVEL=2\n' \
    >"$chroot$site"
site_sum=$(sha256sum <"$chroot$site")

echo "== upgrade to $new_version without a terminal"
in_chroot apt-get install -y ./tmp/new/"$(basename "$new_deb")" </dev/null >"$out/chroot-upgrade.log" 2>&1 ||
    fail "the upgrade: $(tail -20 "$out/chroot-upgrade.log")"
status=$(in_chroot dpkg-query -W -f='${Status} ${Version}' tremsil-kontrollliste)
[ "$status" = "install ok installed $new_version" ] || fail "after the upgrade: $status"
[ "$(sha256sum <"$chroot$site")" = "$site_sum" ] || fail "the upgrade changed $site"
grep -q "^; Geändert in $new_version" "$chroot/usr/share/tremsil-kontrollliste/brisvane.ini" ||
    fail "the defaults were not replaced"
grep -qi "conffile\|end of file on stdin" "$out/chroot-upgrade.log" &&
    fail "the upgrade asked about a conffile: $(cat "$out/chroot-upgrade.log")"
echo "   $status; site file unchanged"

echo "== purge"
in_chroot apt-get purge -y tremsil-kontrollliste </dev/null >"$out/chroot-purge.log" 2>&1 ||
    fail "purge: $(tail -20 "$out/chroot-purge.log")"
[ "$(sha256sum <"$chroot$site")" = "$site_sum" ] || fail "purge changed the site's file"
[ ! -e "$chroot/usr/share/tremsil-kontrollliste" ] || fail "purge left /usr/share/tremsil-kontrollliste"

echo "== from 1.0.0, whose conffile was the site's file"
old10=$chroot/tmp/old10
rm -f "$chroot$site"
mkdir -p "$old10/DEBIAN" "$old10${site%/*}"
printf 'SQLSERVER=\nDATABASENAME=\n' >"$old10$site"
printf '%s\n' "$site" >"$old10/DEBIAN/conffiles"
printf 'Package: tremsil-kontrollliste\nVersion: 1.0.0\nArchitecture: amd64\nMaintainer: x <x@x.invalid>\nDescription: stand-in of 1.0.0\n' \
    >"$old10/DEBIAN/control"
dpkg-deb --root-owner-group -b "$old10" "$chroot/tmp/old10.deb" >/dev/null
for edited in no yes; do
    in_chroot dpkg -i /tmp/old10.deb </dev/null >/dev/null
    [ $edited = yes ] && echo "SQLSERVER=standort" >>"$chroot$site"
    sum=$(sha256sum <"$chroot$site")
    in_chroot apt-get install -y ./tmp/new/"$(basename "$new_deb")" </dev/null \
        >"$out/chroot-from10.log" 2>&1 || fail "upgrade from 1.0.0 ($edited): $(tail -5 "$out/chroot-from10.log")"
    if [ $edited = yes ]; then
        [ "$(sha256sum <"$chroot$site" 2>/dev/null)" = "$sum" ] || fail "the changed site's file did not stay"
    else
        [ ! -e "$chroot$site" ] || fail "the unchanged conffile of 1.0.0 stayed"
    fi
    echo "   edited: $edited, site's file after the upgrade: $([ -e "$chroot$site" ] && echo kept || echo gone)"
    in_chroot dpkg --purge tremsil-kontrollliste >/dev/null
    rm -f "$chroot$site"
done

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed; logs in $out/chroot-*.log" >&2
    exit 1
fi
echo "chroot: install, upgrade without a terminal and purge checked"
