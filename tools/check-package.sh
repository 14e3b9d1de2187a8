#!/usr/bin/env bash
# Checks the Debian package the way a player meets it, on this machine:
#   1. a plain build (`cmake -S . -B ...`) where neither GoogleTest nor Google
#      Benchmark can be found builds both programs and nothing else;
#   2. tools/package-deb.sh builds the package; its software centre metadata
#      names its menu entries and this release and passes appstreamcli's
#      validation; lintian finds no error;
#   3. apt-get installs it; AppStream finds the game as a software centre
#      does; with a fresh HOME, both menu entries' launchers play a short
#      game against each other under Xvfb, Escape ends both with status 0,
#      and the settings stay in the player's run folder; a kestrova:// link
#      opened with xdg-open starts the client, which joins the game it names
#      (tests/packaging/test_installed.py);
#   4. apt-get purge removes it and nothing of it is left in system folders.
# It installs into the system (and replaces an installed kestrova package),
# so it runs as a CI lane of its own, never inside the test suite.
#
# Usage: tools/check-package.sh [STEP...]
#   Steps, in order: plain, package, appstream, lintian, install, libraries,
#   play, purge;
#   none given: all of them. A run of some steps takes up where an earlier run
#   left off (tools/check-debian.sh times them one by one): the package stays
#   installed after a run that ends with install, libraries or play, unless
#   that run failed.
# Environment: BUILD, the build folder (default build-package-check), where
#   builds and logs go; the package lands in BUILD/out.
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
USAGE="tools/check-package.sh [STEP...]"
take_build build-package-check
WORK=$BUILD
STEPS=(plain package appstream lintian install libraries play purge)
count_args 0 ${#STEPS[@]} "$@"
[ $# -gt 0 ] || set -- "${STEPS[@]}"
for name in "$@"; do
  [[ " ${STEPS[*]} " == *" $name "* ]] || usage_error "unknown step '$name'; steps: ${STEPS[*]}"
done
bash tools/install-deps.sh play test package
mkdir -p "$WORK"
export DEBIAN_FRONTEND=noninteractive

fail() { echo "check-package: $*" >&2; exit 1; }
# A run that installed the package and then failed removes it again.
installed=
remove_package() {
  if [ -n "$installed" ] && [ "$EXIT_STATUS" -ne 0 ]; then apt_get -y -qq purge kestrova >/dev/null 2>&1 || true; fi
}
at_exit remove_package
the_package() {
  ls "$WORK"/out/kestrova_*_*.deb 2>/dev/null | head -n 1 | grep . || fail "no package in $WORK/out: run the package step first"
}

step_plain() {
  step "plain build, no test or benchmark libraries to be found"
  plain=$WORK/plain
  rm -rf "$plain"
  cmake -S . -B "$plain" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
    >"$WORK/plain-configure.log"
  grep -q "test suite not built" "$WORK/plain-configure.log" || fail "the plain build did not say the tests are left out"
  grep -q "benchmarks not built" "$WORK/plain-configure.log" || fail "the plain build did not say the benchmarks are left out"
  cmake --build "$plain" -j "$(nproc)" >"$WORK/plain-build.log" || { tail -n 40 "$WORK/plain-build.log"; fail "the plain build failed"; }
  for program in kestrova-servidor kestrova-cliente; do
    [ -x "$plain/$program" ] || fail "the plain build made no $program"
  done
  extra=$(cmake --build "$plain" --target help | grep -E "_tests|_replay|fuzz_|bench|reference-window" || true)
  [ -z "$extra" ] || fail "the plain build has test or benchmark targets: $extra"
}

step_package() {
  step "package"
  out=$WORK/out
  rm -rf "$out"
  BUILD=$WORK/deb-build bash tools/package-deb.sh "$out"
  deb=$(ls "$out"/kestrova_*_*.deb)
  version=$(dpkg-deb -f "$deb" Version)
  [ "$(basename "$deb")" = "kestrova_${version}_$(dpkg --print-architecture).deb" ] || fail "unexpected name $deb"
  echo "size: $(stat -c %s "$deb") bytes; installed: $(dpkg-deb -f "$deb" Installed-Size) KiB"
  echo "depends: $(dpkg-deb -f "$deb" Depends)"
}

# What `appstreamcli validate-tree` may say of the metainfo besides infos and
# pedantic hints, one tag a line with its reason; any other error or warning
# fails the appstream step.
APPSTREAM_TOLERATED=(
  # AppStream 1.0 on warns without a homepage; the game has no public one
  # to name yet.
  url-homepage-missing
)

step_appstream() {
  step "software centre metadata"
  deb=$(the_package)
  tree=$WORK/appstream
  rm -rf "$tree"
  dpkg-deb -x "$deb" "$tree"
  metainfo=("$tree"/usr/share/metainfo/*)
  [ ${#metainfo[@]} -eq 1 ] && [ -f "${metainfo[0]}" ] || fail "the package has no single file in /usr/share/metainfo"
  metainfo=${metainfo[0]}
  id=$(sed -n 's|^ *<id>\(.*\)</id>$|\1|p' "$metainfo")
  [ "${metainfo##*/}" = "$id.metainfo.xml" ] || fail "${metainfo##*/} does not hold the component $id"
  # A software centre starts the game through these, and takes the entries'
  # icon from them: they must name the menu entries the package installs.
  launchables=$(sed -n 's|^ *<launchable type="desktop-id">\(.*\)</launchable>$|\1|p' "$metainfo" | LC_ALL=C sort)
  entries=$(cd "$tree/usr/share/applications" && ls -- *.desktop | LC_ALL=C sort)
  [ "$launchables" = "$entries" ] || fail "the launchables ($(echo $launchables)) are not the menu entries ($(echo $entries))"
  # Its newest release is the package's, on the day CHANGELOG.md gives it.
  upstream=$(dpkg-deb -f "$deb" Version | sed 's/-[^-]*$//')
  date=$(sed -n "s/^## \[$upstream\] - \([0-9-]*\)$/\1/p" CHANGELOG.md)
  release=$(grep -o '<release [^>]*>' "$metainfo" | head -n 1)
  [ "$release" = "<release version=\"$upstream\" date=\"$date\">" ] \
    || fail "the newest release in $id.metainfo.xml is $release, not $upstream of $date (CHANGELOG.md)"
  echo "$id: launchables $(echo $launchables); release $upstream of $date"

  # The package's files, as lintian has appstreamcli validate them too.
  # appstreamcli's status says only whether any issue was found: its issues
  # are read from what it prints.
  status=0
  appstreamcli validate-tree --no-net --pedantic --explain "$tree" >"$WORK/appstream.log" 2>&1 || status=$?
  cat "$WORK/appstream.log"
  [ $status -eq 0 ] || [ $status -eq 3 ] || fail "appstreamcli could not validate $id.metainfo.xml (status $status)"
  grep -qx "$id.metainfo.xml" "$WORK/appstream.log" || fail "appstreamcli did not validate $id.metainfo.xml"
  grep -Eq "Validation (was successful|failed)" "$WORK/appstream.log" || fail "appstreamcli gave no verdict"
  found=() tolerated=()
  for tag in $(awk '$1 == "E:" || $1 == "W:" {print $3}' "$WORK/appstream.log" | LC_ALL=C sort -u); do
    if [[ " ${APPSTREAM_TOLERATED[*]} " == *" $tag "* ]]; then tolerated+=("$tag"); else found+=("$tag"); fi
  done
  [ ${#found[@]} -eq 0 ] || fail "appstreamcli finds in $id.metainfo.xml: ${found[*]}"
  # A file it cannot read fails too, with no issue named.
  [ $status -eq 0 ] || [ ${#tolerated[@]} -gt 0 ] || fail "appstreamcli failed without naming an issue"
  echo "appstreamcli: no error or warning${tolerated[0]:+ but the tolerated ${tolerated[*]}}"
}

step_lintian() {
  step "lintian"
  deb=$(the_package)
  # Every tag down to the pedantic ones is shown; only errors fail. Where
  # lintian has appstreamcli validate the package, it warns of any issue, the
  # homepage the appstream step tolerates among them: that step has read the
  # same report issue by issue.
  status=0 suppress=()
  if lintian-explain-tags appstream-metadata-validation-failed >/dev/null 2>&1; then
    suppress=(--suppress-tags appstream-metadata-validation-failed)
  fi
  lintian --display-info --pedantic --fail-on error "${suppress[@]}" "$deb" >"$WORK/lintian.log" 2>&1 || status=$?
  grep -v "running with root privileges" "$WORK/lintian.log" || echo "(no tags)"
  [ $status -eq 0 ] || fail "lintian reports errors"
}

step_install() {
  step "install"
  deb=$(the_package)
  installed=1
  apt_get -y -qq install "$deb" >"$WORK/install.log" 2>&1 || { cat "$WORK/install.log"; fail "apt-get install failed"; }
  dpkg -L kestrova | LC_ALL=C sort >"$WORK/installed-files.txt"
  echo "$(grep -c . "$WORK/installed-files.txt") paths installed"
}

step_libraries() {
  step "every library the programs load comes with the package's dependencies"
  # This machine has far more installed than a player's, so the game starting
  # here proves little about the Depends line: each shared library the
  # programs load must belong to a package that kestrova pulls in.
  closure=$(apt-cache depends --recurse --installed --no-recommends --no-suggests --no-conflicts \
    --no-breaks --no-replaces --no-enhances kestrova | grep -v '^ ' | sed 's/:.*$//' | LC_ALL=C sort -u)
  libs=$(ldd /usr/libexec/kestrova/kestrova-* | awk '$2 == "=>" && $3 ~ /^\// {print $3}' | LC_ALL=C sort -u)
  # dpkg knows each library by the path its package gives, under /lib or
  # /usr/lib (one folder on this system): both are asked for, /usr left out.
  paths=()
  for lib in $libs; do paths+=("${lib#/usr}" "/usr${lib#/usr}"); done
  owners=$(dpkg -S "${paths[@]}" 2>/dev/null | sed 's|: /usr/|: /|' || true)
  for lib in $libs; do
    owner=$(echo "$owners" | awk -v lib="${lib#/usr}" '$NF == lib {sub(/:.*/, "", $1); print $1; exit}')
    [ -n "$owner" ] || fail "no package owns $lib"
    echo "$closure" | grep -qx "$owner" || fail "$lib comes from $owner, which kestrova does not depend on"
  done
  echo "$(echo "$libs" | wc -l) libraries, all from the $(echo "$closure" | wc -l) packages kestrova pulls in"
}

step_play() {
  step "play the installed game"
  installed=1
  logs=$WORK/play
  rm -rf "$logs"
  mkdir -p "$logs"
  (cd tests/packaging &&
    KESTROVA_BUILD_DIR="$logs" PYTHONPATH="$ROOT/tests/support" PYTHONDONTWRITEBYTECODE=1 PYTHONUNBUFFERED=1 \
    timeout 300 python3 -m unittest -v test_installed) || fail "the installed game did not play (logs in $logs)"
}

step_purge() {
  step "remove"
  installed=1
  apt_get -y -qq purge kestrova >"$WORK/remove.log" 2>&1 || { cat "$WORK/remove.log"; fail "apt-get purge failed"; }
  installed=
  if dpkg-query -W -f '${db:Status-Status}' kestrova 2>/dev/null | grep -qv not-installed; then
    fail "dpkg still knows kestrova after the purge"
  fi
  # A file of ours must be gone; a folder may stay only while it holds
  # something else or another package owns it.
  left=()
  while read -r path; do
    if [ -L "$path" ] || { [ -e "$path" ] && [ ! -d "$path" ]; }; then
      left+=("$path")
    elif [ -d "$path" ] && [ -z "$(ls -A "$path")" ] && ! dpkg -S "$path" >/dev/null 2>&1; then
      left+=("$path/")
    fi
  done <"$WORK/installed-files.txt"
  [ ${#left[@]} -eq 0 ] || fail "left behind after the purge: ${left[*]}"
  echo "nothing left of the package"
}

for name in "$@"; do "step_$name"; done
step "package checked ($*)"
