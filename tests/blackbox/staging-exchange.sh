#!/bin/sh
# The sample product installed by the real installer under Xvfb over an installation of it, while a
# second, unprivileged user who may rename items in the Applications folder (a folder of their group,
# as the admin group's is) exchanges the installer's hidden staging folder for a link to a folder of
# the installing user's own, in a tight loop, for the whole install:
#   staging-exchange.sh INSTALLER MAKE-BUNDLE EXCHANGER ARTIFACT-FOLDER
# Three rounds. In each the user's folder must stay as it was, nothing of it may show in Applications,
# and the install must end either with the new product, its own content only, or with "Installation
# Failed" (kept as a screenshot) and the old installation back. The installer must end with 0. A round
# in which the other user made no exchange (on a loaded machine the staging folder may come and go
# before they get the processor) proves nothing: it is run again, five times at the most.
set -eu
INSTALLER=$(realpath "$1")
MAKE_BUNDLE=$(realpath "$2")
EXCHANGER=$(realpath "$3")
ARTIFACTS=$4
HERE=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$ARTIFACTS"
ARTIFACTS=$(realpath "$ARTIFACTS")

case "${STAGE:-outer}" in
outer)
  . "$HERE/../../scripts/on-exit.sh"
  ROOT=$(mktemp -d)
  EXCHANGE=
  on_exit '[ -z "$EXCHANGE" ] || { kill "$EXCHANGE" 2>/dev/null; wait "$EXCHANGE"; } || true; rm -rf "$ROOT"'
  chmod 755 "$ROOT"
  # The other user runs a copy in this folder: they may not be able to enter the build folder.
  cp "$EXCHANGER" "$ROOT/exchanger"
  EXCHANGER="$ROOT/exchanger"
  LOGIN=$(id -un)
  APPS="$ROOT/Applications"
  mkdir -p "$APPS" "$ROOT/Users/$LOGIN/Desktop"
  chgrp nogroup "$APPS"
  chmod 775 "$APPS"
  # The user's own folder, which the other user can neither read nor change.
  PRIVATE="$ROOT/Users/$LOGIN/Documents/Private"
  mkdir -p "$PRIVATE/photos"
  printf 'dear diary\n' >"$PRIVATE/letter.txt"
  printf 'jpeg\n' >"$PRIVATE/photos/1.jpg"
  chmod -R go-rwx "$ROOT/Users/$LOGIN/Documents"
  PRIVATE_BEFORE=$(cd "$PRIVATE" && ls -lAR --time-style=+%s . | sha256sum)
  # 4 MiB of random bytes in the product: its unpacking lasts a while.
  BUNDLE=$(SAMPLE_FILLER_MIB=4 "$HERE/../../tools/sample-bundle.sh" "$MAKE_BUNDLE" "$INSTALLER" \
    "$ROOT/Users/$LOGIN/Desktop" | tail -1)
  OLD="$APPS/Sample Product"
  ROUND=1
  ATTEMPT=1
  while [ "$ROUND" -le 3 ]; do
    rm -rf "$OLD" "$APPS/.exchanger-link" "$APPS"/.Sample*
    mkdir -p "$OLD"
    printf 'Sample Product 1.0\n' >"$OLD/README.txt"
    setpriv --reuid=nobody --regid=nogroup --clear-groups \
      "$EXCHANGER" "$APPS" ".Sample Product.zip.unpacking" "$PRIVATE" >"$ROOT/exchanges" &
    EXCHANGE=$!
    # Its link stands once it is ready.
    until [ -L "$APPS/.exchanger-link" ]; do
      kill -0 "$EXCHANGE" 2>/dev/null || { echo "FAIL: the exchanger did not start" >&2; exit 1; }
      sleep 0.05
    done
    STATUS=0
    VORNEL_HOST_ROOT="$ROOT" EXE="$BUNDLE/Contents/MacOS/$(basename "$INSTALLER")" ROUND=$ROUND STAGE=inside \
      "$HERE/x-server.sh" "$0" "$@" >"$ROOT/outcome" || STATUS=$?
    kill "$EXCHANGE"
    wait "$EXCHANGE" || true
    EXCHANGE=
    [ "$STATUS" -eq 0 ] || exit "$STATUS"
    OUTCOME=$(cat "$ROOT/outcome")
    [ "$(cd "$PRIVATE" && ls -lAR --time-style=+%s . | sha256sum)" = "$PRIVATE_BEFORE" ] ||
      { echo "FAIL: round $ROUND: the user's folder changed: $(ls -lAR "$PRIVATE")" >&2; exit 1; }
    # Nothing of the user's folder in Applications, links not followed.
    [ -z "$(find "$APPS" -name letter.txt -o -name 1.jpg)" ] ||
      { echo "FAIL: round $ROUND: the user's files were moved into Applications" >&2; exit 1; }
    case "$OUTCOME" in
      installed)
        [ "$(cat "$OLD/README.txt")" = "Sample Product 2.0" ] || { echo "FAIL: round $ROUND: not the new product" >&2; exit 1; }
        [ -x "$OLD/Sample Product.app/Contents/MacOS/Sample Product" ] && [ ! -L "$OLD" ] ||
          { echo "FAIL: round $ROUND: the product is not whole" >&2; exit 1; } ;;
      failed)
        [ ! -L "$OLD" ] && [ "$(ls -A "$OLD")" = README.txt ] && [ "$(cat "$OLD/README.txt")" = "Sample Product 1.0" ] ||
          { echo "FAIL: round $ROUND: the old installation is not back: $(ls -lA "$APPS")" >&2; exit 1; } ;;
      *) echo "FAIL: round $ROUND: no outcome" >&2; exit 1 ;;
    esac
    echo "round $ROUND: $OUTCOME after $(cat "$ROOT/exchanges") exchanges; the user's folder is as it was"
    if [ "$(cat "$ROOT/exchanges")" -eq 0 ]; then
      [ "$ATTEMPT" -lt 5 ] || { echo "FAIL: round $ROUND: the other user exchanged nothing in 5 attempts" >&2; exit 1; }
      echo "round $ROUND proves nothing without an exchange: run again"
      ATTEMPT=$((ATTEMPT + 1))
    else
      ROUND=$((ROUND + 1))
      ATTEMPT=1
    fi
  done
  echo "ok: staging-exchange; screenshots $ARTIFACTS/staging-exchange-*.png"
  ;;
inside)
  fail() { echo "FAIL: $*" >&2; import -window root "$ARTIFACTS/staging-exchange-$ROUND-stuck.png" || true; kill "$PID" 2>/dev/null || true; exit 1; }
  . "$HERE/windows.sh"
  "$EXE" &
  PID=$!
  WID=$(shown "Sample Product Installer" "staging-exchange-$ROUND" "$PID")
  to_the_payload "$WID" "staging-exchange-$ROUND" "$PID"
  # Either the installer ends on its own, the product installed, or a message box says it failed.
  OUTCOME=installed
  while kill -0 "$PID" 2>/dev/null; do
    MESSAGE=$(other_window "$PID" "$WID")
    if [ -n "$MESSAGE" ]; then
      OUTCOME=failed
      sleep 0.5
      import -window root "$ARTIFACTS/staging-exchange-$ROUND-message.png"
      xdotool windowfocus --sync "$MESSAGE"
      xdotool key --clearmodifiers Return   # OK
      break
    fi
    sleep 0.1
  done
  STATUS=0
  wait "$PID" || STATUS=$?
  [ "$STATUS" -eq 0 ] || fail "exit status $STATUS"
  echo "$OUTCOME"
  ;;
esac
