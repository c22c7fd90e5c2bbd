#!/bin/sh
# The user's ".cache" is a link of theirs to "<temporary folder>/<login>" in a temporary folder that every
# user may write, as caches kept off a network or encrypted home folder are. The real installer under Xvfb,
# run as root, with nobody as the other user; the sample is installed over an installation of it.
#   cache-in-temporary.sh INSTALLER MAKE-BUNDLE ARTIFACT-FOLDER SCENARIO
# Scenarios:
#   sticky         the temporary folder is root's and bears the sticky bit, and the link's target is not
#                  there yet (a temporary folder after a restart): the product is installed, and the
#                  target is made, the user's, 0700;
#   not-sticky     the temporary folder open to all without the sticky bit,
#   others-sticky  a sticky one of nobody's,
#   taken-first    the sticky one, where nobody made the link's target first (0777): each run shows
#                  "Installation Failed" before anything is set aside; the installation stays as it was,
#                  and nothing of the user's is made in the temporary folder;
#   noexec-split   the sticky one on a disk of its own mounted noexec (a tmpfs in a private mount
#                  namespace; skipped, with exit 77, where unshare is not allowed), and the sample as a
#                  split setup: its relocated copy cannot be started, so the installer the user started
#                  shows "Installation Failed"; the installation stays as it was, and the copy is not
#                  left behind.
# A person answers a message with OK (kept as a screenshot); the installer must end with 0.
set -eu
INSTALLER=$(realpath "$1")
MAKE_BUNDLE=$(realpath "$2")
ARTIFACTS=$3
SCENARIO=$4
HERE=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$ARTIFACTS"
ARTIFACTS=$(realpath "$ARTIFACTS")
NAME="cache-in-temporary-$SCENARIO"

case "${STAGE:-outer}" in
outer)
  case "$SCENARIO" in
    sticky | not-sticky | others-sticky | taken-first) STAGE=setup exec "$0" "$@" ;;
    noexec-split)
      unshare -m --propagation private true 2>/dev/null || { echo "SKIP: unshare -m is not allowed here"; exit 77; }
      STAGE=setup exec unshare -m --propagation private "$0" "$@" ;;
    *) echo "FAIL: unknown scenario $SCENARIO" >&2; exit 1 ;;
  esac
  ;;
setup)
  . "$HERE/../../scripts/on-exit.sh"
  ROOT=$(mktemp -d)
  on_exit 'umount "$ROOT/tmp" 2>/dev/null || true; rm -rf "$ROOT"'
  # Levels the other user may pass, as a 0755 home folder lets them.
  chmod 755 "$ROOT"
  LOGIN=$(id -un)
  DESKTOP="$ROOT/Users/$LOGIN/Desktop"
  TEMPORARY="$ROOT/tmp"
  CACHE="$TEMPORARY/$LOGIN"
  mkdir -p "$ROOT/Applications" "$DESKTOP" "$TEMPORARY"
  chmod 1777 "$TEMPORARY"
  ln -s "$CACHE" "$ROOT/Users/$LOGIN/.cache"
  case "$SCENARIO" in
    not-sticky) chmod 0777 "$TEMPORARY" ;;
    others-sticky) chown nobody:nogroup "$TEMPORARY" ;;
    taken-first) setpriv --reuid=nobody --regid=nogroup --clear-groups mkdir -m 0777 "$CACHE" ;;
    noexec-split) mount -t tmpfs -o noexec,nosuid,nodev,mode=1777,size=64m tmpfs "$TEMPORARY" ;;
  esac
  # The split setup carries its payload in three parts.
  SPLIT=
  [ "$SCENARIO" != noexec-split ] || SPLIT="payload-parts = 3"
  BUNDLE=$("$HERE/../../tools/sample-bundle.sh" "$MAKE_BUNDLE" "$INSTALLER" "$DESKTOP" ${SPLIT:+"$SPLIT"} | tail -1)
  OLD="$ROOT/Applications/Sample Product"
  mkdir -p "$OLD/Documents"
  printf 'Sample Product 1.0\n' >"$OLD/README.txt"
  printf 'my notes\n' >"$OLD/Documents/Notes.txt"
  listing() { (cd "$1" && ls -lAR --time-style=+%s . | sha256sum); }
  BEFORE=$(listing "$ROOT/Applications")
  TEMPORARY_BEFORE=$(ls -lAR --time-style=+%s "$TEMPORARY")
  VORNEL_HOST_ROOT="$ROOT" EXE="$BUNDLE/Contents/MacOS/$(basename "$INSTALLER")" STAGE=inside \
    "$HERE/x-server.sh" "$0" "$@"
  fail() { echo "FAIL: $*" >&2; exit 1; }
  case "$SCENARIO" in
    sticky)
      PRODUCT="$ROOT/Applications/Sample Product"
      [ "$(cat "$PRODUCT/README.txt")" = "Sample Product 2.0" ] || fail "the new product is not in place"
      [ "$(cat "$PRODUCT/Documents/Tools.txt")" = "Standard tools" ] || fail "the choice is not in place"
      [ "$(ls -A "$ROOT/Applications")" = "Sample Product" ] ||
        fail "the Applications folder holds: $(ls -A "$ROOT/Applications" | tr '\n' '|')"
      [ "$(stat -c '%U %a' "$CACHE")" = "$LOGIN 700" ] || fail "the link's target is $(stat -c '%U %a' "$CACHE")"
      [ -d "$CACHE/vornel/locks" ] || fail "the lock folder is not in the link's target"
      DONE="the product is installed, the state folders in the link's target" ;;
    noexec-split)
      [ "$(listing "$ROOT/Applications")" = "$BEFORE" ] ||
        fail "the Applications folder is not as it was: $(ls -AR "$ROOT/Applications" | tr '\n' '|')"
      [ -z "$(ls -A "$CACHE/vornel/T")" ] || fail "left in the temporary folder: $(ls -A "$CACHE/vornel/T" | tr '\n' ' ')"
      DONE="Installation Failed shown; the installation is as it was, no copy left behind" ;;
    *)
      [ "$(listing "$ROOT/Applications")" = "$BEFORE" ] ||
        fail "the Applications folder is not as it was: $(ls -AR "$ROOT/Applications" | tr '\n' '|')"
      [ "$(ls -lAR --time-style=+%s "$TEMPORARY")" = "$TEMPORARY_BEFORE" ] ||
        fail "the temporary folder changed: $(ls -lAR "$TEMPORARY" | tr '\n' '|')"
      DONE="Installation Failed shown; the installation is as it was, nothing made in the temporary folder" ;;
  esac
  echo "ok: $SCENARIO: $DONE; screenshots $ARTIFACTS/$NAME*.png"
  ;;
inside)
  PID=
  . "$HERE/windows.sh"
  fail() { stuck "$*"; }
  "$EXE" &
  PID=$!
  WID=$(shown "Sample Product Installer" "$NAME" "$PID")
  to_the_payload "$WID" "$NAME" "$PID"
  answer_until_it_ends "$PID" "$WID" "$NAME"
  PID=
  # The run that installs shows no message, a refused one exactly one.
  case "$SCENARIO" in
    sticky) EXPECTED=0 ;;
    *) EXPECTED=1 ;;
  esac
  [ "$MESSAGES" -eq "$EXPECTED" ] || fail "the installer showed $MESSAGES messages, not $EXPECTED"
  ;;
esac
