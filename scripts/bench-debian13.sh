#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the benchmark (scripts/bench.sh) on Debian 13 (Qt 6.8), inside the
# Debian 13 root that scripts/test-debian13.sh makes and keeps in
# build-debian13/root (made here too when it is missing). The tree is copied
# in and built there. Needs root (debootstrap, mounts, chroot).
# Usage: scripts/bench-debian13.sh [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-9}
case $rounds in
  '' | *[!0-9]* | 0)
    echo "bench-debian13.sh: ROUNDS must be a whole number above 0, not '$rounds'" >&2
    exit 2
    ;;
esac
. scripts/debian13-root.sh

in_root 'grep PRETTY_NAME /etc/os-release'
in_root "cd /work/quorlane && scripts/bench.sh $rounds"
