# Sourced by the black-box drivers inside the X server. Waits end on their condition, however
# loaded the machine; the test's time-out bounds them, and the log's last line says what was awaited.

# running PID: whether that process is there and has not ended (a zombie has).
running() {
  state=$(ps -o stat= -p "$1" 2>/dev/null) && [ "${state#Z}" = "$state" ]
}

# window TITLE [PID]: waits for a shown window with exactly that title (of that process only, when
# given) and prints its id; fails when that process ends first. A window that closes while xdotool
# looks at it ends xdotool with an X error and no id: it looks again.
window() {
  echo "waiting for the window \"$1\"${2:+ of process $2}" >&2
  until found=$(xdotool search --onlyvisible ${2:+--all --pid "$2"} --name "^$1\$" 2>/dev/null | head -1) &&
    [ -n "$found" ]; do
    [ -z "${2:-}" ] || running "$2" || { echo "process $2 ended without the window \"$1\"" >&2; return 1; }
    sleep 0.1
  done
  echo "$found"
}

# shown TITLE NAME [PID]: waits for the window (of that process only, when given, and then gives it
# the focus, which another installer's window may hold), lets it draw, keeps a screenshot NAME.png in
# $ARTIFACTS and prints its id. The driver's fail() says what went wrong.
shown() {
  ID=$(window "$1" "${3:-}") || fail "the window \"$1\" did not appear"
  [ -z "${3:-}" ] || xdotool windowfocus --sync "$ID"
  sleep 0.5
  import -window root "$ARTIFACTS/$2.png"
  echo "$ID"
}

# shown_focused TITLE NAME: shown, once the window has taken the keyboard focus by itself, as the
# installer's windows do: a window that comes up without it leaves the run waiting.
shown_focused() {
  ID=$(window "$1") || fail "the window \"$1\" did not appear"
  echo "waiting for the window \"$1\" to get the keyboard focus" >&2
  until [ "$(xdotool getwindowfocus 2>/dev/null || true)" = "$ID" ]; do sleep 0.1; done
  sleep 0.5
  import -window root "$ARTIFACTS/$2.png"
  echo "$ID"
}

# to_the_payload WID NAME [PID]: from the sample installer's window WID, a person's way to its payload
# step: Install, then the notes, the agreement, the install choice and the options, each as offered,
# with screenshots NAME-*.png; with PID, each window that process's own (shown).
to_the_payload() {
  xdotool windowfocus --sync "$1"
  xdotool key --clearmodifiers Return   # Install
  shown "Pre-Installation Notes" "$2-notes" "${3:-}" >/dev/null
  xdotool key --clearmodifiers Return   # OK
  shown "License Agreement" "$2-agreement" "${3:-}" >/dev/null
  xdotool key --clearmodifiers Return   # I Agree
  shown "Pick One Choice" "$2-choice" "${3:-}" >/dev/null
  xdotool key --clearmodifiers Return   # Continue
  shown "Select Options" "$2-options" "${3:-}" >/dev/null
  xdotool key --clearmodifiers Return   # Continue
}

# others PID WINDOW: the ids of that process's shown windows besides WINDOW (message boxes), the
# selection dialogs of to_the_payload, which may still be closing, left out.
others() {
  for ID in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do
    [ "$ID" != "$2" ] && TITLE=$(xdotool getwindowname "$ID" 2>/dev/null) || continue
    case "$TITLE" in "Pick One Choice" | "Select Options") continue ;; esac
    echo "$ID"
  done
}

# other_window PID WINDOW: the first of others, or nothing.
other_window() {
  others "$1" "$2" | head -1
}

# message_of PID WINDOW WHAT: waits for a message of that process besides its window WINDOW (the first of
# others) and prints its id; fails (through the driver's fail) when the process, which WHAT names, ends
# without one.
message_of() {
  echo "waiting for the message of $3" >&2
  until found=$(other_window "$1" "$2") && [ -n "$found" ]; do
    kill -0 "$1" 2>/dev/null || fail "$3 ended without a message"
    sleep 0.1
  done
  echo "$found"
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

# stuck WHY: a driver's fail(): says why, keeps a screenshot $NAME-stuck.png, ends the installer $PID when
# one runs, and exits with 1.
stuck() {
  echo "FAIL: $1" >&2
  import -window root "$ARTIFACTS/$NAME-stuck.png" || true
  [ -z "${PID:-}" ] || kill "$PID" 2>/dev/null || true
  exit 1
}

# answer_until_it_ends PID WINDOW NAME: waits for that installer to end, answering each message it shows
# (a window besides WINDOW) with OK, each kept as a screenshot NAME-message-N.png; fails (through the
# driver's fail) unless it ends with 0. MESSAGES then holds how many it answered.
answer_until_it_ends() {
  echo "waiting for the installer to end, answering its messages" >&2
  MESSAGES=0
  while kill -0 "$1" 2>/dev/null; do
    MESSAGE=$(other_window "$1" "$2")
    if [ -n "$MESSAGE" ]; then
      MESSAGES=$((MESSAGES + 1))
      sleep 0.5
      import -window root "$ARTIFACTS/$3-message-$MESSAGES.png"
      xdotool windowfocus --sync "$MESSAGE" key --clearmodifiers Return   # OK
      # Counted once: gone before the next look.
      while others "$1" "$2" | grep -qx "$MESSAGE"; do sleep 0.1; done
    fi
    sleep 0.1
  done
  STATUS=0
  wait "$1" || STATUS=$?
  [ "$STATUS" -eq 0 ] || fail "exit status $STATUS"
}

# traced_program TRACER PROGRAM: waits for the child of strace TRACER that runs PROGRAM and prints its pid.
# strace may first start a short-lived child of its own (to try its system-call filter), which must not be
# taken for the program. The driver's fail() says when strace ends first.
traced_program() {
  program=$(realpath "$2")
  while :; do
    for child in $(pgrep -P "$1"); do
      [ "$(readlink "/proc/$child/exe" 2>/dev/null)" = "$program" ] && echo "$child" && return
    done
    kill -0 "$1" 2>/dev/null || fail "strace ended before it started $2"
    sleep 0.05
  done
}
