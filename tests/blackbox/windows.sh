# Sourced by the black-box drivers inside the X server. Waits end on their condition, however
# loaded the machine; the test's time-out bounds them, and the log's last line says what was awaited.

# window TITLE [PID]: waits for a shown window with exactly that title (of that process only, when
# given) and prints its id. A window that closes while xdotool looks at it ends xdotool with an X
# error and no id: it looks again.
window() {
  echo "waiting for the window \"$1\"${2:+ of process $2}" >&2
  until found=$(xdotool search --sync --onlyvisible ${2:+--all --pid "$2"} --name "^$1\$" 2>/dev/null | head -1) &&
    [ -n "$found" ]; do
    sleep 0.1
  done
  echo "$found"
}

# shown TITLE NAME: waits for the window, lets it draw, keeps a screenshot NAME.png in $ARTIFACTS and
# prints its id. The driver's fail() says what went wrong.
shown() {
  ID=$(window "$1") || fail "the window \"$1\" did not appear"
  sleep 0.5
  import -window root "$ARTIFACTS/$2.png"
  echo "$ID"
}

# to_the_payload WID NAME: from the sample installer's window WID, a person's way to its payload step:
# Install, then the notes, the agreement, the install choice and the options, each as offered, with
# screenshots NAME-*.png.
to_the_payload() {
  xdotool windowfocus --sync "$1"
  xdotool key --clearmodifiers Return   # Install
  shown "Pre-Installation Notes" "$2-notes" >/dev/null
  xdotool key --clearmodifiers Return   # OK
  shown "License Agreement" "$2-agreement" >/dev/null
  xdotool key --clearmodifiers Return   # I Agree
  shown "Pick One Choice" "$2-choice" >/dev/null
  xdotool key --clearmodifiers Return   # Continue
  shown "Select Options" "$2-options" >/dev/null
  xdotool key --clearmodifiers Return   # Continue
}

# other_window PID WINDOW: prints the id of a shown window of the process besides WINDOW (a message
# box), or nothing.
other_window() {
  for ID in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do
    [ "$ID" != "$2" ] && xdotool getwindowname "$ID" >/dev/null 2>&1 && echo "$ID" && return
  done
  true
}

# quit_with_ctrl_q ID: types Ctrl-Q into that window and waits for the installer ($PID) to end; fails
# (through the driver's fail) unless it ends with 0.
quit_with_ctrl_q() {
  xdotool windowfocus --sync "$1"
  xdotool key --clearmodifiers ctrl+q
  echo "waiting for the installer to end after Ctrl-Q" >&2
  STATUS=0
  wait "$PID" || STATUS=$?
  [ "$STATUS" -eq 0 ] || fail "exit status $STATUS after Ctrl-Q"
}
