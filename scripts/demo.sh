#!/bin/sh
# Builds the installer and a sample installer bundle, then runs it: with a display the window opens
# there; without one it runs under Xvfb, where the black-box driver presses Install, accepts the
# pre-installation notes and the licence agreement, takes the install choice and options as offered,
# and keeps a screenshot of each window in demo-out/.
# Everything the installer touches lies below demo-out/root (its "/"), and nothing else stays after it.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
"$ROOT/scripts/install-deps.sh"
. "$ROOT/scripts/on-exit.sh"
. "$ROOT/scripts/toolkit-folders.sh"
on_exit remove_toolkit_folders
own_runtime_folder
cmake -S "$ROOT" -B "$ROOT/build/plain" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
ninja -C "$ROOT/build/plain" vornel-installer make-bundle

OUT="$ROOT/demo-out"
HOST="$OUT/root"
LOGIN=$(id -un)
rm -rf "$HOST"
mkdir -p "$HOST/Applications" "$HOST/Users/$LOGIN/Desktop"
BUNDLE=$(SAMPLE_FILLER_MIB=12 "$ROOT/tools/sample-bundle.sh" "$ROOT/build/plain/tools/make-bundle" \
  "$ROOT/build/plain/app/vornel-installer" "$HOST/Users/$LOGIN/Desktop" | tail -1)
EXE="$BUNDLE/Contents/MacOS/vornel-installer"
export VORNEL_HOST_ROOT="$HOST"
echo "Sample bundle: $BUNDLE"

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  # A child where its runtime folder must go after it.
  [ -n "$TOOLKIT_RUNTIME" ] || exec "$EXE"
  "$EXE"
  exit
fi

# Headless: the black-box driver goes through the install run as a person would.
note_x_sockets
EXE="$EXE" ARTIFACTS="$OUT" SCENARIO=install-accept "$ROOT/tests/blackbox/x-server.sh" \
  "$ROOT/tests/blackbox/drive.sh"
mv "$OUT/install-accept.png" "$OUT/screenshot.png"
mv "$OUT/install-accept-notes.png" "$OUT/notes.png"
mv "$OUT/install-accept-agreement.png" "$OUT/agreement.png"
mv "$OUT/install-accept-progress.png" "$OUT/install-progress.png"
echo "No display: the installer ran under Xvfb. Its window is in $OUT/screenshot.png, the notes and the"
echo "agreement it showed after Install in $OUT/notes.png and $OUT/agreement.png, the install's progress in"
echo "$OUT/install-progress.png. It installed the sample product into $HOST/Applications:"
ls -l "$HOST/Applications/Sample Product"
