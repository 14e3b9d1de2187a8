#!/usr/bin/env bash
# Builds the Debian package kestrova_<version>_<arch>.deb into OUTDIR: the two
# programs built with Debian's hardening flags and installed under /usr by
# CMake's install rules (see packaging/), manual pages and changelog
# compressed as Debian wants them, and the runtime dependencies computed from
# the programs by dpkg-shlibdeps.
#
# The package is for the release that builds it: its dependencies are that
# release's libraries, and its version says which release, as Debian's
# backports do: 1.1.0-1~deb12 built on Debian 12, 1.1.0-1~deb13 on Debian 13,
# and the plain 1.1.0-1 on unstable (or testing), where Debian itself would
# upload it. Each sorts below the next (~deb12 < ~deb13 < plain), so a
# machine upgraded to the next release takes that release's package, and the
# files of all releases can share one folder.
#
# Usage: tools/package-deb.sh OUTDIR
# Environment: BUILD, the build folder (default build-deb).
# Needs: bash tools/install-deps.sh package
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
USAGE="tools/package-deb.sh OUTDIR"
count_args 1 1 "$@"
OUT=$(from_start "$1")
mkdir -p "$OUT"
take_build build-deb
for tool in dpkg-deb dpkg-shlibdeps dpkg-parsechangelog dpkg-buildflags; do
  command -v "$tool" >/dev/null || { echo "missing $tool: bash tools/install-deps.sh package" >&2; exit 1; }
done

upstream=$(project_version)
changelog_version=$(dpkg-parsechangelog -l packaging/changelog -S Version)
if [ "${changelog_version%-*}" != "$upstream" ]; then
  echo "packaging/changelog's latest entry is $changelog_version, the project is $upstream: add an entry" >&2
  exit 1
fi
maintainer=$(dpkg-parsechangelog -l packaging/changelog -S Maintainer)
# The release this runs on: Debian 12 and 13 say their number; unstable and
# testing have none.
ID= VERSION_ID= VERSION_CODENAME=
. /etc/os-release
suffix= release_name=
if [ -n "$VERSION_ID" ]; then
  if [ "$ID" = debian ]; then suffix="~deb${VERSION_ID%%.*}"; else suffix="~$ID$VERSION_ID"; fi
  release_name="$PRETTY_NAME"
fi
version=$changelog_version$suffix
arch=$(dpkg --print-architecture)
# File dates in the package come from its changelog, not from this build: a
# release's build adds an entry a minute after the latest one in
# packaging/changelog.
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l packaging/changelog -S Timestamp)
[ -z "$suffix" ] || SOURCE_DATE_EPOCH=$((SOURCE_DATE_EPOCH + 60))
export SOURCE_DATE_EPOCH

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
  -DKESTROVA_TESTS=OFF -DKESTROVA_BENCH=OFF -DKESTROVA_FUZZ=OFF >/dev/null
cmake --build "$BUILD" -j "$(nproc)" --target kestrova-servidor kestrova-cliente

# Laid out as dpkg-shlibdeps expects: the package's files in debian/kestrova
# (found by its DEBIAN folder), the package's name in debian/control.
work=$BUILD/deb
stage=$work/debian/kestrova
rm -rf "$work"
mkdir -p "$work/debian"
printf 'Source: kestrova\n\nPackage: kestrova\nArchitecture: any\n' >"$work/debian/control"
DESTDIR=$stage cmake --install "$BUILD" --strip >/dev/null
# What dh_strip would also drop: the compiler's notes.
strip --remove-section=.comment --remove-section=.note "$stage"/usr/libexec/kestrova/kestrova-*
doc=$stage/usr/share/doc/kestrova
# The changelog of a package with a Debian revision is changelog.Debian; a
# release's build gets an entry of its own on top.
{
  if [ -n "$suffix" ]; then
    printf 'kestrova (%s) %s; urgency=medium\n\n  * Built for %s with its libraries.\n\n -- %s  %s\n\n' \
      "$version" "${VERSION_CODENAME:-unstable}" "$release_name" "$maintainer" \
      "$(date -u -R -d "@$SOURCE_DATE_EPOCH")"
  fi
  cat "$doc/changelog"
} >"$doc/changelog.Debian"
rm "$doc/changelog"
gzip -9n "$stage"/usr/share/man/man6/*.6 "$doc/changelog.Debian"
find "$stage" -type d -exec chmod 0755 {} +
find "$stage" -type f -exec chmod go-w {} +

mkdir "$stage/DEBIAN"
depends=$(cd "$work" && dpkg-shlibdeps -O debian/kestrova/usr/libexec/kestrova/kestrova-* | sed -n 's/^shlibs:Depends=//p')
case ", $depends," in
  *-dev[\ ,]*) echo "development packages among the runtime dependencies: $depends" >&2; exit 1 ;;
esac
echo "$depends" | grep -q libsfml-graphics || { echo "no SFML among the dependencies: $depends" >&2; exit 1; }

installed_size=$(du -sk --apparent-size "$stage/usr" | cut -f1)
sed -e "s|@VERSION@|$version|" -e "s|@ARCH@|$arch|" -e "s|@MAINTAINER@|$maintainer|" \
    -e "s|@INSTALLED_SIZE@|$installed_size|" -e "s|@DEPENDS@|$depends|" \
    packaging/control.in >"$stage/DEBIAN/control"
(cd "$stage" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum) >"$stage/DEBIAN/md5sums"
chmod 0644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"

deb=$OUT/kestrova_${version}_${arch}.deb
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
echo "built $deb ($(du -k "$deb" | cut -f1) KiB)"
