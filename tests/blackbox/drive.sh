#!/bin/sh
# The part of a black-box run inside the X server (see blackbox.sh).
set -eu
fail() { echo "FAIL: $*" >&2; kill "$PID" 2>/dev/null || true; exit 1; }

"$EXE" &
PID=$!
WID=$(timeout 30 xdotool search --sync --onlyvisible --name '^Sample Product Installer$' | head -1) ||
  fail "the installer window did not appear"
sleep 0.5
import -window root "$ARTIFACTS/$SCENARIO.png"
# The installer brings itself to the front: its window comes up with the keyboard focus, unasked.
FOCUSED=
for _ in $(seq 1 50); do
  FOCUSED=$(xdotool getwindowfocus 2>/dev/null || true)
  [ "$FOCUSED" = "$WID" ] && break
  sleep 0.1
done
[ "$FOCUSED" = "$WID" ] || fail "the installer window did not come to the front (focus: ${FOCUSED:-none})"
case "$SCENARIO" in
  quit-button) xdotool mousemove --window "$WID" 244 208 click 1 ;;   # the middle of Quit
  ctrl-q) xdotool key --clearmodifiers ctrl+q ;;
  install-return) xdotool key --clearmodifiers Return ;;
  *) fail "unknown scenario $SCENARIO" ;;
esac
for _ in $(seq 1 100); do
  kill -0 "$PID" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$PID" 2>/dev/null && fail "the installer did not end after $SCENARIO"
STATUS=0
wait "$PID" || STATUS=$?
[ "$STATUS" -eq 0 ] || fail "exit status $STATUS"
echo "ok: $SCENARIO ended with 0; screenshot $ARTIFACTS/$SCENARIO.png"
