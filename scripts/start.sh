#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the simulator and starts it on this desktop, with the arguments given
# (scripts/start.sh --xid 0123456789AB http://127.0.0.1:8080/; --help lists them).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh quorlane-simulator manual_page

if [ "$(id -u)" -eq 0 ] && [ -z "${QTWEBENGINE_DISABLE_SANDBOX:-}" ]; then
  echo "Running as root: the browser engine's sandbox cannot run as root, so it is switched off for this run." >&2
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi
export QT_LOGGING_RULES="${QT_LOGGING_RULES:-qt.webenginecontext.info=false}"
# Without a display the program itself says so (and --help needs none).
exec build/app/quorlane-simulator "$@"
