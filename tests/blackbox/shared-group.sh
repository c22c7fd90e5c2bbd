#!/bin/sh
# A user whose private group (their primary group, bearing their name) has a second member, with the home
# folder, ".cache" and ".cache/vornel" 0775 in that group, as umask 002 makes them: the member may rename
# what is in them. The real installer under Xvfb, run as that user (made here, as root, with the member,
# and removed again however the run ends), over an installation of the sample:
#   shared-group.sh INSTALLER MAKE-BUNDLE ARTIFACT-FOLDER
# The first run shows "Installation Failed" before anything is set aside; the member then renames the
# "locks" folder away, and the next run shows "Installation Failed" too and makes no lock folder in its
# place; the installation stays as it was. With the member taken out of the group, the run installs the
# product. A person answers a message with OK (kept as a screenshot); each run must end with 0.
set -eu
INSTALLER=$(realpath "$1")
MAKE_BUNDLE=$(realpath "$2")
ARTIFACTS=$3
HERE=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$ARTIFACTS"
ARTIFACTS=$(realpath "$ARTIFACTS")
NAME=shared-group

# The system's caches of the user and group databases forget what they hold, where nscd runs.
forget_users() {
  if command -v nscd >/dev/null 2>&1; then
    nscd -i passwd 2>/dev/null || true
    nscd -i group 2>/dev/null || true
  fi
}

case "${STAGE:-setup}" in
setup)
  # The users are named for this process, so that runs side by side cannot meet. Users left by a run that
  # was killed (SIGKILL gives no trap a chance) go first: their process is no more.
  for LEFT in $(getent passwd | cut -d: -f1 | grep -E '^vornel-[um][0-9]+$' || true); do
    kill -0 "${LEFT#vornel-?}" 2>/dev/null || { userdel -f "$LEFT" 2>/dev/null || true; groupdel "$LEFT" 2>/dev/null || true; }
  done
  LOGIN="vornel-u$$"
  MEMBER="vornel-m$$"
  . "$HERE/../../scripts/on-exit.sh"
  ROOT=$(mktemp -d)
  cleanup() {
    userdel -f "$MEMBER" 2>/dev/null || true
    userdel -f "$LOGIN" 2>/dev/null || true
    groupdel "$LOGIN" 2>/dev/null || true
    forget_users
    rm -rf "$ROOT"
  }
  on_exit cleanup
  chmod 755 "$ROOT"
  useradd -M -U -d "/Users/$LOGIN" -s /usr/sbin/nologin "$LOGIN"
  useradd -M -N -g nogroup -G "$LOGIN" -d /nonexistent -s /usr/sbin/nologin "$MEMBER"
  forget_users
  USERS="$ROOT/Users"
  HOME_FOLDER="$USERS/$LOGIN"
  VORNEL="$HOME_FOLDER/.cache/vornel"
  mkdir -p "$ROOT/Applications" "$HOME_FOLDER/Desktop" "$VORNEL/locks" "$USERS/Shared" "$ROOT/qt-home"
  # The toolkit's runtime folder, the user's alone: without one it makes "runtime-<login>" in the shared
  # temporary folder, which would outlive the user.
  mkdir -m 700 "$ROOT/runtime"
  BUNDLE=$("$HERE/../../tools/sample-bundle.sh" "$MAKE_BUNDLE" "$INSTALLER" "$HOME_FOLDER/Desktop" | tail -1)
  OLD="$ROOT/Applications/Sample Product"
  mkdir -p "$OLD/Documents"
  printf 'Sample Product 1.0\n' >"$OLD/README.txt"
  printf 'my notes\n' >"$OLD/Documents/Notes.txt"
  chown -R "$LOGIN:$LOGIN" "$ROOT/Applications" "$HOME_FOLDER" "$USERS/Shared" "$ROOT/qt-home" "$ROOT/runtime"
  chmod 775 "$HOME_FOLDER" "$HOME_FOLDER/.cache" "$VORNEL"
  chmod 700 "$VORNEL/locks"   # as an earlier run made it
  listing() { (cd "$1" && ls -lAR --time-style=+%s . | sha256sum); }
  BEFORE=$(listing "$ROOT/Applications")
  VORNEL_HOST_ROOT="$ROOT" EXE="$BUNDLE/Contents/MacOS/$(basename "$INSTALLER")" LOGIN="$LOGIN" MEMBER="$MEMBER" \
    BEFORE="$BEFORE" STAGE=inside "$HERE/x-server.sh" "$0" "$@"
  PRODUCT="$ROOT/Applications/Sample Product"
  fail() { echo "FAIL: $*" >&2; exit 1; }
  [ "$(cat "$PRODUCT/README.txt")" = "Sample Product 2.0" ] || fail "the new product is not in place"
  [ "$(cat "$PRODUCT/Documents/Tools.txt")" = "Standard tools" ] || fail "the choice is not in place"
  [ "$(ls -A "$ROOT/Applications")" = "Sample Product" ] ||
    fail "the Applications folder holds: $(ls -A "$ROOT/Applications" | tr '\n' '|')"
  echo "ok: refused while the group had another member, whose rename of the lock folder changed nothing;" \
    "installed once it had none; screenshots $ARTIFACTS/$NAME*.png"
  ;;
inside)
  APPLICATIONS="$VORNEL_HOST_ROOT/Applications"
  VORNEL="$VORNEL_HOST_ROOT/Users/$LOGIN/.cache/vornel"
  PID=
  . "$HERE/windows.sh"
  fail() { stuck "$*"; }
  listing() { (cd "$1" && ls -lAR --time-style=+%s . | sha256sum); }
  # The user's own copy of the X server's key.
  cp "$XAUTHORITY" "$VORNEL_HOST_ROOT/qt-home/.Xauthority"
  chown "$LOGIN:$LOGIN" "$VORNEL_HOST_ROOT/qt-home/.Xauthority"
  # run RUN MESSAGES: the installer as the user, through the selection to the payload step; each message
  # it shows is kept as a screenshot and answered with OK; it must end with 0 after exactly MESSAGES.
  run() {
    env -u XDG_CONFIG_HOME XDG_RUNTIME_DIR="$VORNEL_HOST_ROOT/runtime" HOME="$VORNEL_HOST_ROOT/qt-home" \
      XAUTHORITY="$VORNEL_HOST_ROOT/qt-home/.Xauthority" \
      setpriv --reuid="$LOGIN" --regid="$LOGIN" --init-groups "$EXE" &
    PID=$!
    WID=$(shown "Sample Product Installer" "$NAME-$1" "$PID")
    to_the_payload "$WID" "$NAME-$1" "$PID"
    answer_until_it_ends "$PID" "$WID" "$NAME-$1"
    PID=
    [ "$MESSAGES" -eq "$2" ] || fail "the $1 run showed $MESSAGES messages, not $2"
  }

  run first 1
  [ "$(listing "$APPLICATIONS")" = "$BEFORE" ] || fail "the first run changed the Applications folder"
  setpriv --reuid="$MEMBER" --regid=nogroup --init-groups mv "$VORNEL/locks" "$VORNEL/locks-moved" ||
    fail "the member could not move the lock folder"
  run second 1
  [ "$(listing "$APPLICATIONS")" = "$BEFORE" ] || fail "the second run changed the Applications folder"
  [ ! -e "$VORNEL/locks" ] || fail "the second run made a lock folder the member can move away"
  gpasswd -d "$MEMBER" "$LOGIN" >/dev/null
  forget_users
  run third 0
  [ -d "$VORNEL/locks" ] || fail "the run that installed made no lock folder"
  ;;
esac
