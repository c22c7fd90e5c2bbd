#!/bin/sh
# A product with an install choice and a downloaded install option, both into the product's folder, so that
# each goes through a temporary folder beside it ("Acme_Choice", "Acme_Option"):
#   temporary-folders.sh INSTALLER MAKE-BUNDLE SERVE-FILE ARTIFACT-FOLDER [ROUND...]
# Rounds (link and folder when none is named): before the install another user, nobody, who may rename
# items in the Applications folder (mode 0777), puts under both names
#   link:          a link to a private folder of the installing user's;
#   folder:        a folder of the installing user's from the Applications folder, renamed;
# or a first run is killed (SIGKILL) while strace holds it on its way out of the mkdirat that makes one of
# them, before the installer marks it as in use and records it, which leaves it empty and bearing the
# sticky bit:
#   killed-choice: as it makes "Acme_Choice" (the option not picked);
#   killed-option: as it makes "Acme_Option" for the downloaded option.
# The real installer runs under Xvfb, a person picks the choice and the option. Each round must end with 0,
# download the option and leave the private folder as it was. A link or folder round must show exactly two
# messages (the choice's and the option's failure, kept as screenshots), leave the link or the user's
# folders as they were and install the payload alone; a killed round's next run must show none and install
# the payload, the choice and the option, with nothing left beside the product.
set -eu
INSTALLER=$(realpath "$1")
MAKE_BUNDLE=$(realpath "$2")
SERVE=$(realpath "$3")
ARTIFACTS=$4
shift 4
ROUNDS=${*:-link folder}
HERE=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$ARTIFACTS"
ARTIFACTS=$(realpath "$ARTIFACTS")

case "${STAGE:-outer}" in
outer)
  . "$HERE/../../scripts/on-exit.sh"
  ROOT=$(mktemp -d)
  SERVER=
  on_exit 'exec 3>&- 2>/dev/null || true; [ -z "$SERVER" ] || wait "$SERVER" || true; rm -rf "$ROOT"'
  chmod 755 "$ROOT"
  LOGIN=$(id -un)
  APPS="$ROOT/Applications"
  DESKTOP="$ROOT/Users/$LOGIN/Desktop"
  mkdir -p "$APPS" "$DESKTOP"
  chmod 777 "$APPS"
  # The user's own folder, which the other user can neither read nor change.
  PRIVATE="$ROOT/Users/$LOGIN/Documents/Private"
  mkdir -p "$PRIVATE/photos"
  printf 'dear diary\n' >"$PRIVATE/letter.txt"
  printf 'jpeg\n' >"$PRIVATE/photos/1.jpg"
  chmod -R go-rwx "$ROOT/Users/$LOGIN/Documents"
  PRIVATE_BEFORE=$(cd "$PRIVATE" && ls -lAR --time-style=+%s . | sha256sum)

  # The option's archive, served from 127.0.0.1 for as long as this script holds the server's input.
  WORK="$ROOT/work"
  mkdir -p "$WORK/product" "$WORK/standard" "$WORK/online/Online"
  printf 'payload\n' >"$WORK/product/app.txt"
  printf 'standard tools\n' >"$WORK/standard/tools.txt"
  head -c 16384 /dev/urandom >"$WORK/online/Online/extras.bin"
  (cd "$WORK/online" && bsdtar --format zip -cf "$WORK/online.zip" Online)
  mkfifo "$ROOT/hold"
  "$SERVE" "$WORK/online.zip" "$ROOT/url" <"$ROOT/hold" >"$ROOT/requested" &
  SERVER=$!
  exec 3>"$ROOT/hold"
  until [ -s "$ROOT/url" ]; do sleep 0.1; done
  cat >"$WORK/setup.txt" <<DESC
