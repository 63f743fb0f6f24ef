#!/usr/bin/env bash
# The bash completion of vantrel-cli, driven as bash drives it (COMP_WORDS,
# COMP_CWORD), and held against the program's own help text so that a new
# command, option or format cannot be missed.
#   completion_test.sh COMPLETION_SCRIPT VANTREL_CLI FAKE_SYSTEM_ROOT
set -uo pipefail
script=$1 cli=$2 system_root=$3
# shellcheck source=/dev/null
source "$script"

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# The completions of a command line whose last word is being typed.
complete_line() {
    COMP_WORDS=("$cli" "$@")
    COMP_CWORD=$#
    COMPREPLY=()
    _vantrel_cli
    printf '%s\n' "${COMPREPLY[@]}" | sort
}

expect() {
    local want=$1
    shift
    local got
    got=$(complete_line "$@" | tr '\n' ' ' | sed 's/ $//')
    [[ $got == "$want" ]] || fail "'$*': got '$got', want '$want'"
}

offers() {
    local word=$1
    shift
    complete_line "$@" | grep -qx -- "$word" || fail "'$*' does not offer '$word'"
}

help=$("$cli" --help) || fail "vantrel-cli --help"

# Every command of the usage lines, and the help, at the first word.
for command in $(sed -nE 's/^(Usage:|  or:) +vantrel-cli ([a-z]+).*/\2/p' <<<"$help"); do
    offers "$command" ""
done
for word in --help -h --version help; do offers "$word" ""; done
expect "diff dump" d

# Every option the help lists is offered by some command, or first.
all_options=$({
    complete_line -
    for c in dump check diff set export timing list read; do complete_line "$c" -; done
    for c in try reset install remove list; do complete_line override "$c" -; done
} | sort -u)
for option in $(grep -oE '^ +--[a-z0-9-]*' <<<"$help" | tr -d ' ' | sort -u) \
    $(sed -nE '/^(Usage:|  or:)/p' <<<"$help" | grep -oE -- '--[a-z0-9-]+' | sort -u); do
    grep -qx -- "$option" <<<"$all_options" || fail "no command offers $option"
done
expect "--add-block --add-data-block --add-dtd --add-sad --add-svd" set x.bin --add-
expect "force-rgb" set x.bin --preset ""
expect "displayid-1.3 displayid-2.0" set x.bin --add-block d
expect "--in-place" set x.bin --field "A=B" --in
expect "--json" check --j
expect "--json" list --j
# "-" as FILE and as OUT; read and list take no FILE.
offers "-" dump -
offers "-" set -
offers "-" export --format bin monitor.bin --output -
complete_line read - | grep -qx -- - && fail "read offers -"

# --format values as the usage line names them.
formats=$(sed -nE 's/.*--format ([a-z|]+) .*/\1/p' <<<"$help" | head -n 1 | tr '|' '\n' | sort | tr '\n' ' ' | sed 's/ $//')
[[ -n $formats ]] || fail "no --format values in the help"
expect "$formats" export --format ""
expect "xml" export monitor.bin --format x

# Connector names from `list`, for read's one operand only.
export VANTREL_SYSTEM_ROOT=$system_root
expect "card0-DP-1 card0-HDMI-A-1" read ""
expect "card0-HDMI-A-1" read card0-H
expect "" read card0-DP-1 ""
expect "-- --help --output" read card0-DP-1 --
# override: its commands, then connectors, then the FILE of try and install.
expect "--help install list remove reset try" override ""
expect "card0-DP-1 card0-HDMI-A-1" override try ""
expect "card0-HDMI-A-1" override install card0-H
expect "card0-DP-1" override remove card0-D
expect "--all" override remove --a
expect "--revert-after" override try --r
expect "" override try --revert-after ""
expect "" override list ""
complete_line override try - | grep -qx -- - && fail "override try offers -"
unset VANTREL_SYSTEM_ROOT

# Values of set's edits are not file names; files elsewhere are.
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
touch "$dir/monitor.bin" "$dir/monitor.txt" "$dir/other file.xml"
cd "$dir" || exit 1
expect "monitor.bin monitor.txt" dump mon
expect "other file.xml" diff monitor.bin oth
expect "" set monitor.bin --byte ""
expect "monitor.bin monitor.txt" export --format hex monitor.bin --output mon
expect "monitor.bin monitor.txt" override try HDMI-A-1 mon
expect "monitor.bin monitor.txt" override try --revert-after 5 HDMI-A-1 mon
expect "" override reset HDMI-A-1 ""
expect "" list ""
# timing: its methods first, then nothing to complete but its options.
expect "cvt cvt-rb cvt-rb2" timing cv
expect "" timing cvt ""
expect "--interlaced" timing cvt 1920x1080@60 --i

if ((failures)); then
    echo "completion: $failures failed" >&2
    exit 1
fi
echo "completion: every check passed"
