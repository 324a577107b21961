#!/usr/bin/env bash
# Installs the Debian packages that building, testing, the demo and the
# package need: the build dependencies of debian/control (their one list),
# the tools that only the checks use, and LibreOffice Calc when neither of
# its builds is there. Quick when everything is there: it only asks dpkg.
#
# Nothing it installs may remove a package: apt runs as a simulation first,
# and the script stops when apt would remove anything.
#
#   install-deps.sh          install what is missing
#   install-deps.sh --plan   print what would be installed, install nothing
#
# For its test: KL_INSTALLED names a file of installed package names (one a
# line) in place of dpkg's database, KL_APT_GET a stand-in for apt-get.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
control=$root/debian/control
apt_get=${KL_APT_GET:-apt-get}

# Beyond debian/control: the compiler, the checks (format, tidy, fuzz), the
# benchmark's yardstick and the package tools.
tools=(
  build-essential clang-format clang libclang-rt-14-dev clang-tidy
  libxlsxwriter-dev dpkg-dev debhelper devscripts lintian diffoscope
)

installed() {
    if [[ -n ${KL_INSTALLED:-} ]]; then
        grep -qxF "$1" "$KL_INSTALLED"
    else
        [[ $(dpkg-query -W -f='${Status}' "$1" 2>/dev/null || true) == "install ok installed" ]]
    fi
}

# The Build-Depends field, one dependency a line, without version, arch and
# profile restrictions: "a | b" stays one line of alternatives.
build_depends() {
    awk '
        /^Build-Depends:/ { field = 1; sub(/^Build-Depends:/, ""); print; next }
        field && /^[ \t]/ { print; next }
        { field = 0 }
    ' "$control" | tr '\n' ' ' | tr ',' '\n' |
        sed -e 's/([^)]*)//g' -e 's/\[[^]]*\]//g' -e 's/<[^>]*>//g' \
            -e 's/:[^ |]*//g' -e 's/[ \t]\+/ /g' -e 's/^ //' -e 's/ $//' |
        sed -e 's/^debhelper-compat$/debhelper/' | grep -v '^$'
}

# A need is met when any alternative is installed; else its first one is
# planned. A choice between conflicting alternatives never replaces the one
# that is there.
missing=()
need() {
    local alternative
    for alternative in "$@"; do
        installed "$alternative" && return 0
    done
    [[ " ${missing[*]} " == *" $1 "* ]] || missing+=("$1")
}

while IFS= read -r line; do
    IFS='|' read -r -a alternatives <<<"$line"
    need $(printf '%s ' "${alternatives[@]}")
done < <(build_depends)
for tool in "${tools[@]}"; do
    need "$tool"
done
# Calc: the full one where a display is in use, the one without windows
# elsewhere. They conflict, so either one that is there will do.
if [[ -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ]]; then
    need libreoffice-calc libreoffice-calc-nogui
else
    need libreoffice-calc-nogui libreoffice-calc
fi

if [[ ${1:-} == --plan ]]; then
    printf '%s\n' "${missing[@]}"
fi
[[ ${#missing[@]} -eq 0 ]] && exit 0

# Stops when apt, to install the missing packages, would remove any.
check_no_removal() {
    local simulation removals
    simulation=$("${run[@]}" "$apt_get" -s install --no-install-recommends "${missing[@]}" 2>&1) || {
        echo "apt cannot install ${missing[*]}:" >&2
        echo "$simulation" >&2
        exit 1
    }
    removals=$(sed -n 's/^Remv \([^ ]*\).*/\1/p' <<<"$simulation")
    if [[ -n $removals ]]; then
        echo "Nothing installed: to install ${missing[*]} apt would remove" \
            "$(tr '\n' ' ' <<<"$removals")- please install a replacement by hand or remove" \
            "these packages yourself first." >&2
        exit 1
    fi
}

if [[ ${1:-} == --plan ]]; then
    run=()
    check_no_removal
    exit 0
fi

echo "Installing missing packages: ${missing[*]}"
cmd=(apt-get install -y --no-install-recommends "${missing[@]}")
if [[ $(id -u) -eq 0 ]]; then
    run=()
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    run=(sudo)
else
    echo "Cannot install packages without root. Please run:" >&2
    if command -v sudo >/dev/null; then
        echo "  sudo apt-get update && sudo ${cmd[*]}" >&2
    else
        echo "  su -c 'apt-get update && ${cmd[*]}'" >&2
    fi
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${run[@]}" "$apt_get" update -qq
check_no_removal
"${run[@]}" "$apt_get" install -y --no-install-recommends "${missing[@]}"
