#!/bin/sh
# Times the joining of a split setup's parts (Data#1, Data#2, Data#3, Data#End of PART_MIB each)
# against cat of the same parts into one file, in one run: wall time and peak memory (GNU time
# -v) of each, and the ratio. Targets: at most 1.2 x the time of cat, under 64 MiB peak memory.
# Both run ROUNDS times, alternately, and the medians are compared. The one that runs second in a
# round is the slower, so ROUNDS is made even: each goes first as often as the other.
#   bench/split-join.sh BUILD_DIR [PART_MIB (1024)] [ROUNDS (6)] [FOLDER ($TMPDIR or /tmp)]
# BUILD_DIR is a Release build with the target join-parts built.
set -eu
build=${1:?usage: bench/split-join.sh BUILD_DIR [PART_MIB] [ROUNDS] [FOLDER]}
part_mib=${2:-1024}
rounds=${3:-6}
rounds=$((rounds + rounds % 2))
folder=${4:-${TMPDIR:-/tmp}}
tool="$(cd "$build" && pwd)/bench/join-parts"
[ -x "$tool" ] || { echo "missing $tool: build the target join-parts" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "needs GNU time (/usr/bin/time)" >&2; exit 2; }

. "$(dirname "$0")/../scripts/on-exit.sh"
work=$(mktemp -d "$folder/split-join-bench.XXXXXX")
on_exit 'rm -rf "$work"'
mkdir "$work/bundle" "$work/disc" "$work/out"
head -c "$((part_mib * 1024 * 1024))" /dev/urandom >"$work/bundle/Data#1"
for n in 2 3 End; do head -c "$((part_mib * 1024 * 1024))" /dev/urandom >"$work/disc/Data#$n"; done
parts="$work/bundle/Data#1 $work/disc/Data#2 $work/disc/Data#3 $work/disc/Data#End"

. "$(dirname "$0")/gnu-time.sh"

for n in cat join; do : >"$work/$n.s"; : >"$work/$n.kib"; done
# timed NAME COMMAND...: one run under GNU time after a sync, its output removed afterwards.
timed() {
  name=$1; shift
  sync
  /usr/bin/time -v -o "$work/t" "$@" || { echo "$name failed" >&2; exit 1; }
  seconds "$work/t" >>"$work/$name.s"; peak_kib "$work/t" >>"$work/$name.kib"
}
# shellcheck disable=SC2086 # the part paths hold no blanks unless FOLDER does
run_cat() { timed cat sh -c 'out=$1; shift; cat "$@" >"$out"' sh "$work/out/cat.zip" $parts; }
run_join() { timed join "$tool" "$work/bundle/Data#1" "$work/disc/" "$work/out/join.zip"; }
i=0
while [ "$i" -lt "$rounds" ]; do
  if [ $((i % 2)) -eq 0 ]; then run_cat; run_join; else run_join; run_cat; fi
  if [ "$i" -eq 0 ]; then
    cmp -s "$work/out/cat.zip" "$work/out/join.zip" || { echo "the joined archive differs from cat's" >&2; exit 1; }
  fi
  rm -f "$work/out/cat.zip" "$work/out/join.zip"
  i=$((i + 1))
done

awk -v c="$(median <"$work/cat.s")" -v j="$(median <"$work/join.s")" \
    -v call="$(tr '\n' ' ' <"$work/cat.s")" -v jall="$(tr '\n' ' ' <"$work/join.s")" \
    -v kib="$(sort -n "$work/join.kib" | tail -n 1)" -v mib="$part_mib" 'BEGIN {
  ratio = c > 0 ? j / c : 0
  ok = ratio <= 1.2 && kib / 1024 < 64
  printf "4 parts of %d MiB: cat median %.2f s | join %.2f s | ratio %.2f (target <= 1.2) | peak %.1f MiB | %s   (runs: %s| %s)\n",
    mib, c, j, ratio, kib / 1024, ok ? "met" : "MISSED", call, jall
  exit ok ? 0 : 1
}'
