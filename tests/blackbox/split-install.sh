#!/bin/sh
# A split product installed end to end by the real installer under Xvfb: the installer the
# user starts relocates itself into the temporary folder and opens its copy there, which joins
# the parts and installs. The starting installer must end with 0 after Install, and the copy,
# which shows no window, with 0 as well, leaving the product's tree in Applications and nothing
# in the temporary folder.
#   split-install.sh INSTALLER MAKE-BUNDLE REAPER
set -eu
INSTALLER=$(realpath "$1")
MAKE_BUNDLE=$(realpath "$2")
REAPER=$(realpath "$3")
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/../../scripts/on-exit.sh"
ROOT=$(mktemp -d)
on_exit 'rm -rf "$ROOT"'
LOGIN=$(id -un)
DISC="$ROOT/Users/$LOGIN/Desktop"
mkdir -p "$ROOT/Applications" "$DISC" "$ROOT/work/product/Help"
printf 'the program\n' >"$ROOT/work/product/Split Product"
head -c 300000 /dev/urandom >"$ROOT/work/product/Help/index.bin"
cat >"$ROOT/work/setup.txt" <<DESC
app = Split Setup
executable = $INSTALLER
data.2 = 1
text.7 = Split Product
text.9 = Split Product Installer
payload = product
payload-parts = 3
DESC
BUNDLE=$("$MAKE_BUNDLE" "$ROOT/work/setup.txt" "$DISC" | tail -1)
[ -f "$BUNDLE/Contents/Resources/Data#1" ] && [ -f "$DISC/Data#2" ] && [ -f "$DISC/Data#End" ] ||
  { echo "FAIL: the bundle writer wrote no split parts" >&2; exit 1; }
export VORNEL_HOST_ROOT="$ROOT" EXE="$BUNDLE/Contents/MacOS/$(basename "$INSTALLER")" REAPER ROOT LOGIN
"$HERE/x-server.sh" sh -eu -c '
  fail() { echo "FAIL: $*" >&2; kill "$PID" 2>/dev/null || true; exit 1; }
  # The reaper adopts the copy too, so both exit statuses are seen.
  "$REAPER" "$EXE" >"$ROOT/work/ended" &
  PID=$!
  WID=$(timeout 30 xdotool search --sync --onlyvisible --name "^Split Product Installer$" | head -1) ||
    fail "the installer window did not appear"
  xdotool windowfocus --sync "$WID"
  xdotool key --clearmodifiers Return
  for _ in $(seq 1 600); do kill -0 "$PID" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$PID" 2>/dev/null && fail "the installers did not end"
  STATUS=0
  wait "$PID" || STATUS=$?
  [ "$(cat "$ROOT/work/ended")" = "$(printf "exit 0\nexit 0")" ] ||
    fail "the two installers did not both end with 0: $(tr "\n" " " <"$ROOT/work/ended")"
  [ "$STATUS" -eq 0 ] || fail "reaper status $STATUS"
  diff -r "$ROOT/work/product" "$ROOT/Applications/Split Product" >/dev/null ||
    fail "the product tree is not in place"
  ls "$ROOT/Applications" | grep -v "^Split Product$" && fail "working files left in Applications"
  # Nothing cleans the temporary folder but the copy itself.
  [ -z "$(ls -A "$ROOT/Users/$LOGIN/.cache/vornel/T")" ] ||
    fail "left in the temporary folder: $(ls -A "$ROOT/Users/$LOGIN/.cache/vornel/T" | tr "\n" " ")"
  echo "ok: the split product installed through the relocated copy; both installers ended with 0; nothing left behind"
'
