#!/bin/sh
# Times the in-place scrambling of a large file against cp of the same file, in one run:
# wall time and peak memory (GNU time -v) of each, and the ratios. Targets: at most 1.5 x
# the time of cp, under 64 MiB peak memory whatever the file size. Timings on a shared
# machine vary, so both are run ROUNDS times, alternately, and the medians compared.
#   bench/scrambler-file.sh BUILD_DIR [SIZE_MIB (1024)] [ROUNDS (5)] [FOLDER ($TMPDIR or /tmp)]
# BUILD_DIR is a Release build with the target scramble-file built.
set -eu
build=${1:?usage: bench/scrambler-file.sh BUILD_DIR [SIZE_MIB] [ROUNDS] [FOLDER]}
size_mib=${2:-1024}
rounds=${3:-5}
folder=${4:-${TMPDIR:-/tmp}}
tool="$(cd "$build" && pwd)/bench/scramble-file"
[ -x "$tool" ] || { echo "missing $tool: build the target scramble-file" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "needs GNU time (/usr/bin/time)" >&2; exit 2; }

. "$(dirname "$0")/../scripts/on-exit.sh"
work=$(mktemp -d "$folder/scrambler-bench.XXXXXX")
on_exit 'rm -rf "$work"'
file="$work/payload"
head -c "$((size_mib * 1024 * 1024))" /dev/urandom >"$work/original"
cp "$work/original" "$file"

. "$(dirname "$0")/gnu-time.sh"

: >"$work/cp.s"; : >"$work/scramble.s"; : >"$work/cp.kib"; : >"$work/scramble.kib"
mode=encrypt
i=0
while [ "$i" -lt "$rounds" ]; do
  sync
  /usr/bin/time -v -o "$work/t" cp "$file" "$work/copy"
  seconds "$work/t" >>"$work/cp.s"; peak_kib "$work/t" >>"$work/cp.kib"
  rm -f "$work/copy"
  sync
  /usr/bin/time -v -o "$work/t" "$tool" "$file" "$mode"
  seconds "$work/t" >>"$work/scramble.s"; peak_kib "$work/t" >>"$work/scramble.kib"
  if [ "$mode" = encrypt ]; then mode=decrypt; else mode=encrypt; fi
  i=$((i + 1))
done
[ "$mode" = decrypt ] && "$tool" "$file" decrypt
cmp -s "$file" "$work/original" || { echo "scrambling and unscrambling did not restore the file" >&2; exit 1; }

awk -v size="$size_mib" -v rounds="$rounds" \
    -v cp_s="$(median <"$work/cp.s")" -v scr_s="$(median <"$work/scramble.s")" \
    -v cp_all="$(tr '\n' ' ' <"$work/cp.s")" -v scr_all="$(tr '\n' ' ' <"$work/scramble.s")" \
    -v cp_kib="$(sort -n "$work/cp.kib" | tail -n 1)" -v scr_kib="$(sort -n "$work/scramble.kib" | tail -n 1)" 'BEGIN {
  ratio = cp_s > 0 ? scr_s / cp_s : 0
  peak_mib = scr_kib / 1024
  printf "file size %d MiB, %d rounds (seconds: cp %s| scrambler %s)\n", size, rounds, cp_all, scr_all
  printf "cp:                    median %.2f s, peak %.1f MiB\n", cp_s, cp_kib / 1024
  printf "EncryptDecryptFileEnd: median %.2f s, peak %.1f MiB\n", scr_s, peak_mib
  printf "time ratio:            %.2f (target <= 1.5) %s\n", ratio, ratio <= 1.5 ? "met" : "MISSED"
  printf "peak memory:           %.1f MiB (target < 64) %s\n", peak_mib, peak_mib < 64 ? "met" : "MISSED"
  exit (ratio <= 1.5 && peak_mib < 64) ? 0 : 1
}'
