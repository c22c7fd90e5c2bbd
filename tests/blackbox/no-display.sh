#!/bin/sh
# The real installer on the sample bundle with no display to show its window on, the toolkit left to
# pick its platform (QT_QPA_PLATFORM unset): DISPLAY not set, or naming a display no server listens on.
# Each run must end with status 1 and say on its standard error that it needs a graphical display and
# that DISPLAY is to be set, instead of the toolkit's abort.
#   no-display.sh INSTALLER MAKE-BUNDLE
set -eu
INSTALLER=$(realpath "$1")
MAKE_BUNDLE=$(realpath "$2")
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/../../scripts/on-exit.sh"
ROOT=$(mktemp -d)
on_exit 'rm -rf "$ROOT"'
LOGIN=$(id -un)
mkdir -p "$ROOT/Applications" "$ROOT/Users/$LOGIN/Desktop"
BUNDLE=$("$HERE/../../tools/sample-bundle.sh" "$MAKE_BUNDLE" "$INSTALLER" "$ROOT/Users/$LOGIN/Desktop" | tail -1)
EXE="$BUNDLE/Contents/MacOS/$(basename "$INSTALLER")"
fail() { echo "FAIL: $*" >&2; exit 1; }

# A display number that no X server of this machine listens on, by socket file or abstract name.
NUMBER=987
while [ -e "/tmp/.X11-unix/X$NUMBER" ] || grep -q "X11-unix/X$NUMBER\$" /proc/net/unix; do
  NUMBER=$((NUMBER + 1))
done

# run WHAT ENV-ARGUMENT...: the installer, with the display `env` gives it.
run() {
  WHAT=$1
  shift
  STATUS=0
  env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY "$@" VORNEL_HOST_ROOT="$ROOT" \
    timeout 60 "$EXE" >"$ROOT/out" 2>"$ROOT/err" || STATUS=$?
  [ "$STATUS" -eq 1 ] || fail "$WHAT: ended with $STATUS, not 1: $(cat "$ROOT/err")"
  grep -q "needs a graphical display.*set DISPLAY" "$ROOT/err" ||
    fail "$WHAT: standard error does not say so: $(cat "$ROOT/err")"
  [ ! -s "$ROOT/out" ] || fail "$WHAT: wrote to standard output: $(cat "$ROOT/out")"
  echo "ok: $WHAT: $(tail -1 "$ROOT/err")"
}

run "DISPLAY not set" -u DISPLAY
run "no server at :$NUMBER" DISPLAY=":$NUMBER"
[ -z "$(ls -A "$ROOT/Applications")" ] || fail "something was installed"
