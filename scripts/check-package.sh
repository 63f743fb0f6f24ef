#!/usr/bin/env bash
# Checks the Debian package that `make package` built, as a Debian system
# takes it: lintian without errors, the programs built with Debian's
# hardening flags, the AppStream metadata, the desktop entry and the polkit
# action valid, every file in its place, and, unpacked into a fresh root, the
# programs running and the man pages opening by name.
#   scripts/check-package.sh build/vantrel_VERSION_ARCH.deb
set -euo pipefail
deb=${1:?usage: scripts/check-package.sh PACKAGE.deb}
[[ -f $deb ]] || { echo "check-package: no package $deb" >&2; exit 1; }
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
failures=0
fail() {
    echo "check-package: FAIL: $*" >&2
    failures=$((failures + 1))
}

echo "== lintian"
# Every tag is shown; only errors fail (there are no overrides).
if ! tags=$(lintian --fail-on error --display-info "$deb" 2>&1); then
    fail "lintian found errors"
fi
grep -v '^running with root privileges' <<<"$tags" || true
# lintian only notes these; a package built without the flags fails here.
if grep -q 'hardening-' <<<"$tags"; then fail "lintian notes missing hardening: $(grep -o 'hardening-[a-z-]*' <<<"$tags" | sort -u | tr '\n' ' ')"; fi

echo "== dependencies"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
[[ $depends == *libwxgtk3.2* && $depends == *libc6* ]] || fail "the dependencies were not worked out from the programs"

