#!/usr/bin/env bash
# Makes every file a Kestrova release publishes, in one folder:
#
#   kestrova_<version>_<arch>.deb    the Debian package for this machine's
#                                    release (tools/package-deb.sh); with
#                                    --all-debian also those of the other
#                                    Debian releases (tools/check-debian.sh)
#   kestrova-windows-x64.zip         the Windows folder (tools/build-windows.sh)
#   kestrova-windows-x64-setup.exe   its installer, the same folder with the
#                                    licences it carries, installed for one
#                                    player (tools/build-windows-installer.sh)
#   openal-soft-1.23.1.tar.gz        the source of the zip's openal32.dll, byte
#                                    for byte the archive it was built from
#   kestrova-<version>.tar.gz        the game's source: `git archive` of HEAD
#   RELEASE-NOTES.md                 this version's entry in CHANGELOG.md
#   SHA256SUMS                       the checksum of each file above
#
# Usage: tools/release.sh [--all-debian] [--skip-deb] OUTDIR
#   --all-debian  adds the packages of the other Debian releases, each built
#                 and checked in a chroot of its release (slow: each runs
#                 the whole test suite there)
#   --skip-deb    leaves the Debian packages out (for checks of the other files)
#
# The source archive is what is committed: the tree must have no uncommitted
# changes. The zip, the installer and the source archive are the same, byte
# for byte, however often the same commit is released.
# Environment: BUILD, the build folder (default build-release);
# KESTROVA_SFML_SOURCE, SFML's source for the Windows build (by default the
# copy in ../shared/third_party/ beside the clone), and OpenAL Soft's (see
# tools/build-windows.sh); SFML and OpenAL Soft are built once into
# KESTROVA_SFML_CACHE (default ~/.cache/kestrova/sfml-2.5.1-mingw-x64).
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
USAGE="tools/release.sh [--all-debian] [--skip-deb] OUTDIR"
all_debian=0
deb=1
while [ $# -gt 0 ]; do
  case $1 in
    --all-debian) all_debian=1 ;;
    --skip-deb) deb=0 ;;
    *) break ;;
  esac
  shift
done
count_args 1 1 "$@"
[ $deb = 1 ] || [ $all_debian = 0 ] || usage_error "--all-debian and --skip-deb contradict each other"

# Everything is checked before anything is built.
version=$(project_version)
notes=$(awk -v v="$version" '
  $0 ~ "^## \\[" v "\\]" { found = 1; print "# Kestrova " v; next }
  found && /^## / { exit }
  found { print }' CHANGELOG.md)
[ -n "$notes" ] || { echo "CHANGELOG.md has no entry \"## [$version]\": add one" >&2; exit 1; }
git rev-parse --verify -q HEAD >/dev/null || { echo "not a git clone with a commit: the source archive comes from git" >&2; exit 1; }
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "the tree has uncommitted changes, which the source archive would not hold: commit them first" >&2
  exit 1
fi
if [ $all_debian = 1 ] && [ ! -f tools/check-debian.sh ]; then
  echo "--all-debian: tools/check-debian.sh, the chroot check that builds the other Debian releases' packages, is not in this tree" >&2
  exit 1
fi
command -v makensis >/dev/null || { echo "no makensis, which makes the Windows installer: run tools/install-deps.sh windows" >&2; exit 1; }
find_sfml_source || usage_error "KESTROVA_SFML_SOURCE must name SFML 2.5.1's source (see tools/build-windows.sh)"
export KESTROVA_SFML_CACHE=${KESTROVA_SFML_CACHE:-$CACHE_HOME/sfml-2.5.1-mingw-x64}

OUT=$(from_start "$1")
mkdir -p "$OUT"
take_build build-release
WORK=$BUILD
mkdir -p "$WORK"
# Only what this run makes ends up in the folder.
rm -f "$OUT"/kestrova_*.deb "$OUT"/kestrova-windows-x64.zip "$OUT"/kestrova-windows-x64-setup.exe "$OUT"/openal-soft-*.tar.gz \
  "$OUT"/kestrova-*.tar.gz "$OUT"/RELEASE-NOTES.md "$OUT"/SHA256SUMS

source_archive() {
  # Every file dated by the commit, owned by no one; gzip without a name
  # or time of its own.
  git archive --format=tar --prefix="kestrova-$version/" HEAD | gzip -9n >"$OUT/kestrova-$version.tar.gz"
}

windows_zip() {
  bash tools/build-windows.sh "$WORK/windows"
  cp "$WORK/windows/kestrova-windows-x64.zip" "$WORK/windows/$OPENAL_ARCHIVE" "$OUT/"
}

windows_installer() {
  bash tools/build-windows-installer.sh "$WORK/windows"
  cp "$WORK/windows/kestrova-windows-x64-setup.exe" "$OUT/"
}

debian_here() {
  rm -rf "$WORK/deb-out"
  BUILD="$WORK/deb" bash tools/package-deb.sh "$WORK/deb-out"
  cp "$WORK"/deb-out/kestrova_*.deb "$OUT/"
}

debian_others() {
  local here release
  here=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  for release in bookworm trixie sid; do
    [ "$release" != "$here" ] || continue
    rm -rf "$WORK/debian-$release"
    lane "Debian $release (chroot)" bash tools/check-debian.sh "$release" "$WORK/debian-$release"
    cp "$WORK/debian-$release"/kestrova_*.deb "$OUT/"
  done
}

lane "source archive" source_archive
lane "Windows zip" windows_zip
lane "Windows installer" windows_installer
if [ $deb = 1 ]; then
  lane "Debian package" debian_here
  if [ $all_debian = 1 ]; then debian_others; fi
fi
printf '%s\n' "$notes" >"$OUT/RELEASE-NOTES.md"
(
  cd "$OUT"
  published=(kestrova-$version.tar.gz kestrova-windows-x64.zip kestrova-windows-x64-setup.exe "$OPENAL_ARCHIVE"
    RELEASE-NOTES.md)
  if [ $deb = 1 ]; then published+=(kestrova_*.deb); fi
  sha256sum "${published[@]}" | LC_ALL=C sort -k2 >SHA256SUMS
  echo "release $version in $OUT:"
  ls -l SHA256SUMS "${published[@]}"
)
