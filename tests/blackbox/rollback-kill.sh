#!/bin/sh
# A reinstall over an installation, by the real installer under Xvfb, quit with Ctrl+Q while the
# product unpacks and killed (SIGKILL) while its rollback removes the unpacked product; then a
# second run that a person cancels at the replacement question. The old installation must be whole
# under its name, with nothing of the new product and nothing of the killed run beside it.
#   rollback-kill.sh INSTALLER MAKE-BUNDLE ARTIFACT-FOLDER
set -eu
INSTALLER=$(realpath "$1")
MAKE_BUNDLE=$(realpath "$2")
ARTIFACTS=$3
HERE=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$ARTIFACTS"
ARTIFACTS=$(realpath "$ARTIFACTS")
# Enough small files that removing the product takes a while.
PAGES=30000

case "${STAGE:-setup}" in
setup)
  . "$HERE/../../scripts/on-exit.sh"
  ROOT=$(mktemp -d)
  on_exit 'rm -rf "$ROOT"'
  LOGIN=$(id -un)
  mkdir -p "$ROOT/Applications" "$ROOT/Users/$LOGIN/Desktop"
  BUNDLE=$(SAMPLE_FILLER_FILES=$PAGES "$HERE/../../tools/sample-bundle.sh" "$MAKE_BUNDLE" "$INSTALLER" \
    "$ROOT/Users/$LOGIN/Desktop" "data.7 = 1" | tail -1)
  OLD="$ROOT/Applications/Sample Product"
  mkdir -p "$OLD/Documents"
  printf 'Sample Product 1.0\n' >"$OLD/README.txt"
  printf 'my notes\n' >"$OLD/Documents/Notes.txt"
  FILES_BEFORE=$(cd "$OLD" && find . -type f -exec sha256sum {} + | sort)
  STATUS=0
  VORNEL_HOST_ROOT="$ROOT" EXE="$BUNDLE/Contents/MacOS/$(basename "$INSTALLER")" STAGE=inside \
    "$HERE/x-server.sh" "$0" "$@" || STATUS=$?
  [ "$STATUS" -eq 0 ] || exit "$STATUS"
  fail() { echo "FAIL: $*" >&2; exit 1; }
  [ "$(ls -A "$ROOT/Applications")" = "Sample Product" ] ||
    fail "beside the installation: $(ls -A "$ROOT/Applications" | tr '\n' ' ')"
  # Whole: every file it had, as it was. The second run merged its install choice into it, as a run
  # whose question is declined does; nothing of the product's payload is there.
  for FILE in README.txt Documents/Notes.txt; do
    LINE=$(echo "$FILES_BEFORE" | grep -F "  ./$FILE")
    [ "$(cd "$OLD" && sha256sum "./$FILE")" = "$LINE" ] || fail "$FILE is not as it was"
  done
  [ ! -e "$OLD/Documents/Pages" ] && [ ! -e "$OLD/Sample Product.app" ] || fail "a part of the new product is there"
  echo "ok: the old installation is whole under its name; screenshots $ARTIFACTS/rollback-kill*.png"
  ;;
inside)
  APPS="$VORNEL_HOST_ROOT/Applications"
  fail() { echo "FAIL: $*" >&2; import -window root "$ARTIFACTS/rollback-kill-stuck.png" || true; kill -9 "$PID" 2>/dev/null || true; exit 1; }
  . "$HERE/windows.sh"
  # run NAME: starts the installer and takes it to the replacement question (QUESTION).
  run() {
    "$EXE" &
    PID=$!
    WID=$(shown "Sample Product Installer" "rollback-kill-$1")
    to_the_payload "$WID" "rollback-kill-$1"
    QUESTION=$(shown "Confirmation" "rollback-kill-$1-question")
  }

  run first
  xdotool windowfocus --sync "$QUESTION"
  xdotool key --clearmodifiers Return   # OK: the installation goes aside
  # Quit while the product unpacks: once it stands complete, the rollback takes it away again.
  until [ -e "$APPS/.Sample Product.previous" ]; do sleep 0.05; done
  xdotool windowfocus --sync "$WID"
  xdotool key --clearmodifiers ctrl+q
  echo "waiting for the rollback to remove the product" >&2
  PLACED="$APPS/Sample Product/Documents/Pages"
  while :; do
    kill -0 "$PID" 2>/dev/null || fail "the installer ended before its rollback was caught"
    # The product under its removal name and the old installation back: the removal is under way.
    [ -e "$APPS/.Sample Product.removing" ] && [ -e "$APPS/Sample Product/README.txt" ] && break
    [ -d "$PLACED" ] && [ "$(ls "$PLACED" | wc -l)" -lt "$PAGES" ] && break
    sleep 0.01
  done
  kill -9 "$PID"
  wait "$PID" || true
  import -window root "$ARTIFACTS/rollback-kill-killed.png"
  echo "killed with: $(ls -A "$APPS" | tr '\n' ' ')" >&2

  run second
  xdotool mousemove --window "$QUESTION" 300 125 click 1   # the middle of Cancel
  echo "waiting for the second run to end" >&2
  STATUS=0
  wait "$PID" || STATUS=$?
  [ "$STATUS" -eq 0 ] || fail "the second run ended with $STATUS"
  ;;
esac
