#!/bin/sh
# A setup with three install choices and two install options, run as a person would under Xvfb:
#   choices.sh INSTALLER MAKE-BUNDLE ARTIFACT-FOLDER
# Install, pick the second choice and the first option, Continue twice; the installed folder then
# holds the payload, the second choice's files and the option's files, and nothing else.
set -eu
INSTALLER=$(realpath "$1")
MAKE_BUNDLE=$(realpath "$2")
ARTIFACTS=$3
mkdir -p "$ARTIFACTS"
ARTIFACTS=$(realpath "$ARTIFACTS")

if [ "${INSIDE_X:-}" != 1 ]; then
  . "$(dirname "$0")/../../scripts/on-exit.sh"
  ROOT=$(mktemp -d)
  on_exit 'rm -rf "$ROOT"'
  LOGIN=$(id -un)
  mkdir -p "$ROOT/Applications" "$ROOT/Users/$LOGIN/Desktop"
  . "$(dirname "$0")/choice-setup.sh"
  BUNDLE=$(choice_bundle "$MAKE_BUNDLE" "$INSTALLER" "$ROOT/work" "$ROOT/Users/$LOGIN/Desktop")
  export VORNEL_HOST_ROOT="$ROOT" EXE="$BUNDLE/Contents/MacOS/$(basename "$INSTALLER")" INSIDE_X=1
  "$(dirname "$0")/x-server.sh" "$0" "$@"
  INSTALLED="$ROOT/Applications/Choice Product"
  FOUND=$(choice_installed "$INSTALLED")
  if [ "$FOUND" != "$CHOICE_PICKED" ]; then
    echo "FAIL: installed '$FOUND', expected '$CHOICE_PICKED'" >&2
    exit 1
  fi
  [ -z "$(ls "$ROOT/Applications" | grep -v '^Choice Product$' || true)" ] || { echo "FAIL: left beside it: $(ls "$ROOT/Applications")" >&2; exit 1; }
  echo "ok: the second choice and the first option are installed"
  exit 0
fi

# Inside the X server.
fail() { echo "FAIL: $*" >&2; kill "$PID" 2>/dev/null || true; exit 1; }
. "$(dirname "$0")/windows.sh"
. "$(dirname "$0")/choice-setup.sh"

"$EXE" &
PID=$!
pick_second_and_first choices
for _ in $(seq 1 300); do
  kill -0 "$PID" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$PID" 2>/dev/null && { import -window root "$ARTIFACTS/choices-stuck.png"; fail "the installer did not end"; }
STATUS=0
wait "$PID" || STATUS=$?
[ "$STATUS" -eq 0 ] || fail "exit status $STATUS"
