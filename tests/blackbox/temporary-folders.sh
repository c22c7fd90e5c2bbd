#!/bin/sh
# A product with an install choice and a downloaded install option, both into the product's folder, so that
# each goes through a temporary folder beside it ("Acme_Choice", "Acme_Option"). Before the install another
# user, nobody, who may rename items in the Applications folder (mode 0777), puts under both names
#   round link:   a link to a private folder of the installing user's;
#   round folder: a folder of the installing user's from the Applications folder, renamed.
#   temporary-folders.sh INSTALLER MAKE-BUNDLE SERVE-FILE ARTIFACT-FOLDER
# The real installer runs under Xvfb, a person picks the choice and the option. Each round must show
# exactly two messages (the choice's and the option's failure, kept as screenshots), end with 0, download
# the option, leave the private folder, the link or the user's folders as they were, and install the
# payload alone.
set -eu
INSTALLER=$(realpath "$1")
MAKE_BUNDLE=$(realpath "$2")
SERVE=$(realpath "$3")
ARTIFACTS=$4
HERE=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$ARTIFACTS"
ARTIFACTS=$(realpath "$ARTIFACTS")

case "${STAGE:-outer}" in
outer)
  ROOT=$(mktemp -d)
  SERVER=
  trap 'exec 3>&- 2>/dev/null || true; [ -z "$SERVER" ] || wait "$SERVER" || true; rm -rf "$ROOT"' EXIT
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

  for ROUND in link folder; do
    rm -rf "$APPS"/* "$APPS"/.[!.]*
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
    esac
    BESIDE_BEFORE=$(cd "$APPS" && ls -lAR --time-style=+%s Acme_Choice Acme_Option | sha256sum)
    STATUS=0
    VORNEL_HOST_ROOT="$ROOT" EXE="$BUNDLE/Contents/MacOS/$(basename "$INSTALLER")" ROUND=$ROUND STAGE=inside \
      xvfb-run -a -s "-screen 0 800x600x24" "$0" "$@" >"$ROOT/messages" || STATUS=$?
    [ "$STATUS" -eq 0 ] || exit "$STATUS"
    fail() { echo "FAIL: round $ROUND: $*" >&2; exit 1; }
    [ "$(cat "$ROOT/messages")" = 2 ] || fail "$(cat "$ROOT/messages") messages, not the choice's and the option's"
    [ "$(cd "$PRIVATE" && ls -lAR --time-style=+%s . | sha256sum)" = "$PRIVATE_BEFORE" ] ||
      fail "the user's private folder changed: $(ls -lAR "$PRIVATE")"
    [ "$(cd "$APPS" && ls -lAR --time-style=+%s Acme_Choice Acme_Option | sha256sum)" = "$BESIDE_BEFORE" ] ||
      fail "what stood beside the product changed: $(ls -lAR "$APPS")"
    [ "$ROUND" = folder ] || { [ "$(readlink "$APPS/Acme_Choice")" = "$PRIVATE" ] &&
      [ "$(readlink "$APPS/Acme_Option")" = "$PRIVATE" ]; } || fail "the links are not as they were"
    FOUND=$(cd "$APPS/Acme" && find . -mindepth 1 | LC_ALL=C sort | tr '\n' ' ')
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
  fail() { echo "FAIL: $*" >&2; import -window root "$ARTIFACTS/$NAME-stuck.png" || true; kill "$PID" 2>/dev/null || true; exit 1; }
  . "$HERE/windows.sh"
  "$EXE" &
  PID=$!
  WID=$(shown "Acme Installer" "$NAME" "$PID")
  xdotool key --clearmodifiers Return   # Install
  shown "Pick One Choice" "$NAME-choice" "$PID" >/dev/null
  xdotool key --clearmodifiers Return   # Continue, with the choice
  OPTIONS=$(shown "Select Options" "$NAME-options" "$PID")
  # The first row's mark lies at left 26, top 24 of the dialog.
  xdotool mousemove --window "$OPTIONS" 26 24 click 1
  sleep 0.3
  xdotool key --clearmodifiers Return   # Continue, with the option
  # Every message box is kept and answered with OK until the installer ends on its own.
  answer_until_it_ends "$PID" "$WID" "$NAME"
  echo "$MESSAGES"
  ;;
esac