app = Acme Setup
executable = $INSTALLER
data.2 = 1
text.7 = Acme
text.9 = Acme Installer
payload = product
choice.1 = Standard,standard.zip,Acme,The usual tools
choice.1.folder = standard
option.1 = Online,$(cat "$ROOT/url"),Acme,Extras from the web
DESC
  BUNDLE=$("$MAKE_BUNDLE" "$WORK/setup.txt" "$DESKTOP" | tail -1)

  for ROUND in $ROUNDS; do
    rm -rf "$APPS"/* "$APPS"/.[!.]*
    HELD=
    case "$ROUND" in
      link)
        setpriv --reuid=nobody --regid=nogroup --clear-groups \
          sh -c 'ln -s "$1" "$2/Acme_Choice" && ln -s "$1" "$2/Acme_Option"' sh "$PRIVATE" "$APPS" ;;
      folder)
        mkdir -p "$APPS/Notes" "$APPS/Letters"
        printf 'my notes\n' >"$APPS/Notes/notes.txt"
        printf 'my letters\n' >"$APPS/Letters/letters.txt"
        setpriv --reuid=nobody --regid=nogroup --clear-groups \
          sh -c 'mv "$1/Notes" "$1/Acme_Choice" && mv "$1/Letters" "$1/Acme_Option"' sh "$APPS" ;;
      killed-choice) HELD=Acme_Choice ;;
      killed-option) HELD=Acme_Option ;;
      *) echo "FAIL: unknown round $ROUND" >&2; exit 1 ;;
    esac
    [ -n "$HELD" ] || BESIDE_BEFORE=$(cd "$APPS" && ls -lAR --time-style=+%s Acme_Choice Acme_Option | sha256sum)
    STATUS=0
    VORNEL_HOST_ROOT="$ROOT" EXE="$BUNDLE/Contents/MacOS/$(basename "$INSTALLER")" ROUND=$ROUND HELD=$HELD \
      STAGE=inside "$HERE/x-server.sh" "$0" "$INSTALLER" "$MAKE_BUNDLE" "$SERVE" "$ARTIFACTS" \
      >"$ROOT/messages" || STATUS=$?
    [ "$STATUS" -eq 0 ] || exit "$STATUS"
    fail() { echo "FAIL: round $ROUND: $*" >&2; exit 1; }
    [ "$(cd "$PRIVATE" && ls -lAR --time-style=+%s . | sha256sum)" = "$PRIVATE_BEFORE" ] ||
      fail "the user's private folder changed: $(ls -lAR "$PRIVATE")"
    FOUND=$(cd "$APPS/Acme" && find . -mindepth 1 | LC_ALL=C sort | tr '\n' ' ')
    if [ -n "$HELD" ]; then
      [ "$(cat "$ROOT/messages")" = 0 ] || fail "the next run showed $(cat "$ROOT/messages") messages"
      [ "$FOUND" = "./Online ./Online/extras.bin ./app.txt ./tools.txt " ] ||
        fail "the product holds '$FOUND', not the payload, the choice and the option"
      [ "$(ls -A "$APPS" | tr '\n' '|')" = "Acme|" ] || fail "left beside the product: $(ls -lA "$APPS")"
      echo "round $ROUND: the next run installs the choice and the option; nothing is left beside the product"
      continue
    fi
    [ "$(cat "$ROOT/messages")" = 2 ] || fail "$(cat "$ROOT/messages") messages, not the choice's and the option's"
    [ "$(cd "$APPS" && ls -lAR --time-style=+%s Acme_Choice Acme_Option | sha256sum)" = "$BESIDE_BEFORE" ] ||
      fail "what stood beside the product changed: $(ls -lAR "$APPS")"
    [ "$ROUND" = folder ] || { [ "$(readlink "$APPS/Acme_Choice")" = "$PRIVATE" ] &&
      [ "$(readlink "$APPS/Acme_Option")" = "$PRIVATE" ]; } || fail "the links are not as they were"
    [ "$FOUND" = "./app.txt " ] || fail "the product holds '$FOUND', not the payload alone"
    echo "round $ROUND: two failures shown; the private folder and what stood beside the product are as they were"
  done
  exec 3>&-
  wait "$SERVER"
  SERVER=
  [ "$(cat "$ROOT/requested")" = /files/online.zip ] || { echo "FAIL: the option was never downloaded" >&2; exit 1; }
  echo "ok: temporary-folders; screenshots $ARTIFACTS/temporary-folders-*.png"
  ;;
inside)
  NAME="temporary-folders-$ROUND"
  APPS="$VORNEL_HOST_ROOT/Applications"
  PID=
  fail() { echo "FAIL: $*" >&2; import -window root "$ARTIFACTS/$NAME-stuck.png" || true; kill -9 "$PID" 2>/dev/null || true; exit 1; }
  . "$HERE/windows.sh"
  # through_the_selection SHOT PICK: through the installer's window, the choice (Continue) and the options
  # (the first one picked unless PICK is 0) of the installer $PID, with screenshots SHOT*.png; prints the
  # main window's id.
  through_the_selection() {
    WID=$(shown "Acme Installer" "$1" "$PID")
    xdotool key --clearmodifiers Return   # Install
    shown "Pick One Choice" "$1-choice" "$PID" >/dev/null
    xdotool key --clearmodifiers Return   # Continue, with the choice
    OPTIONS=$(shown "Select Options" "$1-options" "$PID")
    if [ "$2" != 0 ]; then
      # The first row's mark lies at left 26, top 24 of the dialog.
      xdotool mousemove --window "$OPTIONS" 26 24 click 1
      sleep 0.3
    fi
    xdotool key --clearmodifiers Return   # Continue
    echo "$WID"
  }
  if [ -n "$HELD" ]; then
    # The first run, held by strace on its way out of the one mkdirat that names the temporary folder; a
    # seccomp filter stops it at no other call, which on a loaded machine would slow its start for minutes.
    strace -f --seccomp-bpf -qq -o /dev/null -P "$HELD" -e trace=mkdirat \
      -e inject=mkdirat:delay_exit=200000000:when=1 "$EXE" &
    TRACER=$!
    PID=$(traced_program "$TRACER" "$EXE")
    through_the_selection "$NAME-killed" "$([ "$HELD" = Acme_Option ] && echo 1 || echo 0)" >/dev/null
    echo "waiting for \"$HELD\" to be made" >&2
    until [ -e "$APPS/$HELD" ]; do
      kill -0 "$PID" 2>/dev/null || fail "the first run ended before it made $HELD"
      sleep 0.05
    done
    # Killed in strace's hold, it runs none of its code again; it ends once strace is gone too.
    kill -9 "$PID" "$TRACER"
    wait "$TRACER" || true
    while running "$PID"; do sleep 0.05; done
    echo "killed with: $(ls -lA "$APPS" | tr '\n' '|')" >&2
    [ -d "$APPS/$HELD" ] && [ -k "$APPS/$HELD" ] && [ -z "$(ls -A "$APPS/$HELD")" ] ||
      fail "the first run did not leave $HELD empty and bearing the sticky bit"
  fi
  "$EXE" &
  PID=$!
  WID=$(through_the_selection "$NAME" 1)
  # Every message box is kept and answered with OK until the installer ends on its own.
  answer_until_it_ends "$PID" "$WID" "$NAME"
  echo "$MESSAGES"
  ;;
esac
