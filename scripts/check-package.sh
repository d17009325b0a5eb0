#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the given .deb with its dependencies, starts the installed program
# under Xvfb, checks that its window appears, and removes the package again.
set -euo pipefail
deb=$(realpath "$1")
export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq "$deb" >/dev/null
trap 'apt-get remove -y -qq quorlane-simulator >/dev/null' EXIT
dpkg-query -W -f='installed ${Package} ${Version}, depends on: ${Depends}\n' quorlane-simulator

# The manual page and the desktop entry that hands the program an address.
test -f /usr/share/man/man1/quorlane-simulator.1.gz || { echo "no manual page installed" >&2; exit 1; }
zcat /usr/share/man/man1/quorlane-simulator.1.gz | grep -q 'remote.-debugging.-port' \
  || { echo "the manual page does not describe the options" >&2; exit 1; }
grep -qx 'Exec=quorlane-simulator %u' /usr/share/applications/quorlane-simulator.desktop \
  || { echo "the desktop entry passes no address" >&2; exit 1; }
/usr/bin/quorlane-simulator --version

export QTWEBENGINE_DISABLE_SANDBOX=1 QT_LOGGING_RULES="qt.webenginecontext.info=false"
home=$(mktemp -d)
# xvfb-run gives the program its own display; xdotool waits for its window.
HOME=$home xvfb-run -a bash -c '
  /usr/bin/quorlane-simulator & pid=$!
  if ! timeout 20 xdotool search --sync --name "^Quorlane Simulator$" >/dev/null; then
    kill $pid 2>/dev/null; echo "the installed program showed no window within 20 s" >&2; exit 1
  fi
  kill $pid; wait $pid 2>/dev/null || true
  echo "the installed program showed its window"'
rm -rf "$home"
