#!/bin/sh
# The sample product installed over an installation of it by the real installer under Xvfb, the first
# run killed (SIGKILL, through strace) once it set the installation aside, or held by strace as it puts
# it back. In an Applications folder open to every user (0777), a second user (nobody) may then rename
# what the installer left; the user's next run must keep the installation whole:
#   records.sh INSTALLER MAKE-BUNDLE EXCHANGER ARTIFACT-FOLDER SCENARIO
# Scenarios:
#   kill-after-set-aside  killed right after the rename that sets the installation aside (strace holds it
#                         on its way out of that very call); no one renames anything, and the next run
#                         fails ("Data2" cut in half): it puts the installation back, sets it aside again,
#                         shows "Installation Failed" and puts it back; the Applications folder holds the
#                         installation as it was;
#   renamed-to-removal    killed as it starts to copy its payload; nobody renames the hidden installation
#                         to ".Sample Product.removing": the next run installs the product and leaves that
#                         folder whole, hidden where it was put;
#   renamed-to-staging    the same with ".Sample Product.zip.unpacking-7", a name of the zip handler's;
#   put-back-exchanged    the first run fails ("Data2" cut in half), and strace holds the rename that puts
#                         the installation back at its entry; nobody exchanges ".Sample Product.previous"
#                         once with a folder of theirs, strace lets go, and once the run has ended nobody
#                         exchanges back: their folder went back to the name it left, and the record of the
#                         installation stayed, so that the next (failing) run puts it back as it was; a good
#                         run then replaces it. Their folder stays theirs throughout.
# Each run that strace does not kill ends with 0; the messages are kept as screenshots.
set -eu
INSTALLER=$(realpath "$1")
MAKE_BUNDLE=$(realpath "$2")
EXCHANGER=$(realpath "$3")
ARTIFACTS=$4
SCENARIO=$5
HERE=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$ARTIFACTS"
ARTIFACTS=$(realpath "$ARTIFACTS")
NAME="records-$SCENARIO"
# tree FOLDER: what is in the folder, with modes, sizes and contents.
tree() { (cd "$1" && find . -exec stat -c '%n %a %s' {} + | sort && find . -type f -exec sha256sum {} + | sort); }

case "${STAGE:-setup}" in
setup)
  case "$SCENARIO" in
    kill-after-set-aside | put-back-exchanged) RENAMED= ;;
    renamed-to-removal) RENAMED=".Sample Product.removing" ;;
    renamed-to-staging) RENAMED=".Sample Product.zip.unpacking-7" ;;
    *) echo "FAIL: unknown scenario $SCENARIO" >&2; exit 1 ;;
  esac
  . "$HERE/../../scripts/on-exit.sh"
  ROOT=$(mktemp -d)
  on_exit 'rm -rf "$ROOT"'
  chmod 755 "$ROOT"
  # The other user runs a copy in this folder: they may not be able to enter the build folder.
  cp "$EXCHANGER" "$ROOT/exchanger"
  LOGIN=$(id -un)
  APPS="$ROOT/Applications"
  mkdir -p "$APPS" "$ROOT/Users/$LOGIN/Desktop"
  chmod 777 "$APPS"
  BUNDLE=$("$HERE/../../tools/sample-bundle.sh" "$MAKE_BUNDLE" "$INSTALLER" "$ROOT/Users/$LOGIN/Desktop" | tail -1)
  DATA2="$BUNDLE/Contents/Resources/Data2"
  cp "$DATA2" "$ROOT/Data2.whole"
  if [ -z "$RENAMED" ]; then
    truncate -s $(($(stat -c %s "$DATA2") / 2)) "$DATA2"
  fi
  OLD="$APPS/Sample Product"
  mkdir -p "$OLD/Documents"
  printf 'Sample Product 1.0\n' >"$OLD/README.txt"
  printf 'my notes\n' >"$OLD/Documents/Notes.txt"
  BEFORE=$(tree "$OLD")
  if [ "$SCENARIO" = put-back-exchanged ]; then
    setpriv --reuid=nobody --regid=nogroup --clear-groups sh -c 'mkdir "$1" && printf "theirs\n" >"$1/mine"' - \
      "$APPS/Theirs"
  fi
  VORNEL_HOST_ROOT="$ROOT" EXE="$BUNDLE/Contents/MacOS/$(basename "$INSTALLER")" RENAMED="$RENAMED" \
    DATA2="$DATA2" WHOLE="$ROOT/Data2.whole" BEFORE="$BEFORE" STAGE=inside \
    "$HERE/x-server.sh" "$0" "$@"
  fail() { echo "FAIL: $*" >&2; exit 1; }
  NAMES=$(ls -A "$APPS" | tr '\n' '|')
  if [ "$SCENARIO" = put-back-exchanged ]; then
    [ "$NAMES" = "Sample Product|Theirs|" ] || fail "the Applications folder holds: $NAMES"
    [ "$(cat "$OLD/README.txt")" = "Sample Product 2.0" ] || fail "the new product is not in place"
    [ "$(cat "$APPS/Theirs/mine")" = theirs ] || fail "the other user's folder is not as it was"
  elif [ -z "$RENAMED" ]; then
    [ "$NAMES" = "Sample Product|" ] || fail "the Applications folder holds: $NAMES"
    [ "$(tree "$OLD")" = "$BEFORE" ] || fail "the installation is not as it was"
  else
    [ "$NAMES" = "$RENAMED|Sample Product|" ] || fail "the Applications folder holds: $NAMES"
    [ "$(tree "$APPS/$RENAMED")" = "$BEFORE" ] || fail "the renamed installation is not whole"
    [ "$(cat "$OLD/README.txt")" = "Sample Product 2.0" ] || fail "the new product is not in place"
  fi
  echo "ok: $SCENARIO: the user's installation is whole; screenshots $ARTIFACTS/$NAME*.png"
  ;;
