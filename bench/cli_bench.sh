#!/usr/bin/env bash
# Median wall time of one vantrel-cli call over every corpus file, after one
# warm-up call: `dump --json`, and `check`, which must stay within twice the
# time of the dump.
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

# Prints "median min max" in microseconds of `$cli "$@" FILES`.
time_command() {
  "$cli" "$@" "${files[@]}" >/dev/null || true  # warm-up: file cache, loader; check exits 1 on findings
  local times=() start end
  for ((i = 0; i < runs; i++)); do
    start=$(date +%s%N)
    "$cli" "$@" "${files[@]}" >/dev/null || true
    end=$(date +%s%N)
    times+=($(((end - start) / 1000)))
  done
  local sorted=($(printf '%s\n' "${times[@]}" | sort -n))
  echo "${sorted[$((runs / 2))]} ${sorted[0]} ${sorted[$((runs - 1))]}"
}

ms() { printf '%d.%03d' $(($1 / 1000)) $(($1 % 1000)); }

read -r dump_median dump_min dump_max < <(time_command dump --json)
read -r check_median check_min check_max < <(time_command check)
printf 'vantrel-cli dump --json over %d files: median %s ms (min %s, max %s, %d runs)\n' "${#files[@]}" \
  "$(ms "$dump_median")" "$(ms "$dump_min")" "$(ms "$dump_max")" "$runs"
printf 'vantrel-cli check over %d files: median %s ms (min %s, max %s, %d runs), %d.%02dx the dump (target <= 2x)\n' \
  "${#files[@]}" "$(ms "$check_median")" "$(ms "$check_min")" "$(ms "$check_max")" "$runs" \
  $((check_median / dump_median)) $((check_median * 100 / dump_median % 100))
