#!/usr/bin/env bash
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
tree=$PWD
root=$tree/build-debian13/root
mirror=${DEBIAN13_MIRROR:-http://deb.debian.org/debian}

if [ "$(id -u)" -ne 0 ]; then
  echo "test-debian13.sh makes and enters a Debian 13 root: run it as root." >&2
  exit 1
fi
for tool in debootstrap rsync npm; do
  if ! command -v "$tool" >/dev/null; then
    DEBIAN_FRONTEND=noninteractive apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap rsync nodejs npm
    break
  fi
done

mounted=()
unmount_all() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount -l "${mounted[$i]}" 2>/dev/null || true
  done
}
trap unmount_all EXIT
mount_in_root() { # mount_in_root <target inside root> <mount arguments...>
  local target=$root$1
  shift
  mkdir -p "$target"
  if ! mountpoint -q "$target"; then
    mount "$@" "$target"
    mounted+=("$target")
  fi
}

if [ ! -e "$root/.quorlane-root-ready" ]; then
  echo "Making the Debian 13 root in $root (downloads a base system)..."
  mkdir -p "$root"
  debootstrap --variant=minbase --include=ca-certificates trixie "$root" "$mirror"
  cat >"$root/etc/apt/sources.list" <<EOF
deb $mirror trixie main
deb $mirror trixie-updates main
deb http://deb.debian.org/debian-security trixie-security main
EOF
  touch "$root/.quorlane-root-ready"
fi
cp /etc/resolv.conf "$root/etc/resolv.conf"

mount_in_root /proc -t proc proc
mount_in_root /sys -t sysfs sysfs
mount_in_root /dev --bind /dev
mount_in_root /dev/pts -t devpts devpts
mount_in_root /dev/shm -t tmpfs -o mode=1777 shm

echo "Copying the tree into the root..."
mkdir -p "$root/work/quorlane"
rsync -a --delete --exclude '/build*' --exclude '/.git' --exclude '/fuzz/crashes' \
  "$tree/" "$root/work/quorlane/"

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

root_env=(HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 TERM=dumb)
[ -n "${QUORLANE_SKIP_SANITIZERS:-}" ] && root_env+=("QUORLANE_SKIP_SANITIZERS=$QUORLANE_SKIP_SANITIZERS")
in_root() {
  chroot "$root" /usr/bin/env -i "${root_env[@]}" /bin/bash -c "$1"
}
in_root 'grep PRETTY_NAME /etc/os-release'
in_root 'cd /work/quorlane && scripts/test.sh'

echo "Packaging check: the .deb installs and starts on Debian 13..."
in_root 'cd /work/quorlane/build && cpack -G DEB >/dev/null && ls quorlane-simulator_*.deb'
in_root 'cd /work/quorlane && scripts/check-package.sh build/quorlane-simulator_*.deb'
