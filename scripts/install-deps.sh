#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Only missing packages are installed; apt-get update runs once, and only then.
set -euo pipefail

PACKAGES=(
  build-essential cmake make pkg-config
  libwxgtk3.2-dev libgtk-3-dev
  libfmt-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth fonts-dejavu-core
  xdg-utils
  at-spi2-core python3-pyatspi dbus-daemon
)
# Extra groups, asked for by name: gui-tools (screenshots), fuzz (clang + libFuzzer
# runtime), format (clang-format), tidy (clang-tidy and run-clang-tidy), bench (GNU time for peak memory), coverage
# (gcovr), package
# (`make package` and its check: man pages from the help text, the
# dependencies worked out from the programs, lintian, the AppStream and desktop
# entry validators, man to open the pages, xmllint for the polkit action).
for group in "$@"; do
  case "$group" in
    gui-tools) PACKAGES+=(xdotool imagemagick wx3.2-doc) ;;
    package) PACKAGES+=(help2man dpkg-dev file lintian appstream desktop-file-utils man-db libxml2-utils) ;;
    fuzz) PACKAGES+=(clang libclang-rt-14-dev) ;;
    format) PACKAGES+=(clang-format) ;;
    tidy) PACKAGES+=(clang-tidy) ;;
    bench) PACKAGES+=(time) ;;
    coverage) PACKAGES+=(gcovr) ;;
    *) echo "install-deps: unknown group '$group'" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${PACKAGES[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

SUDO=""
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "install-deps: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  SUDO=sudo
fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
