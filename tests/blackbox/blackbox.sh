#!/bin/sh
# Runs the real installer binary from a sample bundle under Xvfb and drives it with xdotool:
#   blackbox.sh INSTALLER MAKE-BUNDLE ARTIFACT-FOLDER SCENARIO
# Scenarios: quit-button, ctrl-q; install-accept (notes and agreement accepted), install-decline (the
# agreement declined), install-folder-cancel (a setup that asks for the folder; the folder dialog
# cancelled). Each waits for the dressed window and every window after it, keeps their screenshots in
# ARTIFACT-FOLDER, acts as a person would, and checks that the installer ends with 0.
set -eu
INSTALLER=$(realpath "$1")
MAKE_BUNDLE=$(realpath "$2")
ARTIFACTS=$3
SCENARIO=$4
HERE=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$ARTIFACTS"
ARTIFACTS=$(realpath "$ARTIFACTS")

. "$HERE/../../scripts/on-exit.sh"
ROOT=$(mktemp -d)
on_exit 'rm -rf "$ROOT"'
LOGIN=$(id -un)
mkdir -p "$ROOT/Applications" "$ROOT/Users/$LOGIN/Desktop"
ASK_FOR_FOLDER=
# An accepted install lasts long enough (12 MiB, some 2.5 seconds of unpacking wait) to see its progress bar.
[ "$SCENARIO" = install-accept ] && export SAMPLE_FILLER_MIB=12
[ "$SCENARIO" = install-folder-cancel ] && ASK_FOR_FOLDER="data.2 = 0"
BUNDLE=$("$HERE/../../tools/sample-bundle.sh" "$MAKE_BUNDLE" "$INSTALLER" "$ROOT/Users/$LOGIN/Desktop" \
  ${ASK_FOR_FOLDER:+"$ASK_FOR_FOLDER"} | tail -1)
EXE="$BUNDLE/Contents/MacOS/$(basename "$INSTALLER")"

export VORNEL_HOST_ROOT="$ROOT" ARTIFACTS SCENARIO EXE
"$HERE/x-server.sh" "$HERE/drive.sh"
