#!/bin/sh
# A setup with three install choices and two install options, run as a person would under Xvfb:
#   choices.sh INSTALLER MAKE-BUNDLE ARTIFACT-FOLDER
# Install, pick the second choice and the first option, Continue twice; the installed folder then
# holds the payload, the second choice's files and the option's files, and nothing else.
set -eu
INSTALLER=$(realpath "$1")
MAKE_BUNDLE=$(realpath "$2")
ARTIFACTS=$3
mkdir -p "$ARTIFACTS"
ARTIFACTS=$(realpath "$ARTIFACTS")

if [ "${INSIDE_X:-}" != 1 ]; then
  ROOT=$(mktemp -d)
  trap 'rm -rf "$ROOT"' EXIT
  LOGIN=$(id -un)
  mkdir -p "$ROOT/Applications" "$ROOT/Users/$LOGIN/Desktop"
  WORK="$ROOT/work"
  mkdir -p "$WORK/product" "$WORK/one" "$WORK/two/Plugins" "$WORK/three" "$WORK/docs" "$WORK/samples"
  echo payload > "$WORK/product/app.txt"
  echo one > "$WORK/one/one.txt"
  echo two > "$WORK/two/two.txt"
  echo plugin > "$WORK/two/Plugins/two.plugin"
  echo three > "$WORK/three/three.txt"
  echo docs > "$WORK/docs/manual.txt"
  echo samples > "$WORK/samples/sample.txt"
  cat > "$WORK/setup.txt" <<DESC
app = Choice Setup
executable = $INSTALLER
data.2 = 1
text.7 = Choice Product
text.9 = Choice Product Installer
payload = product
choice.1 = One,one.zip,Choice Product,The first edition
choice.1.folder = one
choice.2 = Two,two.zip,Choice Product,The second edition
choice.2.folder = two
choice.3 = Three,three.zip,Choice Product,The third edition
choice.3.folder = three
option.1 = Docs,docs.zip,Docs,The manual
option.1.folder = docs
option.2 = Samples,samples.zip,Samples,Sample files
option.2.folder = samples
DESC
  BUNDLE=$("$MAKE_BUNDLE" "$WORK/setup.txt" "$ROOT/Users/$LOGIN/Desktop" | tail -1)
  export VORNEL_HOST_ROOT="$ROOT" EXE="$BUNDLE/Contents/MacOS/$(basename "$INSTALLER")" INSIDE_X=1
  "$(dirname "$0")/x-server.sh" "$0" "$@"
  INSTALLED="$ROOT/Applications/Choice Product"
  FOUND=$(cd "$INSTALLED" && find . -mindepth 1 | LC_ALL=C sort | tr '\n' ' ')
  EXPECTED="./Docs ./Docs/manual.txt ./Plugins ./Plugins/two.plugin ./app.txt ./two.txt "
  if [ "$FOUND" != "$EXPECTED" ]; then
    echo "FAIL: installed '$FOUND', expected '$EXPECTED'" >&2
    exit 1
  fi
  [ -z "$(ls "$ROOT/Applications" | grep -v '^Choice Product$' || true)" ] || { echo "FAIL: left beside it: $(ls "$ROOT/Applications")" >&2; exit 1; }
  echo "ok: the second choice and the first option are installed"
  exit 0
fi

# Inside the X server.
fail() { echo "FAIL: $*" >&2; kill "$PID" 2>/dev/null || true; exit 1; }
. "$(dirname "$0")/windows.sh"

"$EXE" &
PID=$!
WID=$(window "Choice Product Installer") || fail "the installer window did not appear"
sleep 0.5
xdotool mousemove --window "$WID" 1 1 key --clearmodifiers Return
CHOICE=$(window "Pick One Choice") || fail "the choice dialog did not appear"
sleep 0.5
# Row i's mark lies at left 26, top 24 + 32 x i of the dialog.
xdotool mousemove --window "$CHOICE" 26 56 click 1
sleep 0.3
import -window root "$ARTIFACTS/choices-choice.png"
xdotool key --clearmodifiers Return
OPTIONS=$(window "Select Options") || fail "the options dialog did not appear"
sleep 0.5
xdotool mousemove --window "$OPTIONS" 26 24 click 1
sleep 0.3
import -window root "$ARTIFACTS/choices-options.png"
xdotool key --clearmodifiers Return
for _ in $(seq 1 300); do
  kill -0 "$PID" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$PID" 2>/dev/null && { import -window root "$ARTIFACTS/choices-stuck.png"; fail "the installer did not end"; }
STATUS=0
wait "$PID" || STATUS=$?
[ "$STATUS" -eq 0 ] || fail "exit status $STATUS"
