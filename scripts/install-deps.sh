#!/usr/bin/env bash
# Installs the Debian packages that building, testing and the demo need.
# Quick when everything is there: it only asks dpkg.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang-format
  qt6-base-dev libqt6sql6-sqlite libqt6sql6-odbc
  libzip-dev libdeflate-dev zlib1g-dev libsqlite3-dev sqlite3
  unixodbc-dev tdsodbc
  googletest libgtest-dev libgmock-dev
  qt6-translations-l10n
  libreoffice-calc-nogui fonts-dejavu-core fonts-liberation2 fonts-crosextra-carlito
  libxlsxwriter-dev
  dpkg-dev desktop-file-utils appstream poppler-utils file man-db
  clang libclang-rt-14-dev clang-tidy
  python3-sqlglot
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing missing packages: ${missing[*]}"
cmd=(apt-get install -y --no-install-recommends "${missing[@]}")
if [[ $(id -u) -eq 0 ]]; then
  run=()
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
  run=(sudo)
else
  echo "Cannot install packages without root. Please run:" >&2
  echo "  sudo apt-get update && sudo ${cmd[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${run[@]}" apt-get update -qq
"${run[@]}" "${cmd[@]}"