inside)
  APPS="$VORNEL_HOST_ROOT/Applications"
  EXCHANGER="$VORNEL_HOST_ROOT/exchanger"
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
  # answer_failure RUN WID: waits for the message of the run ($PID) besides its window WID, keeps it as a
  # screenshot and answers it.
  answer_failure() {
    MESSAGE=$(message_of "$PID" "$2" "the $1 run") || exit 1
    sleep 0.5
    import -window root "$ARTIFACTS/$NAME-$1-message.png"
    xdotool windowfocus --sync "$MESSAGE" key --clearmodifiers Return   # OK
  }
  # ended_with_0 RUN: waits for the run ($PID, a child of this shell) to end, with 0.
  ended_with_0() {
    echo "waiting for the $1 run to end" >&2
    STATUS=0
    wait "$PID" || STATUS=$?
    PID=
    [ "$STATUS" -eq 0 ] || fail "the $1 run ended with $STATUS"
  }
  # gone: waits until the traced run ($PID), whose parent is not this shell, has ended.
  gone() {
    while running "$PID"; do sleep 0.05; done
    PID=
  }
  names() { ls -A "$APPS" | tr '\n' '|'; }
  as_nobody() { setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; }

  if [ "$SCENARIO" = put-back-exchanged ]; then
    case $(uname -m) in
      x86_64) RENAMEAT2=316 ;;
      aarch64) RENAMEAT2=276 ;;
      *) fail "no system call number of renameat2 known for $(uname -m)" ;;
    esac
    # name_at ADDRESS: the text at that address of the run ($PID).
    name_at() { dd if="/proc/$PID/mem" bs=1 skip=$(($1)) count=256 2>/dev/null | tr '\0' '\n' | head -1; }
    # held_rename: "FROM|TO" when the run's main thread is in a renameat2 of those names, else nothing.
    held_rename() {
      set -- $(cat "/proc/$PID/syscall" 2>/dev/null || true)
      [ "${1:-}" = "$RENAMEAT2" ] || return 0
      printf '%s|%s' "$(name_at "$3")" "$(name_at "$5")"
    }
    # The first run fails. strace, attached to it before it goes on (so that it lets go of it without
    # ending it), holds the second rename that names the set-aside name at its entry: the first sets the
    # installation aside, the second, after the message, puts it back.
    "$EXE" &
    PID=$!
    WID=$(shown "Sample Product Installer" "$NAME-first" "$PID")
    strace -qq -o /dev/null -p "$PID" -P ".Sample Product.previous" -e trace=renameat2 \
      -e inject=renameat2:delay_enter=200000000:when=2 &
    TRACER=$!
    echo "waiting for strace to attach" >&2
    until [ "$(awk '/^TracerPid:/ { print $2 }' "/proc/$PID/status")" = "$TRACER" ]; do sleep 0.05; done
    to_the_payload "$WID" "$NAME-first" "$PID"
    answer_failure first "$WID"
    echo "waiting for the put-back to be held" >&2
    until [ "$(held_rename)" = ".Sample Product.previous|Sample Product" ]; do
      kill -0 "$PID" 2>/dev/null || fail "the first run ended without putting the installation back"
      sleep 0.05
    done
    as_nobody "$EXCHANGER" --once "$APPS" ".Sample Product.previous" Theirs
    # strace, ended, lets go of the run, whose rename then goes on.
    kill "$TRACER"
    wait "$TRACER" || true
    ended_with_0 first
    echo "the first run left: $(names)" >&2
    [ "$(names)" = ".Sample Product.previous|Theirs|" ] || fail "the put-back left: $(names)"
    [ "$(cat "$APPS/.Sample Product.previous/mine")" = theirs ] ||
      fail "the other user's folder is not back under the name it left"
    as_nobody "$EXCHANGER" --once "$APPS" ".Sample Product.previous" Theirs

    "$EXE" &
    PID=$!
    WID=$(through_options second "$PID")
    answer_failure second "$WID"
    ended_with_0 second
    [ "$(names)" = "Sample Product|Theirs|" ] || fail "the second run left: $(names)"
    [ "$(tree "$APPS/Sample Product")" = "$BEFORE" ] || fail "the installation is not back as it was"

    cp "$WHOLE" "$DATA2"
    "$EXE" &
    PID=$!
    through_options third "$PID" >/dev/null
    ended_with_0 third
    exit 0
  fi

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
  PID=$(traced_program "$TRACER" "$EXE")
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
  gone
  echo "killed with: $(names)" >&2
  [ ! -e "$APPS/Sample Product" ] || fail "the first run was not killed with the installation set aside"

  if [ -n "$RENAMED" ]; then
    as_nobody mv "$APPS/.Sample Product.previous" "$APPS/$RENAMED"
  fi

  "$EXE" &
  PID=$!
  WID=$(through_options second "$PID")
  # The installation is back under its name and goes aside again; then the payload fails.
  [ -n "$RENAMED" ] || answer_failure second "$WID"
  ended_with_0 second
  ;;
esac
