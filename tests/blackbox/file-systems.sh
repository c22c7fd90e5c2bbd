#!/bin/sh
# The choice setup (choice-setup.sh) installed by the real installer under Xvfb into an Applications
# folder on a file system other than a local Linux one, mounted for the user who runs the test:
#   file-systems.sh INSTALLER MAKE-BUNDLE FILE-PAYLOAD REFUSE-RENAME-FLAGS ARTIFACT-FOLDER FILE-SYSTEM
# File systems:
#   bindfs           a FUSE mirror of a local folder;
#   exfat            exfat-fuse on a loop device;
#   sshfs            sftp-server and sshfs joined by two FIFOs (passive mode: no daemon, no network);
#   no-rename-flags  a local folder, the installer preloaded with REFUSE-RENAME-FLAGS, which fails each
#                    renameat2 with a flag with EINVAL, as NFS does.
# Runs, each with the second choice and the first option picked, each group on a fresh mount of an empty
# file system:
#   fresh             into an empty Applications folder;
#   reinstall         over an old installation of the product, made there first;
#   second-reinstall  on the same mount, over what the reinstall left;
#   single-file       (sshfs only) a product that is one file, into an empty Applications folder.
# Each must end with 0 and show no message, and leave the product, whole with its choice and option (the
# single file with its bytes and mode), and nothing else in the Applications folder (as stored: in the
# folder that bindfs or sshfs mirrors). Every run is made and checked even when one before it fails;
# screenshots in ARTIFACT-FOLDER. Where /dev/fuse, a free loop device or a tool is missing, the scenario is
# skipped (exit 77); any other failure to mount fails it. Whatever is mounted is unmounted, and the loop
# device let go, however the script ends.
set -eu
INSTALLER=$(realpath "$1")
MAKE_BUNDLE=$(realpath "$2")
FILE_PAYLOAD=$(realpath "$3")
REFUSE_RENAME_FLAGS=$(realpath "$4")
ARTIFACTS=$5
FS=$6
HERE=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$ARTIFACTS"
ARTIFACTS=$(realpath "$ARTIFACTS")
NAME="file-systems-$FS"
SFTP_SERVER=/usr/lib/openssh/sftp-server
TOOL_BYTES='#!/bin/sh
echo "Single Tool 2.0"'

