# Sourced, after on-exit.sh, by the scripts that run the installer outside a desktop session (the test
# command, the demo). Without XDG_RUNTIME_DIR the toolkit warns, makes "runtime-<login>" in /tmp and leaves it
# there; the first X server on a machine makes the servers' socket folder /tmp/.X11-unix and leaves it too.
# Set the removal (on_exit) before calling either of the first two.
TOOLKIT_RUNTIME=
X_SOCKETS=

# own_runtime_folder: where no runtime folder is set, gives the run one of its own (0700, as the toolkit wants).
own_runtime_folder() {
  [ -n "${XDG_RUNTIME_DIR:-}" ] && return
  TOOLKIT_RUNTIME=$(mktemp -d /tmp/vornel-runtime.XXXXXX)
  export XDG_RUNTIME_DIR="$TOOLKIT_RUNTIME"
}

# note_x_sockets: call before the run's first X server starts; the socket folder goes again at the end when
# it was not there before.
note_x_sockets() {
  [ -e /tmp/.X11-unix ] || X_SOCKETS=/tmp/.X11-unix
}

# remove_toolkit_folders: takes away what the run made of the two, the socket folder only while it is empty
# (another server may have started meanwhile).
remove_toolkit_folders() {
  [ -z "$TOOLKIT_RUNTIME" ] || rm -rf "$TOOLKIT_RUNTIME"
  [ -z "$X_SOCKETS" ] || rmdir "$X_SOCKETS" 2>/dev/null || true
}
