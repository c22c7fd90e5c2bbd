#!/bin/sh
# Times the library's tree operations against the standard tools on the same tree, in one run:
#   DeleteFolderOrApp against rm -rf   (target: at most 1.5 x)
#   CopyFolder against cp -a           (target: at most 1.5 x)
#   ZipFileToFolder against bsdtar -xf (target: at most 1.1 x)
# with the peak memory of each of ours (target: under 64 MiB). The tree holds FILES files of
# MIB MiB in all (mostly small files, a few large ones, links, executables). Each pair runs
# ROUNDS times, alternating which goes first, and the medians are compared.
#   bench/file-operations.sh BUILD_DIR [FILES (10000)] [MIB (1024)] [ROUNDS (3)] [FOLDER ($TMPDIR or /tmp)]
# BUILD_DIR is a Release build with the target file-ops built.
set -eu
build=${1:?usage: bench/file-operations.sh BUILD_DIR [FILES] [MIB] [ROUNDS] [FOLDER]}
files=${2:-10000}
mib=${3:-1024}
rounds=${4:-3}
folder=${5:-${TMPDIR:-/tmp}}
tool="$(cd "$build" && pwd)/bench/file-ops"
[ -x "$tool" ] || { echo "missing $tool: build the target file-ops" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "needs GNU time (/usr/bin/time)" >&2; exit 2; }
command -v bsdtar >/dev/null || { echo "needs bsdtar (libarchive-tools)" >&2; exit 2; }

. "$(dirname "$0")/../scripts/on-exit.sh"
work=$(mktemp -d "$folder/file-operations-bench.XXXXXX")
on_exit 'chmod -R u+rwx "$work" 2>/dev/null; rm -rf "$work"'
"$tool" tree "$work/tree" "$files" "$mib"
(cd "$work/tree" && bsdtar -a -cf "$work/tree.zip" .)

seconds() { sed -n 's/.*Elapsed (wall clock) time.*: //p' "$1" | awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }'; }
peak_kib() { sed -n 's/.*Maximum resident set size (kbytes): //p' "$1"; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# timed NAME COMMAND...: runs the command once under GNU time, after a sync, and keeps its figures.
timed() {
  name=$1; shift
  sync
  /usr/bin/time -v -o "$work/t" "$@" || { echo "$name failed" >&2; exit 1; }
  seconds "$work/t" >>"$work/$name.s"; peak_kib "$work/t" >>"$work/$name.kib"
}
# pair ROUND TOOL_NAME OURS_NAME: runs the two commands set up in tool_cmd / ours_cmd, alternating.
pair() {
  if [ $(($1 % 2)) -eq 0 ]; then
    eval "timed $2 $tool_cmd"; eval "timed $3 $ours_cmd"
  else
    eval "timed $3 $ours_cmd"; eval "timed $2 $tool_cmd"
  fi
}

for n in cp copy rm delete bsdtar unzip; do : >"$work/$n.s"; : >"$work/$n.kib"; done
i=0
while [ "$i" -lt "$rounds" ]; do
  tool_cmd='cp -a "$work/tree" "$work/c1"'
  ours_cmd='"$tool" copy "$work/tree" "$work/c2"'
  pair "$i" cp copy
  if [ "$i" -eq 0 ]; then
    diff -r --no-dereference "$work/c1" "$work/c2" >/dev/null || { echo "CopyFolder's tree differs from cp -a's" >&2; exit 1; }
  fi
  tool_cmd='rm -rf "$work/c1"'
  ours_cmd='"$tool" delete "$work/c2"'
  pair "$i" rm delete
  mkdir "$work/x1"
  tool_cmd='bsdtar -xf "$work/tree.zip" -C "$work/x1"'
  ours_cmd='"$tool" unzip "$work/tree.zip" "$work/x2"'
  pair "$i" bsdtar unzip
  if [ "$i" -eq 0 ]; then
    diff -r --no-dereference "$work/x1" "$work/x2" >/dev/null || { echo "ZipFileToFolder's tree differs from bsdtar's" >&2; exit 1; }
  fi
  rm -rf "$work/x1" "$work/x2"
  i=$((i + 1))
done

status=0
report() {  # report LABEL TOOL OURS TARGET
  line=$(awk -v label="$1" -v tool="$2" -v target="$4" \
      -v t="$(median <"$work/$2.s")" -v o="$(median <"$work/$3.s")" \
      -v tall="$(tr '\n' ' ' <"$work/$2.s")" -v oall="$(tr '\n' ' ' <"$work/$3.s")" \
      -v kib="$(sort -n "$work/$3.kib" | tail -n 1)" 'BEGIN {
    ratio = t > 0 ? o / t : 0
    ok = ratio <= target && kib / 1024 < 64
    printf "%-18s %-10s median %6.2f s | ours %6.2f s | ratio %.2f (target <= %s) | peak %.1f MiB | %s   (runs: %s| %s)\n",
      label, tool, t, o, ratio, target, kib / 1024, ok ? "met" : "MISSED", tall, oall
    exit ok ? 0 : 1
  }') || status=1
  echo "$line"
}
echo "tree: $files files, $mib MiB, $rounds rounds"
report DeleteFolderOrApp rm delete 1.5
report CopyFolder cp copy 1.5
report ZipFileToFolder bsdtar unzip 1.1
exit $status