case "${STAGE:-setup}" in
setup)
  skip() { echo "SKIP: $FS: $*"; exit 77; }
  fail() { echo "FAIL: $FS: $*" >&2; exit 1; }
  needs() {
    for tool in "$@"; do command -v "$tool" >/dev/null || skip "$tool is not installed"; done
  }
  case "$FS" in
    bindfs | exfat | sshfs) [ -c /dev/fuse ] || skip "there is no /dev/fuse" ;;
    no-rename-flags) ;;
    *) fail "unknown file system" ;;
  esac
  case "$FS" in
    bindfs) needs bindfs fusermount ;;
    exfat)
      needs mkfs.exfat mount.exfat-fuse losetup
      losetup -f >/dev/null 2>&1 || skip "there is no free loop device" ;;
    sshfs)
      needs sshfs fusermount
      [ -x "$SFTP_SERVER" ] || skip "$SFTP_SERVER is not installed" ;;
  esac

  . "$HERE/../../scripts/on-exit.sh"
  ROOT=$(mktemp -d)
  LOGIN=$(id -un)
  APPS="$ROOT/Applications"
  # Where the items of the Applications folder are stored.
  case "$FS" in
    bindfs | sshfs) STORE="$ROOT/store" ;;
    *) STORE=$APPS ;;
  esac
  LOOP=
  FUSE=
  SFTP=
  # await_mount: waits until the FUSE program in the foreground ($FUSE) has mounted the Applications folder.
  await_mount() {
    echo "waiting for $FS to mount" >&2
    until mountpoint -q "$APPS"; do
      kill -0 "$FUSE" 2>/dev/null || fail "$FS ended without mounting"
      sleep 0.1
    done
  }
  # mount_empty: an empty file system mounted on the Applications folder.
  mount_empty() {
    case "$FS" in
      bindfs)
        rm -rf "$STORE" && mkdir "$STORE"
        bindfs "$STORE" "$APPS" || fail "bindfs did not mount" ;;
      exfat)
        mkfs.exfat "$LOOP" >/dev/null || fail "mkfs.exfat failed"
        # In the foreground (-d, its log kept aside), so that the unmounting can wait for it to let go of
        # the device before the next mkfs.exfat: umount returns before a detached one has ended.
        mount.exfat-fuse -d -o "uid=$(id -u),gid=$(id -g),umask=022" "$LOOP" "$APPS" 2>>"$ROOT/exfat-fuse.log" &
        FUSE=$!
        await_mount ;;
      sshfs)
        rm -rf "$STORE" && mkdir "$STORE"
        rm -f "$ROOT/to-server" "$ROOT/to-sshfs"
        mkfifo "$ROOT/to-server" "$ROOT/to-sshfs"
        # sshfs stays in the foreground. Each end opens first the FIFO the other opens first, so that
        # neither waits for a writer who waits in turn.
        "$SFTP_SERVER" <"$ROOT/to-server" >"$ROOT/to-sshfs" &
        SFTP=$!
        sshfs -o passive -f ":$STORE" "$APPS" >"$ROOT/to-server" <"$ROOT/to-sshfs" &
        FUSE=$!
        await_mount ;;
      no-rename-flags)
        rm -rf "$APPS" && mkdir "$APPS"
        return ;;
    esac
    mountpoint -q "$APPS" || fail "nothing is mounted on the Applications folder"
    echo "the Applications folder: $(findmnt -n -o FSTYPE,SOURCE --target "$APPS")" >&2
  }
  # unmount: lazily only when a plain unmount fails (something of a stopped run still in it, which sshfs
  # would then serve until it ends): no mount is left behind either way.
  unmount() {
    if mountpoint -q "$APPS"; then
      case "$FS" in
        exfat) umount "$APPS" || { umount -l "$APPS"; kill "$FUSE" 2>/dev/null || true; } ;;
        *)
          fusermount -u "$APPS" || {
            fusermount -u -z "$APPS"
            [ -z "$FUSE" ] || kill "$FUSE" "$SFTP" 2>/dev/null || true
          } ;;
      esac
    fi
    [ -z "$FUSE" ] || wait "$FUSE" || true
    [ -z "$SFTP" ] || wait "$SFTP" || true
    FUSE=
    SFTP=
  }
  cleanup() {
    unmount || true
    [ -z "$LOOP" ] || losetup -d "$LOOP" || true
    rm -rf "$ROOT"
  }
  on_exit cleanup
  mkdir -p "$APPS" "$ROOT/Users/$LOGIN/Desktop"

  if [ "$FS" = exfat ]; then
    truncate -s 256M "$ROOT/exfat.img"
    LOOP=$(losetup -f --show "$ROOT/exfat.img") || fail "losetup did not attach the image"
  fi
  . "$HERE/choice-setup.sh"
  BUNDLE=$(choice_bundle "$MAKE_BUNDLE" "$INSTALLER" "$ROOT/work" "$ROOT/Users/$LOGIN/Desktop")
  EXE="$BUNDLE/Contents/MacOS/$(basename "$INSTALLER")"
  TOOL_EXE=
  if [ "$FS" = sshfs ]; then
    mkdir -p "$ROOT/tool"
    printf '%s\n' "$TOOL_BYTES" >"$ROOT/tool/bytes"
    cat >"$ROOT/tool/setup.txt" <<DESC
app = Tool Setup
executable = $INSTALLER
data.2 = 1
text.7 = Single Tool
text.9 = Single Tool Installer
DESC
    TOOL_BUNDLE=$("$MAKE_BUNDLE" "$ROOT/tool/setup.txt" "$ROOT/Users/$LOGIN/Desktop" | tail -1)
    "$FILE_PAYLOAD" "$TOOL_BUNDLE/Contents/Resources/Data2" "Single Tool" "$ROOT/tool/bytes"
    TOOL_EXE="$TOOL_BUNDLE/Contents/MacOS/$(basename "$INSTALLER")"
  fi
  FAILED=
  # session RUN...: the runs, one after another, on a fresh mount of an empty file system.
  session() {
    mount_empty
    STATUS=0
    VORNEL_HOST_ROOT="$ROOT" STORE="$STORE" EXE="$EXE" TOOL_EXE="$TOOL_EXE" RUNS="$*" STAGE=inside \
      "$HERE/x-server.sh" "$0" "$INSTALLER" "$MAKE_BUNDLE" "$FILE_PAYLOAD" "$REFUSE_RENAME_FLAGS" "$ARTIFACTS" "$FS" ||
      STATUS=$?
    unmount
    [ "$STATUS" -eq 0 ] || FAILED="$FAILED $*"
  }
  session fresh
  session reinstall second-reinstall
  [ -z "$TOOL_EXE" ] || session single-file
  [ -z "$FAILED" ] || fail "failed:$FAILED"
  echo "ok: $FS: each run installed the product and left nothing else; screenshots $ARTIFACTS/$NAME-*.png"
  ;;
