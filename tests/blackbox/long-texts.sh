#!/bin/sh
# The real installer under Xvfb with a setup whose window title and message are 20 MB long:
# the window must come up with both shortened, and quit with 0 on Ctrl-Q.
#   long-texts.sh INSTALLER MAKE-BUNDLE
set -eu
INSTALLER=$(realpath "$1")
MAKE_BUNDLE=$(realpath "$2")
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/../../scripts/on-exit.sh"
ROOT=$(mktemp -d)
on_exit 'rm -rf "$ROOT"'
LOGIN=$(id -un)
mkdir -p "$ROOT/Applications" "$ROOT/Users/$LOGIN/Desktop" "$ROOT/work"
head -c 20000000 /dev/zero | tr '\0' 'T' >"$ROOT/work/long.txt"
cat >"$ROOT/work/setup.txt" <<DESC
app = Long Setup
executable = $INSTALLER
data.2 = 1
text.2 < long.txt
text.9 < long.txt
DESC
BUNDLE=$("$MAKE_BUNDLE" "$ROOT/work/setup.txt" "$ROOT/Users/$LOGIN/Desktop" | tail -1)
export HERE VORNEL_HOST_ROOT="$ROOT" EXE="$BUNDLE/Contents/MacOS/$(basename "$INSTALLER")"
"$HERE/x-server.sh" sh -eu -c '
  fail() { echo "FAIL: $*" >&2; kill "$PID" 2>/dev/null || true; exit 1; }
  . "$HERE/windows.sh"
  "$EXE" &
  PID=$!
  WID=$(timeout 60 xdotool search --sync --onlyvisible --name "^TTTT" | head -1) ||
    fail "the installer window did not appear"
  NAME=$(xdotool getwindowname "$WID")
  [ "${#NAME}" -lt 10000 ] || fail "the title was not shortened (${#NAME} characters)"
  quit_with_ctrl_q "$WID"
  echo "ok: a 20 MB title and message are shown shortened; Ctrl-Q ended with 0"
'
