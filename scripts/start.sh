#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the simulator and starts it on this desktop, with the arguments given
# (scripts/start.sh --xid 0123456789AB http://127.0.0.1:8080/; --help lists them).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh quorlane-simulator manual_page

# What is set here is the script's, not the user's: named in
# QUORLANE_LAUNCHER_SET, it does not reach the programs that links start.
launcher_set=()
if [ "$(id -u)" -eq 0 ] && [ -z "${QTWEBENGINE_DISABLE_SANDBOX:-}" ]; then
  echo "Running as root: the browser engine's sandbox cannot run as root, so it is switched off for this run." >&2
  export QTWEBENGINE_DISABLE_SANDBOX=1
  launcher_set+=(QTWEBENGINE_DISABLE_SANDBOX)
fi
export QUORLANE_LAUNCHER_SET="${launcher_set[*]}"
# Without a display the program itself says so (and --help needs none).
exec build/app/quorlane-simulator "$@"