inside)
  . "$HERE/windows.sh"
  . "$HERE/choice-setup.sh"
  APPS="$VORNEL_HOST_ROOT/Applications"
  PRODUCT="$APPS/Choice Product"
  PID=
  RUN=
  # The failure of one run (each runs in a subshell of its own): says why, keeps a screenshot while the
  # installer runs, and ends it.
  fail() {
    echo "FAIL: $FS $RUN: $*" >&2
    if [ -n "$PID" ]; then
      import -window root "$ARTIFACTS/$NAME-$RUN-stuck.png" || true
      kill "$PID" 2>/dev/null || true
    fi
    exit 1
  }
  names() { ls -A "$STORE" | tr '\n' '|'; }
  # held: what the Applications folder holds, and the product's items when it is a folder.
  held() {
    echo "the Applications folder holds: $(names)"
    [ ! -d "$STORE/Choice Product" ] || echo "the product holds: $(choice_installed "$STORE/Choice Product")"
  }
  # installer EXE: starts that installer in the background, with the refused rename flags where they are
  # the file system's; sets PID.
  installer() {
    if [ "$FS" = no-rename-flags ]; then
      # The sanitizer's runtime, which would have to come first, comes after the preloaded library.
      LD_PRELOAD="$REFUSE_RENAME_FLAGS${LD_PRELOAD:+ $LD_PRELOAD}" \
        ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" "$1" &
    else
      "$1" &
    fi
    PID=$!
  }
  # ended_alone: waits for the installer to end with 0, answering each message it shows (each fails
  # the run).
  ended_alone() {
    answer_until_it_ends "$PID" "$WID" "$NAME-$RUN"
    PID=
    echo "$RUN: $MESSAGES message(s); $(held)" >&2
    [ "$MESSAGES" -eq 0 ] || fail "$MESSAGES message(s) shown: $NAME-$RUN-message-*.png"
  }
  # install_choices: installs the choice setup as a person would and checks the Applications folder.
  install_choices() {
    installer "$EXE"
    pick_second_and_first "$NAME-$RUN"
    ended_alone
    [ "$(names)" = "Choice Product|" ] || fail "the Applications folder holds: $(names)"
    FOUND=$(choice_installed "$STORE/Choice Product")
    [ "$FOUND" = "$CHOICE_PICKED" ] || fail "installed '$FOUND', expected '$CHOICE_PICKED'"
  }
  # install_tool: installs the single-file product (Install, no choices) and checks that it is that file.
  install_tool() {
    installer "$TOOL_EXE"
    WID=$(shown "Single Tool Installer" "$NAME-$RUN")
    xdotool mousemove --window "$WID" 1 1 key --clearmodifiers Return   # Install
    ended_alone
    [ "$(names)" = "Single Tool|" ] || fail "the Applications folder holds: $(names)"
    TOOL="$STORE/Single Tool"
    KIND=$(stat -c '%F %a' "$TOOL")
    [ "$KIND" = "regular file 755" ] || fail "the tool is a $KIND, not a regular file of mode 755"
    [ "$(cat "$TOOL")" = "$TOOL_BYTES" ] || fail "the tool's bytes are not the payload's"
  }

  FAILED=
  for RUN in $RUNS; do
    case "$RUN" in
      fresh) (install_choices) ;;
      reinstall) (mkdir "$PRODUCT" && echo "Choice Product 1.0" >"$PRODUCT/old.txt" && install_choices) ;;
      # An installation the reinstall made is an old one now; whatever else it left stays.
      second-reinstall) ( ([ ! -d "$PRODUCT" ] || echo "Choice Product 1.0" >"$PRODUCT/old.txt") && install_choices) ;;
      single-file) (install_tool) ;;
    esac || FAILED="$FAILED $RUN"
  done
  # Each failed run has said why.
  [ -z "$FAILED" ] || exit 1
  ;;
esac
