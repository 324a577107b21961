#!/usr/bin/env bash
# Installs the program into a temporary root and checks what arrived there:
#   check-install.sh --build BUILD_DIR PREFIX SYSCONFDIR VERSION DEMO_DB
#       installs the build with DESTDIR;
#   check-install.sh --deb PACKAGE.deb /usr /etc VERSION DEMO_DB
#       unpacks the package with dpkg -x and checks its control fields too.
# Then the installed batch command runs on the demo database, the
# configuration lookup is tried with a user's, a site's and the package's
# file, and the desktop entry and the AppStream metainfo go through their
# validators. KL_BUILD_PATH: a folder of the build that no shipped file may
# name.
set -euo pipefail

if [ $# -ne 6 ]; then
    echo "usage: $0 --build BUILD_DIR|--deb FILE.deb PREFIX SYSCONFDIR VERSION DEMO_DB" >&2
    exit 2
fi
mode=$1 source=$2 prefix=$3 sysconfdir=$4 version=${5%-*} demo_db=$(realpath "$6")
app_id=de.tremsil.Kontrollliste

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

case $mode in
--build) DESTDIR=$root cmake --install "$source" >"$work/install.log" ;;
--deb)
    dpkg -x "$source" "$root"
    depends=$(dpkg-deb -f "$source" Depends)
    has() { grep -Eq "(^|, )$2( |,|$)" <<<"$(dpkg-deb -f "$source" "$1")"; }
    for package in libqt6core6 libqt6widgets6 libqt6sql6 libzip4 libodbc2 libqt6sql6-sqlite \
        libqt6sql6-odbc tdsodbc fonts-dejavu-core fonts-liberation2 fonts-crosextra-carlito; do
        has Depends "$package" || fail "Depends lacks $package: $(dpkg-deb -f "$source" Depends)"
    done
    # Nothing the programs never load.
    for package in qt6-qpa-plugins unixodbc qt6-translations-l10n; do
        has Depends "$package" && fail "Depends names $package"
    done
    for package in "libreoffice-calc | libreoffice-calc-nogui" qt6-translations-l10n xdg-utils; do
        has Recommends "$package" || fail "$package is not recommended"
    done
    for package in krb5-user libreoffice-l10n-de; do
        has Suggests "$package" || fail "$package is not suggested"
    done
    # No conffile: an upgrade never stops to ask.
    if dpkg-deb --ctrl-tarfile "$source" | tar -t | grep -qx './conffiles'; then
        fail "the package ships conffiles"
    fi
    doc=$root$prefix/share/doc/tremsil-kontrollliste
    for file in copyright changelog.Debian.gz examples/brisvane.ini; do
        [ -s "$doc/$file" ] || fail "missing: ${doc#"$root"}/$file"
    done
    ;;
*)
    echo "unknown mode $mode" >&2
    exit 2
    ;;
esac

bin=$root$prefix/bin
share=$root$prefix/share
template_dir=$prefix/share/tremsil-kontrollliste
defaults=$root$template_dir/brisvane.ini

# The files and nothing else in bin (the build's own brisvane.ini stays there).
[ "$(ls "$bin")" = "$(printf 'kontrollliste\nkontrollliste-batch')" ] ||
    fail "bin holds: $(ls "$bin" | tr '\n' ' ')"
for file in "$root$template_dir/Kontrollliste.xltx" "$defaults" \
    "$share/applications/$app_id.desktop" "$share/icons/hicolor/scalable/apps/$app_id.svg" \
    "$share/metainfo/$app_id.metainfo.xml" "$share/man/de/man1/kontrollliste.1.gz" \
    "$share/man/de/man1/kontrollliste-batch.1.gz"; do
    [ -s "$file" ] || fail "missing: ${file#"$root"}"
done
[ ! -e "$root$sysconfdir/xdg" ] || fail "a file is installed under $sysconfdir/xdg, the site's place"
grep -qx "PathTemplates=$template_dir" "$defaults" || fail "PathTemplates does not name $template_dir"
if [ -n "${KL_BUILD_PATH:-}" ] && grep -rlF "$KL_BUILD_PATH" "$root" >"$work/paths"; then
    fail "shipped files name the build folder $KL_BUILD_PATH: $(cat "$work/paths")"
fi
file -b "$root$template_dir/Kontrollliste.xltx" | grep -Eq "Zip|Excel|OOXML" ||
    fail "the template is no OOXML file"