echo "== files"
dpkg-deb -x "$deb" "$root"
expected=(
    usr/bin/vantrel usr/bin/vantrel-cli
    usr/share/man/man1/vantrel.1.gz usr/share/man/man1/vantrel-cli.1.gz
    usr/share/bash-completion/completions/vantrel-cli
    usr/share/applications/vantrel.desktop
    usr/share/mime/packages/vantrel.xml
    usr/share/polkit-1/actions/org.vantrel.Vantrel.override.policy
    usr/share/icons/hicolor/scalable/apps/vantrel.svg
    usr/share/vantrel/docs/help.html usr/share/vantrel/icon/vt.ico
    usr/share/doc/vantrel/copyright usr/share/doc/vantrel/changelog.gz
)
for size in 16 22 24 32 48 64 128 256; do expected+=("usr/share/icons/hicolor/${size}x${size}/apps/vantrel.png"); done
for f in "${expected[@]}"; do [[ -s $root/$f ]] || fail "missing $f"; done
metainfo=("$root"/usr/share/metainfo/*.metainfo.xml)
[[ ${#metainfo[@]} -eq 1 && -s ${metainfo[0]} ]] || fail "no AppStream metadata in usr/share/metainfo"
echo "$(dpkg-deb -c "$deb" | grep -vc '/$') files"

echo "== hardening"
# What dpkg-buildflags' hardening gives, read off each program: relro (a
# GNU_RELRO segment), now (BIND_NOW), fortify (calls of the checking
# __*_chk functions of glibc).
for program in usr/bin/vantrel usr/bin/vantrel-cli; do
    headers=$(readelf -lW "$root/$program")
    dynamic=$(readelf -dW "$root/$program")
    fortified=$(readelf --dyn-syms -W "$root/$program" | grep -Eo ' __[a-z_]+_chk(@|$)' | tr -d ' @' | sort -u || true)
    grep -q 'GNU_RELRO' <<<"$headers" || fail "$program has no relro"
    grep -Eq '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' <<<"$dynamic" || fail "$program is not bound now"
    [[ -n $fortified ]] || fail "$program has no fortified calls"
    echo "$program: relro, now, fortified:" $fortified
done

echo "== appstream"
appstreamcli validate --no-net "${metainfo[@]}" || fail "appstreamcli validate"

echo "== desktop entry"
desktop-file-validate "$root/usr/share/applications/vantrel.desktop" || fail "desktop-file-validate"
# Only EDIDs: a desktop without a browser would otherwise offer Vantrel for
# the help page (text/html is a kind of text/plain).
mime=$(sed -n 's/^MimeType=//p' "$root/usr/share/applications/vantrel.desktop")
[[ $mime == "application/x-edid;text/x-edid;" ]] || fail "the desktop entry claims $mime, not the EDID types alone"

echo "== polkit action"
# What pkexec asks an administrator for before vantrel-cli override runs as
# root: well-formed, for that program and command only, an administrator's
# password in every session, and a message saying what will change.
policy=$root/usr/share/polkit-1/actions/org.vantrel.Vantrel.override.policy
action() { xmllint --xpath "string(/policyconfig/action[@id='org.vantrel.Vantrel.override']/$1)" "$policy" 2>/dev/null; }
if ! xmllint --noout "$policy"; then
    fail "the polkit action is not well-formed XML"
else
    [[ $(xmllint --xpath 'count(/policyconfig/action)' "$policy") == 1 ]] || fail "the polkit file holds more than one action"
    for when in allow_any allow_inactive allow_active; do
        [[ $(action "defaults/$when") == auth_admin ]] || fail "polkit $when is not auth_admin"
    done
    path=$(action "annotate[@key='org.freedesktop.policykit.exec.path']")
    [[ $path == /usr/bin/vantrel-cli && -x $root$path ]] || fail "the polkit action runs '$path', not the package's vantrel-cli"
    [[ $(action "annotate[@key='org.freedesktop.policykit.exec.argv1']") == override ]] ||
        fail "the polkit action is not for vantrel-cli override alone"
    message=$(action message)
    [[ $message == *"/usr/lib/firmware/edid"* && $message == *initramfs* ]] || fail "the polkit message does not say what will change"
    echo "org.vantrel.Vantrel.override: $message"
fi

echo "== programs"
version=$(dpkg-deb -f "$deb" Version)
[[ $("$root/usr/bin/vantrel-cli" --version) == "vantrel-cli $version" ]] || fail "vantrel-cli --version"
[[ $("$root/usr/bin/vantrel" --version) == "vantrel $version" ]] || fail "vantrel --version"
sample=$(dirname "$0")/../samples/office27-dp.bin
"$root/usr/bin/vantrel-cli" check "$sample" >/dev/null || fail "vantrel-cli check of a sample"
"$root/usr/bin/vantrel-cli" --version

echo "== man pages"
# Opened by name from the package's man folder, as `man vantrel-cli` does;
# groff's warnings count as failures.
for page in vantrel vantrel-cli; do
    if ! text=$(MANWIDTH=80 man --warnings -M "$root/usr/share/man" -P cat "$page" 2>"$root/man-warnings"); then
        fail "man $page does not open"
        continue
    fi
    [[ -s $root/man-warnings ]] && fail "man $page: $(cat "$root/man-warnings")"
    grep -q '^NAME' <<<"$text" && grep -q "^SYNOPSIS" <<<"$text" || fail "man $page has no NAME or SYNOPSIS"
    echo "$page(1): $(wc -l <<<"$text") lines"
done
cli_page=$(MANWIDTH=200 man -M "$root/usr/share/man" -P cat vantrel-cli 2>/dev/null)
for command in $("$root/usr/bin/vantrel-cli" --help | sed -nE 's/^(Usage:|  or:) +vantrel-cli ([a-z]+).*/\2/p'); do
    grep -q "vantrel-cli $command" <<<"$cli_page" || fail "man vantrel-cli does not show $command"
done

echo "== completion"
bash -c 'source "$1" && complete -p vantrel-cli' _ "$root/usr/share/bash-completion/completions/vantrel-cli" ||
    fail "the completion does not load"

if ((failures)); then
    echo "check-package: $failures failed" >&2
    exit 1
fi
echo "check-package: $(basename "$deb") passed every check"
