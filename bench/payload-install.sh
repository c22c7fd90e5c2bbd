#!/bin/sh
# Times the payload step against the standard tools on the same product, in one run:
#   the whole install (Install to quit, headless, through the engine) against cp of "Data2" plus
#     bsdtar -xf of the plain archive (target: at most the step's own fixed waits, printed beside,
#     plus 1.3 x; peak memory under 128 MiB);
#   the zip handler alone against bsdtar -xf (target: at most 1.1 x);
#   an unpacking that outlasts the wait's estimate: the wait ends at most 0.2 s after it.
# The product holds FILES files of MIB MiB in all (bench/file-operations.sh's tree). Each pair runs
# ROUNDS times, alternating which goes first, and the medians are compared.
#   bench/payload-install.sh BUILD_DIR [FILES (10000)] [MIB (1024)] [ROUNDS (3)] [FOLDER ($TMPDIR or /tmp)]
# BUILD_DIR is a Release build with the targets file-ops, payload-bench, make-bundle and scramble-file.
set -eu
build=${1:?usage: bench/payload-install.sh BUILD_DIR [FILES] [MIB] [ROUNDS] [FOLDER]}
files=${2:-10000}
mib=${3:-1024}
rounds=${4:-3}
folder=${5:-${TMPDIR:-/tmp}}
build=$(cd "$build" && pwd)
for t in bench/file-ops bench/payload-bench tools/make-bundle bench/scramble-file; do
  [ -x "$build/$t" ] || { echo "missing $build/$t: build it" >&2; exit 2; }
done
[ -x /usr/bin/time ] || { echo "needs GNU time (/usr/bin/time)" >&2; exit 2; }
command -v bsdtar >/dev/null || { echo "needs bsdtar (libarchive-tools)" >&2; exit 2; }

. "$(dirname "$0")/../scripts/on-exit.sh"
work=$(mktemp -d "$folder/payload-bench.XXXXXX")
on_exit 'chmod -R u+rwx "$work" 2>/dev/null; rm -rf "$work"'
"$build/bench/file-ops" tree "$work/Product" "$files" "$mib"
mkdir -p "$work/root/Volumes/Disk"
cat >"$work/setup.txt" <<DESC
app = Setup
data.2 = 1
text.7 = Product
payload = Product
DESC
"$build/tools/make-bundle" "$work/setup.txt" "$work/root/Volumes/Disk" >/dev/null
data2="$work/root/Volumes/Disk/Setup.app/Contents/Resources/Data2"
cp "$data2" "$work/plain.zip"
"$build/bench/scramble-file" "$work/plain.zip" decrypt
archive_bytes=$(stat -c %s "$data2")

. "$(dirname "$0")/gnu-time.sh"
# timed NAME COMMAND...: runs the command once under GNU time, after a sync, and keeps its figures.
timed() {
  name=$1; shift
  sync
  /usr/bin/time -v -o "$work/t" "$@" >/dev/null || { echo "$name failed" >&2; exit 1; }
  seconds "$work/t" >>"$work/$name.s"; peak_kib "$work/t" >>"$work/$name.kib"
}

tools_once() {
  rm -rf "$work/tool"; mkdir -p "$work/tool/x"
  timed cp cp "$data2" "$work/tool/Product.zip"
  timed bsdtar bsdtar -xf "$work/plain.zip" -C "$work/tool/x"
}
install_once() {
  rm -rf "$work/root/Applications"; mkdir -p "$work/root/Applications"
  timed install "$build/bench/payload-bench" install "$work/root"
}
handler_once() {
  rm -rf "$work/h"; mkdir -p "$work/h"; cp "$work/plain.zip" "$work/h/Product.zip"
  timed handler "$build/bench/payload-bench" unzip "$work/h/Product.zip"
}
bsdtar_once() {
  rm -rf "$work/b"; mkdir -p "$work/b"
  timed bsdtar2 bsdtar -xf "$work/plain.zip" -C "$work/b"
}

