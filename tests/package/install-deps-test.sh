#!/usr/bin/env bash
# install-deps.sh's decision on lists of installed packages, with a stand-in
# apt-get that removes a package as the real one does when a conflicting
# one is installed: whatever is there, the plan never removes anything.
set -euo pipefail
script=$(cd "$(dirname "$0")/../.." && pwd)/scripts/install-deps.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# The stand-in: "-s install PKG..." prints Inst lines, and a Remv line for
# each installed package that a planned one conflicts with.
cat >"$work/apt-get" <<'STANDIN'
#!/usr/bin/env bash
echo "$*" >>"$KL_APT_LOG"
[[ $1 == -s ]] || { echo "not a simulation: $*" >&2; exit 99; }
shift
for package in "$@"; do
    case $package in
    -* | install) continue ;;
    libreoffice-calc) other=libreoffice-calc-nogui ;;
    libreoffice-calc-nogui) other=libreoffice-calc ;;
    *) other= ;;
    esac
    [[ -n $other ]] && grep -qxF "$other" "$KL_INSTALLED" && echo "Remv $other [1:7.4]"
    echo "Inst $package (1.0 Debian:12/stable [amd64])"
done
exit 0
STANDIN
chmod +x "$work/apt-get"
export KL_APT_GET=$work/apt-get KL_APT_LOG=$work/apt.log
: >"$work/apt.log"

plan() { # INSTALLED-FILE DISPLAY -> the plan on stdout, status as the script's
    env -u WAYLAND_DISPLAY DISPLAY="$2" KL_INSTALLED="$1" "$script" --plan
}

: >"$work/none"
everything=$(plan "$work/none" "") || fail "a plan on a bare machine"
grep -qx libreoffice-calc-nogui <<<"$everything" || fail "no display, no Calc: $everything"
grep -qx libreoffice-calc <<<"$(plan "$work/none" :0)" || fail "a display, no Calc"
# All but Calc, so that only the choice of Calc is left.
grep -v '^libreoffice-calc' <<<"$everything" >"$work/base"

# Installed Calc, display or not -> nothing to plan, in particular not the
# other Calc, whose install would remove it.
for calc in libreoffice-calc libreoffice-calc-nogui; do
    for display in "" :0; do
        { cat "$work/base"; echo "$calc"; } >"$work/with"
        answer=$(plan "$work/with" "$display") || fail "$calc, display '$display': refused: $answer"
        [[ -z $answer ]] || fail "$calc installed, display '$display': plans $answer"
    done
done

# A plan that apt could only carry out by removing: refused, naming it.
{ grep -v '^ninja-build$' "$work/base"; echo libreoffice-calc; echo samurai; } >"$work/clash"
cat >"$work/apt-get-clash" <<STANDIN
#!/usr/bin/env bash
echo "\$*" >>"$KL_APT_LOG"
echo "Remv samurai [1.2]"
echo "Inst ninja-build (1.11 Debian:12/stable [amd64])"
STANDIN
chmod +x "$work/apt-get-clash"
if answer=$(KL_APT_GET=$work/apt-get-clash plan "$work/clash" "" 2>&1); then
    fail "a plan that removes samurai went through: $answer"
fi
grep -q "apt would remove samurai" <<<"$answer" || fail "the refusal does not name samurai: $answer"

grep -v '^-s install' "$work/apt.log" && fail "apt was called for more than a simulation"
[[ -s $work/apt.log ]] || fail "apt was never asked"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "install-deps plans checked"
