#!/bin/sh
# Two installers of the sample product on one target at once, real binaries under Xvfb. The first
# replaces an installation of the product and is held still (SIGSTOP) once its payload is on its
# way; a second installer then runs to its payload step, where it is refused with exactly one message
# (a message it shows is kept as a screenshot and answered with OK). Both must end with 0.
#   two-runs.sh INSTALLER MAKE-BUNDLE ARTIFACT-FOLDER SCENARIO
# Scenarios:
#   second-damaged  the second's "Data2" is cut in half; it ends, having changed nothing, and the first,
#                   let go on (SIGCONT), leaves its product, and nothing else, in the Applications folder;
#   first-quit      while the refused second still shows its message, the person quits the first with
#                   Ctrl+Q as it goes on with its payload; the installation that stood there before is
#                   back, whole, and nothing else is in the Applications folder;
#   locks-moved     while the first is held, its ".cache/vornel" is given to another user, nobody, open
#                   to all (0777), and that user moves the "locks" folder away; the second, whole, must
#                   change nothing and make no new lock folder there; the user takes the folder back
#                   (the first's records are kept there too) and the first ends as in second-damaged.
set -eu
INSTALLER=$(realpath "$1")
MAKE_BUNDLE=$(realpath "$2")
ARTIFACTS=$3
SCENARIO=$4
HERE=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$ARTIFACTS"
ARTIFACTS=$(realpath "$ARTIFACTS")
NAME="two-runs-$SCENARIO"

case "${STAGE:-setup}" in
setup)
  . "$HERE/../../scripts/on-exit.sh"
  ROOT=$(mktemp -d)
  on_exit 'rm -rf "$ROOT"'
  # Levels the other user may pass, as a 0755 home folder lets them.
  chmod 755 "$ROOT"
  LOGIN=$(id -un)
  DESKTOP="$ROOT/Users/$LOGIN/Desktop"
  mkdir -p "$ROOT/Applications" "$DESKTOP/first" "$DESKTOP/second" "$ROOT/Users/$LOGIN/.cache"
  # The products differ in the size of their filler: 12 MiB makes the first's unpacking wait last.
  FIRST=$(SAMPLE_FILLER_MIB=12 "$HERE/../../tools/sample-bundle.sh" "$MAKE_BUNDLE" "$INSTALLER" "$DESKTOP/first" |
    tail -1)
  SECOND=$(SAMPLE_FILLER_MIB=3 "$HERE/../../tools/sample-bundle.sh" "$MAKE_BUNDLE" "$INSTALLER" "$DESKTOP/second" |
    tail -1)
  case "$SCENARIO" in
    second-damaged)
      DATA2="$SECOND/Contents/Resources/Data2"
      truncate -s $(($(stat -c %s "$DATA2") / 2)) "$DATA2" ;;
    first-quit | locks-moved) ;;
    *) echo "FAIL: unknown scenario $SCENARIO" >&2; exit 1 ;;
  esac
  PRODUCT="$ROOT/Applications/Sample Product"
  mkdir -p "$PRODUCT/Documents"
  printf 'Sample Product 1.0\n' >"$PRODUCT/README.txt"
  printf 'my notes\n' >"$PRODUCT/Documents/Notes.txt"
  chmod 0750 "$PRODUCT/Documents"
  # Every item of the installation with its kind, mode and content.
  listing() { (cd "$1" && find . -printf '%y %m %p\n' | sort && find . -type f -exec sha256sum {} + | sort); }
  BEFORE=$(listing "$PRODUCT")
  EXECUTABLE=$(basename "$INSTALLER")
  VORNEL_HOST_ROOT="$ROOT" FIRST_EXE="$FIRST/Contents/MacOS/$EXECUTABLE" \
    SECOND_EXE="$SECOND/Contents/MacOS/$EXECUTABLE" STAGE=inside \
    "$HERE/x-server.sh" "$0" "$@"
  fail() { echo "FAIL: $*" >&2; exit 1; }
  [ "$(ls -A "$ROOT/Applications")" = "Sample Product" ] ||
    fail "the Applications folder holds: $(ls -A "$ROOT/Applications" | tr '\n' '|')"
  case "$SCENARIO" in
    second-damaged | locks-moved)
      [ "$(cat "$PRODUCT/README.txt")" = "Sample Product 2.0" ] || fail "the new product is not in place"
      [ "$(stat -c %s "$PRODUCT/Documents/filler")" -eq $((12 * 1048576)) ] || fail "the product is not the first run's"
      [ "$(cat "$PRODUCT/Documents/Tools.txt")" = "Standard tools" ] || fail "the first run's choice is not in place"
      [ ! -e "$PRODUCT/Documents/Notes.txt" ] || fail "the old installation's files are mixed in"
      DONE="the second installer changed nothing, the first installed its product" ;;
    first-quit)
      [ "$(listing "$PRODUCT")" = "$BEFORE" ] ||
        fail "the installation is not as it was: $(listing "$PRODUCT" | tr '\n' '|')"
      DONE="the first installer, quit, left the installation as it was; the second changed nothing" ;;
  esac
  echo "ok: $SCENARIO: $DONE; screenshots $ARTIFACTS/$NAME*.png"
  ;;
