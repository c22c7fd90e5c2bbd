#!/bin/sh
# Installs the Debian packages the build, the tests and the demo need.
# Runs apt-get only when something is missing, so repeated runs are quick.
set -eu
PACKAGES="cmake ninja-build g++ pkg-config qt6-base-dev libgl-dev libgtest-dev libgmock-dev \
libbenchmark-dev clang libclang-rt-14-dev libxcb1-dev xvfb xauth xdotool x11-utils imagemagick \
time strace fonts-dejavu-core libcpp-httplib-dev libssl-dev curl openssl libarchive-dev libarchive-tools zlib1g-dev \
bindfs exfat-fuse exfatprogs sshfs openssh-sftp-server cmark"
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $missing
fi
