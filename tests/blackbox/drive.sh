#!/bin/sh
# The part of a black-box run inside the X server (see blackbox.sh).
set -eu
fail() { echo "FAIL: $*" >&2; kill "$PID" 2>/dev/null || true; exit 1; }
. "$(dirname "$0")/windows.sh"

"$EXE" &
PID=$!
WID=$(shown_focused "Sample Product Installer" "$SCENARIO")
# The installer brings itself to the front: its window comes up with the keyboard focus, unasked.
case "$SCENARIO" in
  quit-button) xdotool mousemove --window "$WID" 244 208 click 1 ;;   # the middle of Quit
  ctrl-q) xdotool key --clearmodifiers ctrl+q ;;
  install-*)
    xdotool key --clearmodifiers Return   # Install, the default button
    shown_focused "Pre-Installation Notes" "$SCENARIO-notes" >/dev/null
    xdotool key --clearmodifiers Return   # OK
    AGREEMENT=$(shown_focused "License Agreement" "$SCENARIO-agreement")
    case "$SCENARIO" in
      install-decline) xdotool mousemove --window "$AGREEMENT" 538 380 click 1 ;;   # the middle of Quit
      *) xdotool key --clearmodifiers Return ;;                                      # I Agree
    esac
    if [ "$SCENARIO" != install-decline ]; then
      # The sample offers install choices and options: a person takes them as offered.
      shown_focused "Pick One Choice" "$SCENARIO-choice" >/dev/null
      xdotool key --clearmodifiers Return   # Continue, with the first choice
      shown_focused "Select Options" "$SCENARIO-options" >/dev/null
      xdotool key --clearmodifiers Return   # Continue, with no option
    fi
    if [ "$SCENARIO" = install-accept ]; then
      sleep 1
      import -window root "$ARTIFACTS/$SCENARIO-progress.png"
    fi
    if [ "$SCENARIO" = install-folder-cancel ]; then
      shown_focused "Find Directory" "$SCENARIO-folder" >/dev/null
      xdotool key --clearmodifiers Escape
    fi
    ;;
  *) fail "unknown scenario $SCENARIO" ;;
esac
echo "waiting for the installer to end after $SCENARIO" >&2
STATUS=0
wait "$PID" || STATUS=$?
[ "$STATUS" -eq 0 ] || fail "exit status $STATUS"
case "$SCENARIO" in
  install-decline | install-folder-cancel)
    [ -z "$(ls -A "$VORNEL_HOST_ROOT/Applications")" ] || fail "something was installed after $SCENARIO"
    # The folder dialog opened beside the installer, where a picked folder would have taken the product.
    [ -z "$(find "$VORNEL_HOST_ROOT/Users" -name 'Sample Product*')" ] || fail "something was installed after $SCENARIO" ;;
esac
if [ "$SCENARIO" = install-accept ]; then
  PRODUCT="$VORNEL_HOST_ROOT/Applications/Sample Product"
  [ -x "$PRODUCT/Sample Product.app/Contents/MacOS/Sample Product" ] || fail "the product was not installed"
  [ "$(readlink "$PRODUCT/Guide")" = "Documents/Guide.txt" ] || fail "the product's link was not installed"
  [ ! -e "$PRODUCT.zip" ] || fail "the working archive was left"
  [ "$(cat "$PRODUCT/Documents/Tools.txt")" = "Standard tools" ] || fail "the first choice was not merged in"
  [ -e "$PRODUCT/Documents/Guide.txt" ] || fail "the choice's merge lost a file of the product"
  [ ! -e "${PRODUCT}_Choice" ] && [ ! -e "$PRODUCT/Examples" ] || fail "a temporary folder or an unpicked option is there"
  # The execute-after program runs on its own; give it a moment.
  for _ in $(seq 1 300); do
    [ -e "$VORNEL_HOST_ROOT/Users/Shared/Sample Product installed" ] && break
    sleep 0.1
  done
  [ -e "$VORNEL_HOST_ROOT/Users/Shared/Sample Product installed" ] || fail "the execute-after program did not run"
fi
echo "ok: $SCENARIO ended with 0; screenshots $ARTIFACTS/$SCENARIO*.png"
