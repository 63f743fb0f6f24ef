#!/usr/bin/env bash
# vantrel-cli as whole processes, each figure a median of runs in turn with
# what it is held against (the ratio pair by pair, so it holds when the
# machine's speed drifts):
#   dump --json over every corpus file  against the text dump of the same files (target <= 2x)
#   check over the same files           against dump --json (target <= 2x)
#   dump of one file (one block, two)   against a hello world linked to the same libraries (target <= 1.05x)
# Usage: bench/cli_bench.sh CLI CORPUS_DIR PROCESS_PAIR HELLO [PAIRS]
set -euo pipefail
cli=$1
corpus=$2
pair=$3
hello=$4
pairs=${5:-41}

shopt -s nullglob
files=("$corpus"/*.bin)
if [[ ${#files[@]} -eq 0 ]]; then
  echo "cli_bench: no .bin files in $corpus, skipped" >&2
  exit 0
fi

# "what: A ms against B ms (medians), ratio R (target)" from process_pair's
# line: wall A, wall B, wall ratio, cpu A, cpu B, cpu ratio, pairs.
report() {
  local what=$1 against=$2 target=$3 a b ratio cpu_a cpu_b cpu_ratio n
  read -r a b ratio cpu_a cpu_b cpu_ratio n
  printf '%s: %s ms, %s %s ms (medians of %d runs in turn); %.2fx (target <= %s), processor time %.2fx\n' \
    "$what" "$a" "$against" "$b" "$n" "$ratio" "$target" "$cpu_ratio"
}

# check exits 1 on findings: run through a shell that gives 0.
"$pair" -n "$pairs" "$cli" dump --json "${files[@]}" --vs "$cli" dump "${files[@]}" |
  report "vantrel-cli dump --json over ${#files[@]} files" "the text dump" 2
"$pair" -n "$pairs" /bin/sh -c '"$0" check "$@" >/dev/null; exit 0' "$cli" "${files[@]}" \
  --vs /bin/sh -c '"$0" dump --json "$@" >/dev/null' "$cli" "${files[@]}" |
  report "vantrel-cli check over the same files" "dump --json" 2
for one_file in samples/crt-analog-13.bin samples/office27-dp.bin; do
  "$pair" -n $((pairs * 10)) "$cli" dump "$one_file" --vs "$hello" |
    report "vantrel-cli dump $one_file" "a hello world linked to libstdc++ and libfmt" 1.05
done
