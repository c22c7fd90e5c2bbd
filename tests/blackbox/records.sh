#!/bin/sh
# The sample product installed over an installation of it by the real installer under Xvfb, the first
# run killed (SIGKILL, through strace) once it set the installation aside. In an Applications folder open
# to every user (0777), a second user (nobody) may then rename what the installer left; the user's next
# run must keep the installation whole:
#   records.sh INSTALLER MAKE-BUNDLE ARTIFACT-FOLDER SCENARIO
# Scenarios:
#   kill-after-set-aside  killed right after the rename that sets the installation aside (strace holds it
#                         on its way out of that very call); no one renames anything, and the next run
#                         fails ("Data2" cut in half): it puts the installation back, sets it aside again,
#                         shows "Installation Failed" and puts it back; the Applications folder holds the
#                         installation as it was;
#   renamed-to-removal    killed as it starts to copy its payload; nobody renames the hidden installation
#                         to ".Sample Product.removing": the next run installs the product and leaves that
#                         folder whole, hidden where it was put;
#   renamed-to-staging    the same with ".Sample Product.zip.unpacking-7", a name of the zip handler's.
# Each run ends with 0; the messages are kept as screenshots.
set -eu
INSTALLER=$(realpath "$1")
MAKE_BUNDLE=$(realpath "$2")
ARTIFACTS=$3
SCENARIO=$4
HERE=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$ARTIFACTS"
ARTIFACTS=$(realpath "$ARTIFACTS")
NAME="records-$SCENARIO"

case "${STAGE:-setup}" in
setup)
  case "$SCENARIO" in
    kill-after-set-aside) RENAMED= ;;
    renamed-to-removal) RENAMED=".Sample Product.removing" ;;
    renamed-to-staging) RENAMED=".Sample Product.zip.unpacking-7" ;;
    *) echo "FAIL: unknown scenario $SCENARIO" >&2; exit 1 ;;
  esac
  ROOT=$(mktemp -d)
  trap 'rm -rf "$ROOT"' EXIT
  chmod 755 "$ROOT"
  LOGIN=$(id -un)
  APPS="$ROOT/Applications"
  mkdir -p "$APPS" "$ROOT/Users/$LOGIN/Desktop"
  chmod 777 "$APPS"
  BUNDLE=$("$HERE/../../tools/sample-bundle.sh" "$MAKE_BUNDLE" "$INSTALLER" "$ROOT/Users/$LOGIN/Desktop" | tail -1)
  if [ -z "$RENAMED" ]; then
    DATA2="$BUNDLE/Contents/Resources/Data2"
    truncate -s $(($(stat -c %s "$DATA2") / 2)) "$DATA2"
  fi
  OLD="$APPS/Sample Product"
  mkdir -p "$OLD/Documents"
  printf 'Sample Product 1.0\n' >"$OLD/README.txt"
  printf 'my notes\n' >"$OLD/Documents/Notes.txt"
  BEFORE=$(cd "$OLD" && find . -exec stat -c '%n %a %s' {} + | sort && find . -type f -exec sha256sum {} + | sort)
  VORNEL_HOST_ROOT="$ROOT" EXE="$BUNDLE/Contents/MacOS/$(basename "$INSTALLER")" RENAMED="$RENAMED" STAGE=inside \
    xvfb-run -a -s "-screen 0 800x600x24" "$0" "$@"
  fail() { echo "FAIL: $*" >&2; exit 1; }
  same() { [ "$(cd "$1" && find . -exec stat -c '%n %a %s' {} + | sort && find . -type f -exec sha256sum {} + | sort)" = "$BEFORE" ]; }
  NAMES=$(ls -A "$APPS" | tr '\n' '|')
  if [ -z "$RENAMED" ]; then
    [ "$NAMES" = "Sample Product|" ] || fail "the Applications folder holds: $NAMES"
    same "$OLD" || fail "the installation is not as it was"
  else
    [ "$NAMES" = "$RENAMED|Sample Product|" ] || fail "the Applications folder holds: $NAMES"
    same "$APPS/$RENAMED" || fail "the renamed installation is not whole"
    [ "$(cat "$OLD/README.txt")" = "Sample Product 2.0" ] || fail "the new product is not in place"
  fi
  echo "ok: $SCENARIO: the user's installation is whole; screenshots $ARTIFACTS/$NAME*.png"
  ;;