inside)
  FIRST_PID=
  SECOND_PID=
  fail() {
    echo "FAIL: $*" >&2
    import -window root "$ARTIFACTS/$NAME-stuck.png" || true
    [ -z "$FIRST_PID" ] || kill -CONT "$FIRST_PID" 2>/dev/null || true
    kill $FIRST_PID $SECOND_PID 2>/dev/null || true
    exit 1
  }
  . "$HERE/windows.sh"
  # through_options PID SHOT: Install, the notes, the agreement, the first choice and no option, as
  # a person takes them; prints the installer window's id.
  through_options() {
    MAIN=$(shown "Sample Product Installer" "$2" "$1")
    to_the_payload "$MAIN" "$2" "$1"
    echo "$MAIN"
  }
  # ended_with_0 PID WHICH: reaps that installer, which must have ended with 0.
  ended_with_0() {
    STATUS=0
    wait "$1" || STATUS=$?
    [ "$STATUS" -eq 0 ] || fail "the $2 installer ended with $STATUS"
  }
  ARCHIVE="$VORNEL_HOST_ROOT/Applications/Sample Product.zip"

  "$FIRST_EXE" &
  FIRST_PID=$!
  FIRST_WINDOW=$(through_options "$FIRST_PID" "$NAME-first")
  # Held once its working archive is being written: the old installation is set aside by then, and
  # the unpacking and its wait are still to come.
  echo "waiting for the first run's working archive" >&2
  until [ -e "$ARCHIVE" ]; do sleep 0.02; done
  kill -STOP "$FIRST_PID"
  import -window root "$ARTIFACTS/$NAME-first-held.png"
  VORNEL="$VORNEL_HOST_ROOT/Users/$(id -un)/.cache/vornel"
  if [ "$SCENARIO" = locks-moved ]; then
    chown nobody:nogroup "$VORNEL"
    chmod 777 "$VORNEL"
    setpriv --reuid=nobody --regid=nogroup --clear-groups mv "$VORNEL/locks" "$VORNEL/locks-moved" ||
      fail "the other user could not move the lock folder"
  fi
  HELD=$(ls -lAi --time-style=+%s "$VORNEL_HOST_ROOT/Applications")

  "$SECOND_EXE" &
  SECOND_PID=$!
  SECOND_WINDOW=$(through_options "$SECOND_PID" "$NAME-second")
  # answer ID: keeps a screenshot of the second's message ID and answers it with OK.
  SHOTS=0
  answer() {
    SHOTS=$((SHOTS + 1))
    sleep 0.5
    import -window root "$ARTIFACTS/$NAME-second-message-$SHOTS.png"
    xdotool windowfocus --sync "$1" key --clearmodifiers Return   # OK
    # Counted once: gone before the next look.
    while others "$SECOND_PID" "$SECOND_WINDOW" | grep -qx "$1"; do sleep 0.1; done
  }
  # second_to_its_end: answers each message of the second's until it ends, which must be with 0 after
  # exactly one message.
  second_to_its_end() {
    echo "waiting for the second installer to end" >&2
    while kill -0 "$SECOND_PID" 2>/dev/null; do
      for ID in $(others "$SECOND_PID" "$SECOND_WINDOW"); do answer "$ID"; done
      sleep 0.1
    done
    ended_with_0 "$SECOND_PID" second
    SECOND_PID=
    [ "$SHOTS" -eq 1 ] || fail "the second installer showed $SHOTS messages, not one"
  }
  # first_to_its_end: the first goes on as if alone: any window besides its own is a message that its
  # run failed. It must end with 0.
  first_to_its_end() {
    echo "waiting for the first installer to end" >&2
    while kill -0 "$FIRST_PID" 2>/dev/null; do
      [ -z "$(others "$FIRST_PID" "$FIRST_WINDOW")" ] || fail "the first installer showed a message (see $NAME-stuck.png)"
      sleep 0.1
    done
    ended_with_0 "$FIRST_PID" first
    FIRST_PID=
  }

  case "$SCENARIO" in
  second-damaged | locks-moved)
    second_to_its_end
    [ "$(ls -lAi --time-style=+%s "$VORNEL_HOST_ROOT/Applications")" = "$HELD" ] ||
      fail "the second installer changed the Applications folder: $(ls -lAi "$VORNEL_HOST_ROOT/Applications")"
    if [ "$SCENARIO" = locks-moved ]; then
      [ ! -e "$VORNEL/locks" ] || fail "the second installer made a lock folder the other user can move away"
      chown "$(id -u):$(id -g)" "$VORNEL"
      chmod 700 "$VORNEL"
    fi
    kill -CONT "$FIRST_PID"
    first_to_its_end
    ;;
  first-quit)
    # The second is refused before it works on the product; its message stays up, unanswered.
    echo "waiting for the second installer's message" >&2
    until MESSAGE=$(other_window "$SECOND_PID" "$SECOND_WINDOW") && [ -n "$MESSAGE" ]; do
      kill -0 "$SECOND_PID" 2>/dev/null || fail "the second installer ended without its message"
      sleep 0.1
    done
    sleep 0.5
    import -window root "$ARTIFACTS/$NAME-second-waits.png"
    # Typed while the first is held, Ctrl+Q is what it takes in as it goes on with its payload.
    xdotool windowfocus --sync "$FIRST_WINDOW" key --clearmodifiers ctrl+q
    kill -CONT "$FIRST_PID"
    first_to_its_end
    kill -0 "$SECOND_PID" 2>/dev/null || fail "the second installer did not wait at its message"
    second_to_its_end
    ;;
  esac
  import -window root "$ARTIFACTS/$NAME-end.png"
  ;;
esac
