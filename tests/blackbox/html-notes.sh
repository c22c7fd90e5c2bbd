#!/bin/sh
# The sample's pre-installation notes as a page that names a picture and a FIFO by their absolute
# paths, run by the real installer under Xvfb as a person would:
#   html-notes.sh INSTALLER MAKE-BUNDLE WATCH-FIFO ARTIFACT-FOLDER
# The notes window comes up (kept as html-notes.png) and the installer answers: I Agree brings the
# licence agreement, whose Quit ends the run with 0 and nothing installed. No one may wait on the FIFO:
# WATCH-FIFO lets a waiting reader go, so that the run goes on, and fails it.
set -eu
INSTALLER=$(realpath "$1")
MAKE_BUNDLE=$(realpath "$2")
WATCH_FIFO=$(realpath "$3")
ARTIFACTS=$4
HERE=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$ARTIFACTS"
ARTIFACTS=$(realpath "$ARTIFACTS")

if [ "${INSIDE_X:-}" != 1 ]; then
  . "$HERE/../../scripts/on-exit.sh"
  ROOT=$(mktemp -d)
  on_exit 'rm -rf "$ROOT"'
  LOGIN=$(id -un)
  mkdir -p "$ROOT/Applications" "$ROOT/Users/$LOGIN/Desktop" "$ROOT/pages"
  # A 40 x 20 red picture, as a binary PPM.
  { printf 'P6\n40 20\n255\n'; for _ in $(seq 800); do printf '\377\000\000'; done; } >"$ROOT/pages/red.ppm"
  FIFO="$ROOT/pages/pipe.png"
  mkfifo "$FIFO"
  NOTES="<HTML><p>Read me before installing.</p><p><img src=\"$ROOT/pages/red.ppm\"> <img src=\"$FIFO\"></p></HTML>"
  BUNDLE=$("$HERE/../../tools/sample-bundle.sh" "$MAKE_BUNDLE" "$INSTALLER" "$ROOT/Users/$LOGIN/Desktop" \
    "html.27 = $NOTES" | tail -1)
  VORNEL_HOST_ROOT="$ROOT" EXE="$BUNDLE/Contents/MacOS/$(basename "$INSTALLER")" FIFO="$FIFO" INSIDE_X=1 \
    "$HERE/x-server.sh" "$0" "$@"
  [ -z "$(ls -A "$ROOT/Applications")" ] || { echo "FAIL: something was installed: $(ls -A "$ROOT/Applications")" >&2; exit 1; }
  # The picture is drawn: the notes window's screenshot holds its 40 x 20 red pixels.
  RED=$(convert "$ARTIFACTS/html-notes.png" -format %c histogram:info:- | awk '/#FF0000/ { print $1 + 0 }')
  [ "${RED:-0}" -ge 800 ] || { echo "FAIL: the notes' picture was not drawn (${RED:-0} red pixels)" >&2; exit 1; }
  echo "ok: the notes window came up with its picture, no one waited on the FIFO, the installer answered; screenshots $ARTIFACTS/html-notes*.png"
  exit 0
fi

# Inside the X server.
fail() {
  echo "FAIL: $*" >&2
  import -window root "$ARTIFACTS/html-notes-stuck.png" || true
  kill "$PID" "$WATCH" 2>/dev/null || true
  exit 1
}
. "$HERE/windows.sh"

"$WATCH_FIFO" "$FIFO" &
WATCH=$!
"$EXE" &
PID=$!
shown_focused "Sample Product Installer" html-notes-installer >/dev/null
xdotool key --clearmodifiers Return   # Install
shown_focused "Pre-Installation Notes" html-notes >/dev/null
xdotool key --clearmodifiers Return   # I Agree
AGREEMENT=$(shown_focused "License Agreement" html-notes-agreement)
xdotool mousemove --window "$AGREEMENT" 538 380 click 1   # the middle of Quit
echo "waiting for the installer to end" >&2
STATUS=0
wait "$PID" || STATUS=$?
[ "$STATUS" -eq 0 ] || fail "exit status $STATUS"
kill -TERM "$WATCH"
wait "$WATCH" || fail "the installer waited on the FIFO that the notes name"