inside)
  APPS="$VORNEL_HOST_ROOT/Applications"
  PID=
  fail() {
    echo "FAIL: $*" >&2
    import -window root "$ARTIFACTS/$NAME-stuck.png" || true
    [ -z "$PID" ] || kill -9 "$PID" 2>/dev/null || true
    exit 1
  }
  . "$HERE/windows.sh"
  # through_options RUN [PID]: from the installer's window through the selection, which hands over to
  # the payload step; prints the window's id.
  through_options() {
    WID=$(shown "Sample Product Installer" "$NAME-$1" "${2:-}")
    to_the_payload "$WID" "$NAME-$1" "${2:-}"
    echo "$WID"
  }

  # The first run, traced, and killed at its first call of one kind: the rename that sets the
  # installation aside, in which strace holds it once the rename is done; or, where another user renames
  # what it set aside, the copy of the payload, which begins only once the installation is aside and
  # recorded there.
  if [ -z "$RENAMED" ]; then
    strace -qq -o /dev/null -e trace=renameat2 -e inject=renameat2:delay_exit=200000000:when=1 "$EXE" &
  else
    strace -qq -o /dev/null -e trace=copy_file_range -e inject=copy_file_range:signal=SIGKILL:when=1 "$EXE" &
  fi
  TRACER=$!
  until PID=$(pgrep -P "$TRACER") && [ -n "$PID" ]; do sleep 0.05; done
  through_options first >/dev/null
  echo "waiting for the installation to be set aside" >&2
  until [ -e "$APPS/.Sample Product.previous" ]; do
    kill -0 "$PID" 2>/dev/null || fail "the first run ended before it set the installation aside"
    sleep 0.05
  done
  # Killed in strace's hold, it runs none of its code again; it ends once strace, which would sit out
  # its delay, is gone too.
  [ -n "$RENAMED" ] || kill -9 "$PID" "$TRACER"
  wait "$TRACER" || true
  while STATE=$(ps -o stat= -p "$PID") && [ "${STATE#Z}" = "$STATE" ]; do sleep 0.05; done
  PID=
  echo "killed with: $(ls -A "$APPS" | tr '\n' '|')" >&2
  [ ! -e "$APPS/Sample Product" ] || fail "the first run was not killed with the installation set aside"

  if [ -n "$RENAMED" ]; then
    setpriv --reuid=nobody --regid=nogroup --clear-groups mv "$APPS/.Sample Product.previous" "$APPS/$RENAMED"
  fi

  "$EXE" &
  PID=$!
  WID=$(through_options second "$PID")
  if [ -z "$RENAMED" ]; then
    # The installation is back under its name and goes aside again; then the payload fails.
    MESSAGE=
    echo "waiting for the second run's message" >&2
    until MESSAGE=$(other_window "$PID" "$WID") && [ -n "$MESSAGE" ]; do
      kill -0 "$PID" 2>/dev/null || fail "the second run ended without a message"
      sleep 0.1
    done
    sleep 0.5
    import -window root "$ARTIFACTS/$NAME-second-message.png"
    xdotool windowfocus --sync "$MESSAGE" key --clearmodifiers Return   # OK
  fi
  echo "waiting for the second run to end" >&2
  STATUS=0
  wait "$PID" || STATUS=$?
  PID=
  [ "$STATUS" -eq 0 ] || fail "the second run ended with $STATUS"
  ;;
esac
