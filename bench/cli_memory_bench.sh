#!/usr/bin/env bash
# Peak memory (maximum resident set size, from /usr/bin/time) and wall time
# of `vantrel-cli diff` and `dump --json` on two inputs of 64 MiB, the most
# the program reads, whose memory must stay within a few hundred MB:
#   every other byte  the sample, then "a\n" against "b\n" to 64 MiB: every
#                     other byte behind the blocks differs
#   255 blocks        a base block announcing 255 extension blocks, all
#                     present, then random bytes to 64 MiB
# Usage: bench/cli_memory_bench.sh CLI SAMPLE
set -euo pipefail
cli=$1
sample=$2
target_mb=400

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
size=$((64 << 20))
rest=$((size - $(stat -c %s "$sample")))

fill() { yes "$1" | head -c "$rest" || true; }
{ cat "$sample"; fill a; } >"$dir/other-a.bin"
{ cat "$sample"; fill b; } >"$dir/other-b.bin"

# The sample's base block with byte 126 at 255 and its checksum made right,
# then its first extension block 255 times.
perl -e '
  local $/; open my $f, "<:raw", $ARGV[0] or die; my $edid = <$f>;
  my $base = substr($edid, 0, 128); substr($base, 126, 1) = chr(255);
  my $sum = 0; $sum += $_ for unpack("C127", $base);
  substr($base, 127, 1) = chr((256 - $sum % 256) % 256);
  print $base, substr($edid, 128, 128) x 255;' "$sample" >"$dir/blocks.bin"
for n in 1 2; do
  { cat "$dir/blocks.bin"; head -c $((size - 256 * 128)) /dev/urandom; } >"$dir/blocks-$n.bin"
done

# Prints "MB seconds" of `$cli "$@"`, its output thrown away.
measure() {
  /usr/bin/time -f '%M %e' -o "$dir/time" "$cli" "$@" >/dev/null || true  # diff exits 1 on a difference
  local kb seconds
  # A command that exits non-zero gets a line about it first.
  read -r kb seconds < <(tail -n 1 "$dir/time")
  echo "$((kb / 1024)) $seconds"
}

for pair in "every other byte:other-a.bin:other-b.bin" "255 blocks:blocks-1.bin:blocks-2.bin"; do
  IFS=: read -r label a b <<<"$pair"
  for command in diff "dump --json"; do
    read -r mb seconds < <(measure $command "$dir/$a" "$dir/$b")
    printf 'vantrel-cli %s of two 64 MiB files (%s): %d MB resident at most, %s s (target <= %d MB)\n' \
      "$command" "$label" "$mb" "$seconds" "$target_mb"
  done
done
