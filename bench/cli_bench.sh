#!/usr/bin/env bash
# Median wall time of one `vantrel-cli dump --json` call over every corpus
# file, from a few runs after one warm-up run.
# Usage: bench/cli_bench.sh CLI CORPUS_DIR [RUNS]
set -euo pipefail
cli=$1
corpus=$2
runs=${3:-11}

shopt -s nullglob
files=("$corpus"/*.bin)
if [[ ${#files[@]} -eq 0 ]]; then
  echo "cli_bench: no .bin files in $corpus, skipped" >&2
  exit 0
fi

"$cli" dump --json "${files[@]}" >/dev/null  # warm-up: file cache, loader
times=()
for ((i = 0; i < runs; i++)); do
  start=$(date +%s%N)
  "$cli" dump --json "${files[@]}" >/dev/null
  end=$(date +%s%N)
  times+=($(((end - start) / 1000)))
done
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
median=${sorted[$((runs / 2))]}
printf 'vantrel-cli dump --json over %d files: median %d.%03d ms (min %d.%03d, max %d.%03d, %d runs)\n' \
  "${#files[@]}" $((median / 1000)) $((median % 1000)) $((sorted[0] / 1000)) $((sorted[0] % 1000)) \
  $((sorted[runs - 1] / 1000)) $((sorted[runs - 1] % 1000)) "$runs"
