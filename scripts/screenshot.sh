#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the simulator and makes docs/screenshot.png of its window, and
# docs/requests.png of the Requests view beside it, under Xvfb, with pages
# loaded from a loopback server.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh quorlane-simulator
command -v import >/dev/null || { DEBIAN_FRONTEND=noninteractive apt-get install -y -qq imagemagick; }
/usr/bin/python3 scripts/screenshot.py "$PWD/build/app/quorlane-simulator" "$PWD/docs/screenshot.png" \
    "$PWD/docs/requests.png"
echo "docs/screenshot.png and docs/requests.png written"
