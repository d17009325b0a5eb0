#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the given .deb with lintian and its desktop entry with
# desktop-file-validate, installs it with its dependencies, starts the installed program
# under Xvfb, checks that its window appears, and removes the package again.
set -euo pipefail
deb=$(realpath "$1")

# Debian's checks: no error or warning from lintian (its notes are shown),
# and a desktop entry the desktop's own validator takes.
lintian --allow-root --info --fail-on error,warning "$deb"
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/applications/quorlane-simulator.desktop > "${TMPDIR:-/tmp}/quorlane-simulator.desktop"
desktop-file-validate "${TMPDIR:-/tmp}/quorlane-simulator.desktop"
rm -f "${TMPDIR:-/tmp}/quorlane-simulator.desktop"
grep -qx 'Categories=Development;WebDevelopment;' "$(dirname "$0")/../packaging/quorlane-simulator.desktop" \
  || { echo "the desktop entry names other than one main category" >&2; exit 1; }

export DEBIAN_FRONTEND=noninteractive
# Only what it depends on: the recommended handler of links (xdg-utils) and
# its own recommendations would stay on the machine after the check.
apt-get install -y -qq --no-install-recommends "$deb" >/dev/null
trap 'apt-get remove -y -qq quorlane-simulator >/dev/null' EXIT
dpkg-query -W -f='installed ${Package} ${Version}, depends on: ${Depends}\n' quorlane-simulator

# The manual page and the desktop entry that hands the program an address.
test -f /usr/share/man/man1/quorlane-simulator.1.gz || { echo "no manual page installed" >&2; exit 1; }
zcat /usr/share/man/man1/quorlane-simulator.1.gz | grep -q 'remote.-debugging.-port' \
  || { echo "the manual page does not describe the options" >&2; exit 1; }
grep -qx 'Exec=quorlane-simulator %u' /usr/share/applications/quorlane-simulator.desktop \
  || { echo "the desktop entry passes no address" >&2; exit 1; }
test -f /usr/share/icons/hicolor/scalable/apps/quorlane-simulator.svg || { echo "no scalable icon installed" >&2; exit 1; }
test -f /usr/share/doc/quorlane-simulator/copyright || { echo "no copyright file installed" >&2; exit 1; }
dpkg-query -W -f='${Recommends}\n' quorlane-simulator | grep -qw xdg-utils \
  || { echo "xdg-utils is not recommended" >&2; exit 1; }
/usr/bin/quorlane-simulator --version

export QTWEBENGINE_DISABLE_SANDBOX=1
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
