#!/usr/bin/env bash
# clang-tidy with .clang-tidy's checks over the program's sources (src/ and
# tools/), through the compile database that configuring writes.
#
#   scripts/tidy.sh BUILD JOBS            every source file (what CI runs)
#   scripts/tidy.sh BUILD JOBS --changed  the files changed since the branch
#                                         left main, committed or not, and the
#                                         sources that include a changed header
#   --fix (after either form) applies the fixes clang-tidy offers, then
#   clang-format puts the touched files back in form.
#
# Prints the findings only; exits non-zero when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1 jobs=$2
shift 2
changed=0 fix=()
for arg in "$@"; do
  case "$arg" in
    --changed) changed=1 ;;
    --fix) fix=(-fix -format -style=file) ;;
    *) echo "tidy: unknown option '$arg'" >&2; exit 2 ;;
  esac
done
[[ -f "$build/compile_commands.json" ]] || { echo "tidy: no $build/compile_commands.json; run make configure" >&2; exit 2; }

sources=$(git ls-files 'src/*.cpp' 'tools/*.cpp')
if ((changed)); then
  base=$(git merge-base HEAD main)
  touched=$( (git diff --name-only "$base"; git ls-files --others --exclude-standard) | sort -u |
    grep -E '^(src|tools)/.*\.(cpp|h)$' || true)
  files=()
  for f in $touched; do
    [[ -f $f ]] || continue
    case $f in
      *.cpp) files+=("$f") ;;
      # A header is checked in the sources that include it by name.
      *.h) while IFS= read -r s; do files+=("$s"); done < <(grep -lE "#include \"([a-z_]+/)*$(basename "$f")\"" $sources || true) ;;
    esac
  done
  if ((${#files[@]} == 0)); then echo "tidy: no source of src/ or tools/ changed since main"; exit 0; fi
  mapfile -t files < <(printf '%s\n' "${files[@]}" | sort -u)
else
  mapfile -t files <<<"$sources"
fi

# run-clang-tidy takes regular expressions of paths: each file, anchored.
patterns=()
for f in "${files[@]}"; do patterns+=("^$PWD/${f//./\\.}\$"); done
echo "tidy: ${#files[@]} files, $jobs jobs"
set +e
# It colours its output even into a pipe: plain text, for logs.
run-clang-tidy -p "$build" -j "$jobs" -quiet "${fix[@]}" "${patterns[@]}" 2>&1 | sed -E $'s/\e\\[[0-9;]*m//g' |
  grep -vE '^(clang-tidy(-[0-9]+)? .* -p=|[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$|Suppressed [0-9]+ warnings|Use -header-filter=|Applying fixes \.\.\.$)'
status=${PIPESTATUS[0]}
set -e
if ((status != 0)); then
  ((${#fix[@]})) && echo "tidy: fixed where clang-tidy offers a fix; make tidy-changed shows what is left" >&2
  echo "tidy: findings above (the rules and why some checks are off: .clang-tidy)" >&2
  exit 1
fi
echo "tidy: clean"