desktop-file-validate "$share/applications/$app_id.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net --strict "$share/metainfo/$app_id.metainfo.xml" >"$work/as.log" ||
    fail "appstreamcli validate: $(cat "$work/as.log")"
grep -qx "Icon=$app_id" "$share/applications/$app_id.desktop" || fail "Icon= names no icon file"
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$share/applications/$app_id.desktop")
[ -x "$bin/$exec_name" ] || fail "Exec=$exec_name is not installed"
for page in kontrollliste kontrollliste-batch; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$share/man/de/man1/$page.1.gz" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man page $page: $warnings"
done

for program in kontrollliste kontrollliste-batch; do
    answer=$(env -u DISPLAY -u WAYLAND_DISPLAY "$bin/$program" --version) || fail "$program --version"
    [ "$answer" = "$program (Tremsil-Kontrollliste) $version" ] ||
        fail "$program --version says: $answer"
done

# A user's configuration file, a copy of the package's defaults pointed at
# the template in the root, is found before a site's file and the defaults.
home=$work/home site=$work/site/tremsil-kontrollliste/brisvane.ini
mkdir -p "$home/.config/tremsil-kontrollliste" "$work/run" "${site%/*}"
sed "s|^PathTemplates=.*|PathTemplates=$root$template_dir|" "$defaults" \
    >"$home/.config/tremsil-kontrollliste/brisvane.ini"
printf 'PathTemplates=%s\nAbfragen=vom-standort\n' "$root$template_dir" >"$site"
run() {
    (cd "$work/run" && env HOME="$home" XDG_CONFIG_HOME= XDG_CONFIG_DIRS="$work/site" \
        "$bin/kontrollliste-batch" "$@")
}
connection="Provider=SQLite;Data Source=$demo_db"
outputs=(--output "$work/run/bericht.xlsx")
if command -v soffice >/dev/null; then
    outputs+=(--pdf "$work/run/bericht.pdf")
else
    echo "LibreOffice (soffice) is not installed: the installed --pdf is not tried" >&2
fi
run --connection "$connection" --all "${outputs[@]}" 2>"$work/batch.log" ||
    fail "the installed batch command: $(cat "$work/batch.log")"
file -b "$work/run/bericht.xlsx" | grep -Eq "Excel|Zip|OOXML" || fail "no workbook written"
if [ ${#outputs[@]} -gt 2 ]; then
    file -b "$work/run/bericht.pdf" | grep -q "PDF document" || fail "no PDF written"
fi

grep -qF "vom-standort" "$work/batch.log" && fail "the site's file was read before the user's"

# Without the user's, the site's file counts (its Abfragen= is taken for a
# slip, which names the file).
rm "$home/.config/tremsil-kontrollliste/brisvane.ini"
run --connection "$connection" --print-lists >/dev/null 2>"$work/site.log" ||
    fail "the installed batch command with the site's file: $(cat "$work/site.log")"
grep -qF "Datei: $site" "$work/site.log" || fail "the site's file was not read: $(cat "$work/site.log")"

# Without a site's file, the package's defaults say that the server is
# missing, where they are, and where the site's file goes.
places=("$bin/brisvane.ini" "$home/.config/tremsil-kontrollliste/brisvane.ini"
    "$work/none/tremsil-kontrollliste/brisvane.ini" "$defaults")
without_site() {
    (cd "$work/run" && env HOME="$home" XDG_CONFIG_HOME= XDG_CONFIG_DIRS="$work/none" \
        "$bin/kontrollliste-batch" --all --output x.xlsx) 2>"$work/$1.log"
}
if without_site defaults; then
    fail "ran on the package's defaults"
fi
for text in "$defaults ist SQLSERVER leer" "/etc/xdg/tremsil-kontrollliste/brisvane.ini"; do
    grep -qF "$text" "$work/defaults.log" || fail "the message lacks $text: $(cat "$work/defaults.log")"
done

# Without any configuration file the message names every place searched.
rm "$defaults"
if without_site missing; then
    fail "ran without a configuration file"
fi
for place in "${places[@]}"; do
    grep -qxF "$place" "$work/missing.log" || fail "the message does not name $place: $(cat "$work/missing.log")"
done

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "installed tree ($mode) checked: $(cd "$root" && find . -type f | wc -l) files"
