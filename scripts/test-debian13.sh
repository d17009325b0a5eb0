#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the whole test command (scripts/test.sh) on Debian 13 (Qt 6.8) as a
# second test platform, inside a Debian 13 root kept in build-debian13/root.
# The first run makes the root with debootstrap (installing debootstrap when
# it is missing) and downloads a whole system; later runs reuse it. The tree
# is copied in without its build folders; builds made inside the root are
# kept there between runs. Inside, scripts/test.sh installs the same packages
# as on Debian 12 (scripts/install-deps.sh), then builds and tests.
# Afterwards the .deb built there is installed, started under Xvfb and
# removed again. Needs root (debootstrap, mounts, chroot).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/debian13-root.sh

# npm does not reach its registry from inside the root: the Puppeteer
# example's modules are installed here from its lock file and copied into
# the root's build folders, where the e2e test finds them installed.
modules=$tree/build-debian13/puppeteer
mkdir -p "$modules"
cp examples/puppeteer/package.json examples/puppeteer/package-lock.json "$modules/"
(cd "$modules" && npm_config_cache=$modules/npm-cache npm_config_update_notifier=false npm ci --no-audit --no-fund)
for build in build build-sanitize; do
  rm -rf "$root/work/quorlane/$build/examples/puppeteer"
  mkdir -p "$root/work/quorlane/$build/examples/puppeteer"
  cp -a "$modules/package.json" "$modules/package-lock.json" "$modules/node_modules" \
    "$root/work/quorlane/$build/examples/puppeteer/"
done

[ -n "${QUORLANE_SKIP_SANITIZERS:-}" ] && root_env+=("QUORLANE_SKIP_SANITIZERS=$QUORLANE_SKIP_SANITIZERS")
in_root 'grep PRETTY_NAME /etc/os-release'
in_root 'cd /work/quorlane && scripts/test.sh'

echo "Packaging check: the .deb installs and starts on Debian 13..."
in_root 'cd /work/quorlane/build && cpack -G DEB >/dev/null && ls quorlane-simulator_*.deb'
in_root 'cd /work/quorlane && scripts/check-package.sh build/quorlane-simulator_*.deb'
