#!/usr/bin/env bash
# Golden decodes: `vantrel-cli dump` of every real EDID and every sample,
# kept in tests/golden/ so that a change of any decode shows as a diff.
#   golden.sh CLI            compare; prints a unified diff per changed file
#   golden.sh CLI --update   write the current decodes (review with git diff)
set -uo pipefail
cli=$1
update=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)

changed=0
compared=0
check() {  # SOURCE GOLDEN
  local source=$1 golden=$2 actual
  actual=$("$cli" dump "$source" 2>&1; echo "exit $?")
  if [[ $update == --update ]]; then
    mkdir -p "$(dirname "$golden")"
    printf '%s\n' "$actual" >"$golden"
  elif ! diff -u --label "${golden#"$top"/}" --label "vantrel-cli dump ${source#"$top"/}" "$golden" <(printf '%s\n' "$actual"); then
    changed=$((changed + 1))
  fi
  compared=$((compared + 1))
}

shopt -s nullglob
for f in "$top"/tests/data/corpus/*.bin; do check "$f" "$here/corpus/$(basename "$f").dump"; done
for f in "$top"/samples/*.bin "$top"/samples/*.txt "$top"/samples/*.xml; do
  check "$f" "$here/samples/$(basename "$f").dump"
done

if [[ $update == --update ]]; then
  echo "golden: wrote $compared decodes into tests/golden/"
  exit 0
fi
if [[ $compared -eq 0 ]]; then
  echo "golden: no files to compare" >&2
  exit 1
fi
if [[ $changed -ne 0 ]]; then
  echo "golden: $changed of $compared decodes changed; if that is intended, run 'make golden' and review the diff" >&2
  exit 1
fi
echo "golden: $compared decodes unchanged"
