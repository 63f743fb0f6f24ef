#!/usr/bin/env bash
# Golden decodes: `vantrel-cli dump` and `vantrel-cli check` of every real
# EDID and every sample, kept in tests/golden/ (NAME.dump and NAME.check) so
# that a change of any decode or finding shows as a diff.
#   golden.sh CLI            compare; prints a unified diff per changed file
#   golden.sh CLI --update   write the current decodes (review with git diff)
set -uo pipefail
cli=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
update=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)

changed=0
compared=0
compare() {  # COMMAND SOURCE GOLDEN
  local command=$1 source=$2 golden=$3 actual
  # From the top, so that check names the file as the checkout does on any machine.
  actual=$(cd "$top" && "$cli" "$command" "${source#"$top"/}" 2>&1; echo "exit $?")
  if [[ $update == --update ]]; then
    mkdir -p "$(dirname "$golden")"
    printf '%s\n' "$actual" >"$golden"
  elif ! diff -u --label "${golden#"$top"/}" --label "vantrel-cli $command ${source#"$top"/}" "$golden" <(printf '%s\n' "$actual"); then
    changed=$((changed + 1))
  fi
  compared=$((compared + 1))
}

shopt -s nullglob
both() {  # SOURCE FOLDER
  compare dump "$1" "$2/$(basename "$1").dump"
  compare check "$1" "$2/$(basename "$1").check"
}
for f in "$top"/tests/data/corpus/*.bin; do both "$f" "$here/corpus"; done
for f in "$top"/samples/*.bin "$top"/samples/*.txt "$top"/samples/*.xml; do both "$f" "$here/samples"; done

if [[ $update == --update ]]; then
  echo "golden: wrote $compared decodes and checks into tests/golden/"
  exit 0
fi
if [[ $compared -eq 0 ]]; then
  echo "golden: no files to compare" >&2
  exit 1
fi
if [[ $changed -ne 0 ]]; then
  echo "golden: $changed of $compared decodes and checks changed; if that is intended, run 'make golden' and review the diff" >&2
  exit 1
fi
echo "golden: $compared decodes and checks unchanged"
