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
#             its name says the release (kestrova_1.1.0-1~deb13_amd64.deb), so
#             the packages of all releases can share one folder
#   --run     runs COMMAND in the copied tree instead of the steps, e.g.
#             --run "bash tools/sanitize.sh -L unit" or --run bash; the tree
#             is copied over the last one, whose build folders it reuses
# Environment:
#   KESTROVA_CHROOTS    where the chroots are kept, outside the clone (default
#                       ${XDG_CACHE_HOME:-~/.cache}/kestrova/chroots); one is
#                       made the first time, in about a minute, and reused
#   KESTROVA_LABELS     the labels of the tests the test command runs, and
#                       no others (see tools/test.sh); CI runs what depends on
#                       the release: "sfml display desktop e2e packaging
#                       assets internet"
#   KESTROVA_LEAVE_OUT  labels the test command leaves out, e.g.
#                       "windows netem" (see tools/test.sh)
# Needs root; installs mmdebstrap (and mount) when missing.
#
# The whole script is one function, read before it runs: editing this file
# while a check runs does not change what that check does.
main() {
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
USAGE="tools/check-debian.sh bookworm|trixie|sid [OUTDIR | --run COMMAND]"
COMMAND=
if [ "${2:-}" = --run ]; then
  [ $# -eq 3 ] || usage_error "--run takes one COMMAND"
  COMMAND=$3
  set -- "$1"
fi
count_args 1 2 "$@"
RELEASE=$1
case $RELEASE in bookworm | trixie | sid) ;; *) usage_error "unknown release $RELEASE" ;; esac
OUT=$(from_start "${2:-build-debian}")
mkdir -p "$OUT"
[ "$(id -u)" -eq 0 ] || { echo "check-debian: needs root (chroot, mounts, network namespaces)" >&2; exit 1; }
# What it runs that a minimal system lacks, installed after any other install
# of ours that runs at the same time (CI's dependencies lane).
if ! command -v mmdebstrap >/dev/null || ! command -v mount >/dev/null; then
  apt_turn
  apt_get update -qq
  DEBIAN_FRONTEND=noninteractive apt_get install -y -qq --no-install-recommends mmdebstrap mount >/dev/null
  apt_turn_done
fi

CHROOTS=${KESTROVA_CHROOTS:-$CACHE_HOME/chroots}
mkdir -p "$CHROOTS"
CHROOTS=$(cd "$CHROOTS" && pwd)
case "$CHROOTS/" in "$ROOT"/*) echo "check-debian: keep the chroots outside the clone" >&2; exit 1 ;; esac
target=$CHROOTS/$RELEASE

started=$SECONDS

# One run per release at a time: they share the chroot.
exec 9>"$CHROOTS/$RELEASE.lock"
flock -n 9 || { echo "check-debian: another check of $RELEASE is running" >&2; exit 1; }

# The mounts under the chroot, deepest first, then the chroot's own: one left
# by a run that was killed is cleared before anything else touches the chroot.
mounts_under() { findmnt -rn -o TARGET | awk -v root="$1" 'index($0, root "/") == 1' | sort -r; }
unmount_one() {
  umount "$1" 2>/dev/null || umount -l "$1" || echo "check-debian: could not unmount $1" >&2
}
unmount_all() {
  [ -d "$target" ] || return 0
  local mount
  for mount in $(mounts_under "$target"); do unmount_one "$mount"; done
  while mountpoint -q "$target"; do unmount_one "$target"; done
}
at_exit unmount_all
at_exit '[ "$EXIT_STATUS" -eq 0 ] || echo "check-debian: $RELEASE FAILED (exit $EXIT_STATUS) after $((SECONDS - started)) s" >&2'
unmount_all

make_chroot() {
  if [ -x "$target/usr/bin/apt-get" ]; then
    echo "reusing $target"
  else
    # Made in a folder of its own and renamed once complete: an interrupted run
    # leaves no half-made chroot that a later run would take as ready.
    rm -rf "$target.partial"
    local options=(--variant=apt --skip=check/empty)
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
  (. "$target/etc/os-release" && echo "$PRETTY_NAME")
}

mount_all() {
  # The chroot's root is a mount point of its own, as a system's root is:
  # `ip netns exec` remounts / in the namespace it enters, which fails on a
  # folder that is no mount point. Private, so that nothing mounted under it
  # shows up again in the host's tree.
  mount --bind "$target" "$target"
  mount --make-private "$target"
  mount -t proc proc "$target/proc"
  mount -t sysfs sysfs "$target/sys"
  mount --bind /dev "$target/dev"
  mount --bind /dev/pts "$target/dev/pts"
  mount -t tmpfs -o mode=1777 tmpfs "$target/dev/shm"
  # /run/netns is where the network namespaces of the slow-network drill and
  # the internet lab live.
  mount -t tmpfs -o mode=755 tmpfs "$target/run"
  # X displays are the machine's, not the chroot's: their sockets live in the
  # network namespace the chroot shares with the host, so Xvfb must see the
  # host's display locks to pick a free display.
  mount --bind /tmp "$target/tmp"
  cp /etc/resolv.conf "$target/etc/resolv.conf"
}

src=$target/root/kestrova
copy_tree() {
  # The tracked files as they stand (what `git stash create` would keep), never
  # the build folders or anything else lying in the clone.
  local tree
  tree=$(git stash create 2>/dev/null || true)
  # A command given with --run finds the build folders of the last run there.
  [ -n "$COMMAND" ] || rm -rf "$src"
  mkdir -p "$src"
  git archive --format=tar "${tree:-HEAD}" | tar -x -C "$src"
  echo "$(git rev-parse --short HEAD)${tree:+ with uncommitted changes}: $(git ls-tree -r --name-only "${tree:-HEAD}" | wc -l) files"
}

# A login's environment, nothing of this shell's: no display, so the test
# command runs its suite on an Xvfb display of its own, as on a fresh machine.
in_chroot() {
  chroot "$target" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    KESTROVA_LABELS="${KESTROVA_LABELS:-}" KESTROVA_LEAVE_OUT="${KESTROVA_LEAVE_OUT:-}" \
    bash -c "cd /root/kestrova && $1"
}

# The package lane's own steps, one at a time (tools/check-package.sh); its
# files go to /root/kestrova/build-package-check in the chroot.
package() {
  in_chroot "bash tools/check-package.sh package appstream lintian"
  deb=$(ls "$src"/build-package-check/out/kestrova_*.deb)
  cp "$deb" "$OUT/"
  echo "package: $OUT/$(basename "$deb")"
}

lane "$RELEASE: chroot" make_chroot
lane "$RELEASE: mounts" mount_all
lane "$RELEASE: copy the tree" copy_tree
if [ -n "$COMMAND" ]; then
  lane "$RELEASE: $COMMAND" in_chroot "$COMMAND"
  exit 0
fi
lane "$RELEASE: tests (bash tools/test.sh${KESTROVA_LABELS:+, labels ${KESTROVA_LABELS}}${KESTROVA_LEAVE_OUT:+, leaving out ${KESTROVA_LEAVE_OUT}})" \
  in_chroot "bash tools/test.sh"
lane "$RELEASE: package" package
lane "$RELEASE: install" in_chroot "bash tools/check-package.sh install libraries"
lane "$RELEASE: play" in_chroot "bash tools/check-package.sh play"
lane "$RELEASE: purge" in_chroot "bash tools/check-package.sh purge"

echo "check-debian: $RELEASE passed in $((SECONDS - started)) s; package in $OUT/$(basename "$deb")"
}

main "$@"
