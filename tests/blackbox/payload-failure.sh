#!/bin/sh
# The sample product installed over an installation of it, by the real installer under Xvfb, when
# its payload cannot be unpacked: the old installation must be there as before, and nothing else.
#   payload-failure.sh INSTALLER MAKE-BUNDLE DAMAGE-ZIP ARTIFACT-FOLDER SCENARIO
# Scenarios: damaged-payload ("Data2" cut in half), flipped-bit (one bit of a file's data flipped in
# "Data2", which only the file's checksum tells), full-disk (the Applications folder is a small
# disk of its own, a tmpfs in a private mount namespace, with room for the working archive but
# not for the unpacked product; skipped, with exit 77, where unshare is not allowed). A person
# goes through the install run, sees "Installation Failed" (kept as a screenshot) and presses
# OK; the installer must end with 0.
set -eu
INSTALLER=$(realpath "$1")
MAKE_BUNDLE=$(realpath "$2")
DAMAGE_ZIP=$(realpath "$3")
ARTIFACTS=$4
SCENARIO=$5
HERE=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$ARTIFACTS"
ARTIFACTS=$(realpath "$ARTIFACTS")

case "${STAGE:-outer}" in
outer)
  if [ "$SCENARIO" = full-disk ]; then
    unshare -m --propagation private true 2>/dev/null || { echo "SKIP: unshare -m is not allowed here"; exit 77; }
    STAGE=setup exec unshare -m --propagation private "$0" "$@"
  fi
  STAGE=setup exec "$0" "$@"
  ;;
setup)
  . "$HERE/../../scripts/on-exit.sh"
  ROOT=$(mktemp -d)
  on_exit 'umount "$ROOT/Applications" 2>/dev/null || true; rm -rf "$ROOT"'
  LOGIN=$(id -un)
  mkdir -p "$ROOT/Applications" "$ROOT/Users/$LOGIN/Desktop"
  # 4 MiB of random bytes in the product: its archive is as large as the product.
  BUNDLE=$(SAMPLE_FILLER_MIB=4 "$HERE/../../tools/sample-bundle.sh" "$MAKE_BUNDLE" "$INSTALLER" \
    "$ROOT/Users/$LOGIN/Desktop" | tail -1)
  case "$SCENARIO" in
    damaged-payload)
      DATA2="$BUNDLE/Contents/Resources/Data2"
      truncate -s $(($(stat -c %s "$DATA2") / 2)) "$DATA2" ;;
    flipped-bit)
      "$DAMAGE_ZIP" "$BUNDLE/Contents/Resources/Data2" "Sample Product/Documents/filler" flip scrambled ;;
    full-disk)
      # Room for the working archive and half the product.
      mount -t tmpfs -o size=6m tmpfs "$ROOT/Applications" ;;
    *) echo "FAIL: unknown scenario $SCENARIO" >&2; exit 1 ;;
  esac
  OLD="$ROOT/Applications/Sample Product"
  mkdir -p "$OLD/Documents"
  printf 'Sample Product 1.0\n' >"$OLD/README.txt"
  printf 'my notes\n' >"$OLD/Documents/Notes.txt"
  BEFORE=$(cd "$ROOT/Applications" && ls -lAR --time-style=+%s . | sha256sum)
  STATUS=0
  VORNEL_HOST_ROOT="$ROOT" EXE="$BUNDLE/Contents/MacOS/$(basename "$INSTALLER")" STAGE=inside \
    "$HERE/x-server.sh" "$0" "$@" || STATUS=$?
  [ "$STATUS" -eq 0 ] || exit "$STATUS"
  AFTER=$(cd "$ROOT/Applications" && ls -lAR --time-style=+%s . | sha256sum)
  [ "$AFTER" = "$BEFORE" ] || { echo "FAIL: the old installation is not as it was: $(ls -AR "$ROOT/Applications")" >&2; exit 1; }
  [ ! -e "$ROOT/Users/Shared/Sample Product installed" ] || { echo "FAIL: the execute-after program ran" >&2; exit 1; }
  echo "ok: $SCENARIO: Installation Failed shown, the old installation is back as it was; screenshots $ARTIFACTS/payload-$SCENARIO*.png"
  ;;
inside)
  fail() { echo "FAIL: $*" >&2; import -window root "$ARTIFACTS/payload-$SCENARIO-stuck.png" || true; kill "$PID" 2>/dev/null || true; exit 1; }
  . "$HERE/windows.sh"
  "$EXE" &
  PID=$!
  WID=$(shown "Sample Product Installer" "payload-$SCENARIO")
  to_the_payload "$WID" "payload-$SCENARIO"
  # The failure's message box: the only window besides the installer's own.
  MESSAGE=
  for _ in $(seq 1 600); do
    kill -0 "$PID" 2>/dev/null || fail "the installer ended without a message"
    MESSAGE=$(other_window "$PID" "$WID")
    [ -n "$MESSAGE" ] && break
    sleep 0.1
  done
  [ -n "$MESSAGE" ] || fail "no message came"
  sleep 0.5
  import -window root "$ARTIFACTS/payload-$SCENARIO-message.png"
  xdotool windowfocus --sync "$MESSAGE"
  xdotool key --clearmodifiers Return   # OK
  for _ in $(seq 1 300); do
    kill -0 "$PID" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$PID" 2>/dev/null && fail "the installer did not end"
  STATUS=0
  wait "$PID" || STATUS=$?
  [ "$STATUS" -eq 0 ] || fail "exit status $STATUS"
  ;;
esac
