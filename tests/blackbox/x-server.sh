#!/bin/sh
# x-server.sh COMMAND [ARGUMENT...]: runs the command in an X server of its own (Xvfb, 800x600, 24 bits)
# and exits with its status. The server takes a free display itself (-displayfd): black-box runs started
# side by side cannot meet on one display, as they can when each picks a number before its server runs
# (xvfb-run -a: a client then finds no server, or another run's).
set -eu
. "$(dirname "$0")/../../scripts/on-exit.sh"
SERVER_DIR=$(mktemp -d)
SERVER=
stop_server() {
  [ -z "$SERVER" ] || { kill "$SERVER" 2>/dev/null || true; wait "$SERVER" 2>/dev/null || true; }
  rm -rf "$SERVER_DIR"
}
on_exit stop_server

# One key for any display: the server takes every key of its file, whatever display it names, and the
# display is known only once the server runs. (Family 0xffff with no number matches every display.)
export XAUTHORITY="$SERVER_DIR/Xauthority"
: >"$XAUTHORITY"
printf 'ffff 0000  0000  0012 4d49542d4d414749432d434f4f4b49452d31 0010 %s\n' "$(mcookie)" |
  xauth -q -f "$XAUTHORITY" nmerge -

# The server writes its display's number to the pipe once clients may connect; it closes the pipe
# unwritten when it cannot start. It never resets: a server resets when its last client leaves (each
# of the drivers' polls is a client of its own), and drops a client that connects meanwhile, as the
# installer may while it starts.
mkfifo "$SERVER_DIR/display"
Xvfb -displayfd 3 -noreset -screen 0 800x600x24 -nolisten tcp -auth "$XAUTHORITY" \
  3>"$SERVER_DIR/display" >"$SERVER_DIR/log" 2>&1 &
SERVER=$!
NUMBER=
read -r NUMBER <"$SERVER_DIR/display" || true
[ -n "$NUMBER" ] || { echo "FAIL: Xvfb did not start: $(cat "$SERVER_DIR/log")" >&2; exit 1; }
export DISPLAY=":$NUMBER"

STATUS=0
"$@" || STATUS=$?
exit "$STATUS"
