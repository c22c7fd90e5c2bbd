#!/bin/sh
# Times the start-up's reading of a large setup data file (ReadData: read, unscramble,
# convert from MacRoman, cut into fields) against iconv converting the same text from
# MacRoman to UTF-8, in one run: wall time and peak memory (GNU time -v) of each, medians
# of ROUNDS alternating runs. Targets: at most 3 x the time of iconv, peak memory at most
# 3 x the file's size.
#   bench/read-data.sh BUILD_DIR [SIZE_MIB (200)] [ROUNDS (3)] [FOLDER ($TMPDIR or /tmp)]
# BUILD_DIR is a Release build with the target read-data built.
set -eu
build=${1:?usage: bench/read-data.sh BUILD_DIR [SIZE_MIB] [ROUNDS] [FOLDER]}
size_mib=${2:-200}
rounds=${3:-3}
folder=${4:-${TMPDIR:-/tmp}}
tool="$(cd "$build" && pwd)/bench/read-data"
[ -x "$tool" ] || { echo "missing $tool: build the target read-data" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "needs GNU time (/usr/bin/time)" >&2; exit 2; }
command -v iconv >/dev/null || { echo "needs iconv" >&2; exit 2; }

. "$(dirname "$0")/../scripts/on-exit.sh"
work=$(mktemp -d "$folder/read-data-bench.XXXXXX")
on_exit 'rm -rf "$work"'
executable=$("$tool" make "$work" "$size_mib")
bytes=$(wc -c <"$work/plain.txt")

. "$(dirname "$0")/gnu-time.sh"

: >"$work/iconv.s"; : >"$work/read.s"; : >"$work/iconv.kib"; : >"$work/read.kib"
i=0
while [ "$i" -lt "$rounds" ]; do
  /usr/bin/time -v -o "$work/t" iconv -f MACINTOSH -t UTF-8 "$work/plain.txt" >/dev/null
  seconds "$work/t" >>"$work/iconv.s"; peak_kib "$work/t" >>"$work/iconv.kib"
  /usr/bin/time -v -o "$work/t" "$tool" read "$executable"
  seconds "$work/t" >>"$work/read.s"; peak_kib "$work/t" >>"$work/read.kib"
  i=$((i + 1))
done

awk -v bytes="$bytes" -v rounds="$rounds" \
    -v iconv_s="$(median <"$work/iconv.s")" -v read_s="$(median <"$work/read.s")" \
    -v iconv_all="$(tr '\n' ' ' <"$work/iconv.s")" -v read_all="$(tr '\n' ' ' <"$work/read.s")" \
    -v iconv_kib="$(sort -n "$work/iconv.kib" | tail -n 1)" -v read_kib="$(sort -n "$work/read.kib" | tail -n 1)" 'BEGIN {
  ratio = iconv_s > 0 ? read_s / iconv_s : 0
  memory = read_kib * 1024 / bytes
  printf "setup data %.1f MB, %d rounds (seconds: iconv %s| ReadData %s)\n", bytes / 1e6, rounds, iconv_all, read_all
  printf "iconv:        median %.2f s, peak %.1f MiB\n", iconv_s, iconv_kib / 1024
  printf "ReadData:     median %.2f s, peak %.1f MiB\n", read_s, read_kib / 1024
  printf "time ratio:   %.2f (target <= 3) %s\n", ratio, ratio <= 3 ? "met" : "MISSED"
  printf "peak memory:  %.2f x the file (target <= 3) %s\n", memory, memory <= 3 ? "met" : "MISSED"
  exit (ratio <= 3 && memory <= 3) ? 0 : 1
}'
