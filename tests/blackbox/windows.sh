# Sourced by the black-box drivers inside the X server. Waits end on their condition, however
# loaded the machine; the test's time-out bounds them, and the log's last line says what was awaited.

# window TITLE: waits for a shown window with exactly that title and prints its id. A window that
# closes while xdotool looks at it ends xdotool with an X error and no id: it looks again.
window() {
  echo "waiting for the window \"$1\"" >&2
  until found=$(xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -1) && [ -n "$found" ]; do
    sleep 0.1
  done
  echo "$found"
}
