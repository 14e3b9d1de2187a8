#!/usr/bin/env bash
# Checks Kestrova on one Debian release as a new user meets it, in a minimal
# chroot of that release made from the Debian archive:
#   1. tests      the README's test command, `bash tools/test.sh`
#   2. package    the package script, tools/package-deb.sh, its software
#                 centre metadata (appstreamcli) and lintian
#   3. install    `apt-get install` of the .deb it made
#   4. play       a short game between the two installed launchers under Xvfb
#                 (tools/check-package.sh play, as the package lane plays it)
#   5. purge      `apt-get purge`, and nothing of the package left behind
# Each step prints its time; the first failure stops the run with a message
# naming the step and a non-zero exit.
#
# Usage: tools/check-debian.sh RELEASE [OUTDIR]
#        tools/check-debian.sh RELEASE --run COMMAND
#   RELEASE   bookworm, trixie or sid
#   OUTDIR    where the package built there is copied (default build-debian/);
#             its name says the release (kestrova_1.0.0-1~deb13_amd64.deb), so
#             the packages of all releases can share one folder
#   --run     runs COMMAND in the copied tree instead of the steps, e.g.
#             --run "bash tools/sanitize.sh -L unit" or --run bash; the tree
#             is copied over the last one, whose build folders it reuses
# Environment:
#   KESTROVA_CHROOTS    where the chroots are kept, outside the clone (default
#                       ${XDG_CACHE_HOME:-~/.cache}/kestrova/chroots); one is
#                       made the first time, in about a minute, and reused
#   KESTROVA_LEAVE_OUT  labels the test command leaves out, e.g.
#                       "windows netem" (see tools/test.sh); CI leaves out what
#                       the host's lanes already cover
# Needs root; installs mmdebstrap when it is missing.
#
# The whole script is one function, read before it runs: editing this file
# while a check runs does not change what that check does.
main() {
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
usage() { echo "usage: $0 bookworm|trixie|sid [OUTDIR | --run COMMAND]" >&2; exit 2; }
[ $# -ge 1 ] && [ $# -le 3 ] || usage
RELEASE=$1
case $RELEASE in bookworm | trixie | sid) ;; *) usage ;; esac
COMMAND=
if [ "${2:-}" = --run ]; then
  [ $# -eq 3 ] || usage
  COMMAND=$3
  set -- "$1"
fi
[ $# -le 2 ] || usage
mkdir -p "${2:-build-debian}"
OUT=$(cd "${2:-build-debian}" && pwd)
[ "$(id -u)" -eq 0 ] || { echo "check-debian: needs root (chroot, mounts, network namespaces)" >&2; exit 1; }
if ! command -v mmdebstrap >/dev/null; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends mmdebstrap >/dev/null
fi

CHROOTS=${KESTROVA_CHROOTS:-${XDG_CACHE_HOME:-$HOME/.cache}/kestrova/chroots}
mkdir -p "$CHROOTS"
CHROOTS=$(cd "$CHROOTS" && pwd)
case "$CHROOTS/" in "$ROOT"/*) echo "check-debian: keep the chroots outside the clone" >&2; exit 1 ;; esac
target=$CHROOTS/$RELEASE

started=$SECONDS
current=
step_start=0
begin() {
  current=$1
  step_start=$SECONDS
  echo "=== $RELEASE: $current"
}
end() { echo "=== $RELEASE: $current took $((SECONDS - step_start)) s"; current=; }
on_exit() {
  local status=$?
  unmount_all
  if [ $status -ne 0 ]; then
    echo "check-debian: $RELEASE FAILED${current:+ at step '$current'} (exit $status) after $((SECONDS - started)) s" >&2
  fi
  exit $status
}

# One run per release at a time: they share the chroot.
exec 9>"$CHROOTS/$RELEASE.lock"
flock -n 9 || { echo "check-debian: another check of $RELEASE is running" >&2; exit 1; }

# The mounts under the chroot, deepest first: one left by a run that was
# killed is cleared before anything else touches the chroot.
mounts_under() { findmnt -rn -o TARGET | awk -v root="$1" 'index($0, root "/") == 1' | sort -r; }
unmount_all() {
  [ -d "$target" ] || return 0
  local mount
  for mount in $(mounts_under "$target"); do
    umount "$mount" 2>/dev/null || umount -l "$mount" || echo "check-debian: could not unmount $mount" >&2
  done
}
trap on_exit EXIT
trap 'exit 130' INT TERM
unmount_all

begin chroot
if [ -x "$target/usr/bin/apt-get" ]; then
  echo "reusing $target"
else
  # Made in a folder of its own and renamed once complete: an interrupted run
  # leaves no half-made chroot that a later run would take as ready.
  rm -rf "$target.partial"
  options=(--variant=apt --skip=check/empty)
  # The archive's unstable suite is a snapshot whose Release file is past its
  # Valid-Until date; the signatures are still checked.
  [ "$RELEASE" = sid ] && options+=(--aptopt='Acquire::Check-Valid-Until "false"')
  mmdebstrap "${options[@]}" "$RELEASE" "$target.partial" http://deb.debian.org/debian \
    >"$CHROOTS/$RELEASE.mmdebstrap.log" 2>&1 || {
    tail -n 30 "$CHROOTS/$RELEASE.mmdebstrap.log" >&2
    echo "check-debian: mmdebstrap failed (log: $CHROOTS/$RELEASE.mmdebstrap.log)" >&2
    rm -rf "$target.partial"
    exit 1
  }
  mv "$target.partial" "$target"
  echo "made $target"
fi
. "$target/etc/os-release"
echo "$PRETTY_NAME"
end

begin mounts
mount -t proc proc "$target/proc"
mount -t sysfs sysfs "$target/sys"
mount --bind /dev "$target/dev"
mount --bind /dev/pts "$target/dev/pts"
mount -t tmpfs -o mode=1777 tmpfs "$target/dev/shm"
# /run/netns is where the slow-network drill's namespaces live.
mount -t tmpfs -o mode=755 tmpfs "$target/run"
# X displays are the machine's, not the chroot's: their sockets live in the
# network namespace the chroot shares with the host, so Xvfb must see the
# host's display locks to pick a free display.
mount --bind /tmp "$target/tmp"
cp /etc/resolv.conf "$target/etc/resolv.conf"
end

begin "copy the tree"
# The tracked files as they stand (what `git stash create` would keep), never
# the build folders or anything else lying in the clone.
tree=$(git stash create 2>/dev/null || true)
# A command given with --run finds the build folders of the last run there.
src=$target/root/kestrova
[ -n "$COMMAND" ] || rm -rf "$src"
mkdir -p "$src"
git archive --format=tar "${tree:-HEAD}" | tar -x -C "$src"
echo "$(git rev-parse --short HEAD)${tree:+ with uncommitted changes}: $(git ls-tree -r --name-only "${tree:-HEAD}" | wc -l) files"
end

# A login's environment, nothing of this shell's: no display, so the test
# command runs its suite under xvfb-run as on a fresh machine.
in_chroot() {
  chroot "$target" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    KESTROVA_LEAVE_OUT="${KESTROVA_LEAVE_OUT:-}" \
    bash -c "cd /root/kestrova && $1"
}

if [ -n "$COMMAND" ]; then
  begin "$COMMAND"
  in_chroot "$COMMAND" || { echo "check-debian: '$COMMAND' failed on $RELEASE" >&2; exit 1; }
  end
  exit 0
fi

begin "tests (bash tools/test.sh${KESTROVA_LEAVE_OUT:+, leaving out ${KESTROVA_LEAVE_OUT}})"
in_chroot "bash tools/test.sh" || { echo "check-debian: the test command failed on $RELEASE" >&2; exit 1; }
end

# The package lane's own steps, one at a time (tools/check-package.sh); its
# files go to /root/kestrova/build-package-check in the chroot.
begin "package"
in_chroot "bash tools/check-package.sh package appstream lintian" || { echo "check-debian: packaging failed on $RELEASE" >&2; exit 1; }
deb=$(ls "$src"/build-package-check/out/kestrova_*.deb)
cp "$deb" "$OUT/"
echo "package: $OUT/$(basename "$deb")"
end

begin "install"
in_chroot "bash tools/check-package.sh install libraries" || { echo "check-debian: installing the package failed on $RELEASE" >&2; exit 1; }
end

begin "play"
in_chroot "bash tools/check-package.sh play" || { echo "check-debian: the installed game did not play on $RELEASE" >&2; exit 1; }
end

begin "purge"
in_chroot "bash tools/check-package.sh purge" || { echo "check-debian: the purge failed on $RELEASE" >&2; exit 1; }
end

echo "check-debian: $RELEASE passed in $((SECONDS - started)) s; package in $OUT/$(basename "$deb")"
}

main "$@"
