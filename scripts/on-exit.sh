# Sourced by the scripts that make something they must take away again.
# on_exit COMMAND: COMMAND runs as the script ends: on success, on failure, and on a hangup, an interrupt or
# a termination, on none of which the shell runs its EXIT trap by itself. SIGKILL leaves it no chance. A
# later call replaces the command. An exec replaces the shell and its traps with it: run a last command
# as a child instead.
on_exit() {
  trap "$1" EXIT
  trap 'exit 129' HUP
  trap 'exit 130' INT
  trap 'exit 143' TERM
}