for n in cp bsdtar install handler bsdtar2; do : >"$work/$n.s"; : >"$work/$n.kib"; done
# The install against the tools, then the handler against bsdtar: each pair alternating which goes
# first, so that neither runs in the other's wake more often.
i=0
while [ "$i" -lt "$rounds" ]; do
  if [ $((i % 2)) -eq 0 ]; then tools_once; install_once; else install_once; tools_once; fi
  if [ "$i" -eq 0 ]; then
    diff -r --no-dereference "$work/Product" "$work/root/Applications/Product" >/dev/null ||
      { echo "the installed tree differs from the product" >&2; exit 1; }
    [ ! -e "$work/root/Applications/Product.zip" ] || { echo "the working archive was left" >&2; exit 1; }
  fi
  i=$((i + 1))
done
rm -rf "$work/root/Applications" "$work/tool"
i=0
while [ "$i" -lt "$rounds" ]; do
  if [ $((i % 2)) -eq 0 ]; then bsdtar_once; handler_once; else handler_once; bsdtar_once; fi
  if [ "$i" -eq 0 ]; then
    diff -r --no-dereference "$work/b/Product" "$work/h/Product" >/dev/null ||
      { echo "the zip handler's tree differs from bsdtar's" >&2; exit 1; }
  fi
  i=$((i + 1))
done

status=0
check() { awk "BEGIN { exit !($1) }" || status=1; }
cp_s=$(median <"$work/cp.s"); tar_s=$(median <"$work/bsdtar.s"); ours_s=$(median <"$work/install.s")
peak=$(sort -n "$work/install.kib" | tail -n 1)
estimate=$(awk -v n="$archive_bytes" 'BEGIN { d = (int(n / 3000000) + 1) * 30; if (n > 300000000) d = int(d / 4); else if (n > 30000000) d = int(d / 2); printf "%.2f", d / 60 }')
fixed=$(awk -v e="$estimate" 'BEGIN { printf "%.2f", e + 1 }')
limit=$(awk -v f="$fixed" -v c="$cp_s" -v t="$tar_s" 'BEGIN { printf "%.2f", f + 1.3 * (c + t) }')
beyond=$(awk -v o="$ours_s" -v f="$fixed" -v c="$cp_s" -v t="$tar_s" 'BEGIN { printf "%.2f", (o - f) / (c + t) }')
echo "product: $files files, $mib MiB; Data2 $archive_bytes bytes; $rounds rounds (medians)"
echo "fixed waits of the step: unpacking estimate $estimate s + archive removal pause 1.00 s = $fixed s"
printf "whole install      ours %6.2f s | cp %6.2f s + bsdtar -xf %6.2f s | limit %6.2f s (fixed + 1.3 x tools) | beyond the fixed waits %.2f x tools | peak %.1f MiB (target < 128)\n" \
  "$ours_s" "$cp_s" "$tar_s" "$limit" "$beyond" "$(awk -v k="$peak" 'BEGIN { print k / 1024 }')"
check "$ours_s <= $limit && $peak / 1024 < 128"
handler_s=$(median <"$work/handler.s"); tar2_s=$(median <"$work/bsdtar2.s")
printf "zip handler alone  ours %6.2f s | bsdtar -xf %6.2f s | ratio %.2f (target <= 1.1)   (runs: %s| %s)\n" \
  "$handler_s" "$tar2_s" "$(awk -v o="$handler_s" -v t="$tar2_s" 'BEGIN { print (t > 0 ? o / t : 0) }')" \
  "$(tr '\n' ' ' <"$work/handler.s")" "$(tr '\n' ' ' <"$work/bsdtar2.s")"
check "$handler_s <= 1.1 * $tar2_s"

rm -rf "$work/root" "$work/tool" "$work/h" "$work/b" "$work/plain.zip"
mkdir -p "$work/outlast"
set -- $("$build/bench/payload-bench" outlast "$work/outlast" "$mib")
printf "outlasting unpack  estimate %.2f s | unpacking %.2f s | the wait ended %.3f s after it (target <= 0.2)\n" "$1" "$2" "$3"
check "$2 > $1 && $3 <= 0.2"
[ "$status" -eq 0 ] && echo "all targets met" || echo "TARGETS MISSED"
exit $status
