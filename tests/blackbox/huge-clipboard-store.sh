#!/bin/sh
# The real installer under Xvfb with an execute-before program that asks it to wait ("VornelWait")
# and then puts an 8 GiB sparse file in the clipboard store's place. The store is read within its
# bound: the file reads as an unreadable store does, the installer goes on and shows its window,
# and quits with 0 on Ctrl-Q. It runs under a 4 GiB address-space limit (under AddressSanitizer,
# which needs more, a 1 GiB limit on each allocation), so a read of the whole file fails plainly.
#   huge-clipboard-store.sh INSTALLER MAKE-BUNDLE ARTIFACT-FOLDER SANITIZED(0|1)
set -eu
INSTALLER=$(realpath "$1")
MAKE_BUNDLE=$(realpath "$2")
ARTIFACTS=$3
SANITIZED=$4
HERE=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$ARTIFACTS"
ARTIFACTS=$(realpath "$ARTIFACTS")

. "$HERE/../../scripts/on-exit.sh"
ROOT=$(mktemp -d)
on_exit 'rm -rf "$ROOT"'
LOGIN=$(id -un)
mkdir -p "$ROOT/Applications" "$ROOT/Users/$LOGIN/Desktop" "$ROOT/work"
# The store is the user's alone, as the installer left it: the program keeps it so, replacing its
# file through a rename as the store's own writer does.
cat >"$ROOT/work/before.sh" <<'PROGRAM'
#!/bin/sh
STORE="$VORNEL_HOST_ROOT/Users/$(id -un)/.cache/vornel/clipboard"
umask 077
printf VornelWait >"$STORE/text.new" && mv "$STORE/text.new" "$STORE/text"
sleep 5
truncate -s 8G "$STORE/huge"
touch "$STORE/../replacing"
mv "$STORE/huge" "$STORE/text"
PROGRAM
BUNDLE=$("$HERE/../../tools/sample-bundle.sh" "$MAKE_BUNDLE" "$INSTALLER" "$ROOT/Users/$LOGIN/Desktop" \
  "resource.before.sh < $ROOT/work/before.sh" "data.8 = before.sh" | tail -1)
chmod 755 "$BUNDLE/Contents/Resources/before.sh"

if [ "$SANITIZED" = 1 ]; then
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}max_allocation_size_mb=1024"
  LIMIT=unlimited
else
  LIMIT=4194304
fi
export HERE VORNEL_HOST_ROOT="$ROOT" ARTIFACTS LIMIT EXE="$BUNDLE/Contents/MacOS/$(basename "$INSTALLER")"
"$HERE/x-server.sh" sh -eu -c '
  fail() { echo "FAIL: $*" >&2; kill "$PID" 2>/dev/null || true; exit 1; }
  . "$HERE/windows.sh"
  sh -c "ulimit -v $LIMIT && exec \"\$EXE\"" &
  PID=$!
  STORE="$VORNEL_HOST_ROOT/Users/$(id -un)/.cache/vornel"
  echo "waiting for the installer window after the store was replaced" >&2
  until WID=$(xdotool search --onlyvisible --name "^Sample Product Installer\$" 2>/dev/null | head -1) &&
      [ -n "$WID" ]; do
    if ! kill -0 "$PID" 2>/dev/null; then
      STATUS=0
      wait "$PID" || STATUS=$?
      fail "the installer ended with status $STATUS before showing its window"
    fi
    sleep 0.1
  done
  [ -e "$STORE/replacing" ] || fail "the window came before the program replaced the store: its wait was not seen"
  [ "$(stat -c %s "$STORE/clipboard/text")" -eq 8589934592 ] || fail "the store no longer holds the huge file"
  sleep 0.5
  import -window root "$ARTIFACTS/huge-clipboard-store.png"
  quit_with_ctrl_q "$WID"
  echo "ok: an 8 GiB store after VornelWait reads as unreadable; the window came; Ctrl-Q ended with 0"
'
