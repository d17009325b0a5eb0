#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Side-by-side benchmark: the simulator against a plain Qt window and a bare
# QWebEngineView, under Xvfb, A B C A B C. Prints medians and ratios.
# Usage: scripts/bench.sh [ROUNDS] [PAGE_ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh quorlane-simulator quorlane-baseline quorlane-plain-window
/usr/bin/python3 bench/run.py "$PWD/build/bench/quorlane-plain-window" "$PWD/build/bench/quorlane-baseline" \
  "$PWD/build/app/quorlane-simulator" "${1:-9}"
# What the pane keeps over a long run: 200 links, new windows against ordinary ones.
/usr/bin/python3 bench/windows.py "$PWD/build/app/quorlane-simulator" 200
# A page of 2,000 sub-resources with the Requests window closed, open, open
# with a search, and with --log to a file (PAGE_ROUNDS rounds, 5 by default).
/usr/bin/python3 bench/subresources.py "$PWD/build/app/quorlane-simulator" "${2:-5}"
