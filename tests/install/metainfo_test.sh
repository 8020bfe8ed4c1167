#!/usr/bin/env bash
# The software centres' entry: appstreamcli accepts it without a network, its release is the
# programs' version, and what it names (desktop entry, binaries, icon) is installed beside it.
# Exits 77 (skipped) where appstreamcli is not installed.
#   metainfo_test.sh CMAKE BUILD_TREE CLI_PROGRAM
set -uo pipefail
cmake=$1 build=$2 cli=$3
if ! command -v appstreamcli >/dev/null; then
  echo "appstreamcli is not installed (package appstream): skipped"
  exit 77
fi
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install failed"
metainfo=$prefix/share/metainfo/io.github.kestralune.Kestralune.metainfo.xml
[[ -s $metainfo ]] || { echo "FAIL: not installed: ${metainfo#"$prefix"/}"; exit 1; }

# Pedantic shows every remark; warnings and errors fail, the info-level hints about optional
# parts (screenshots) do not.
report=$(appstreamcli validate --no-net --pedantic --no-color "$metainfo" 2>&1)
if grep -Eq '^[[:space:]]*[EW]:' <<<"$report" || ! appstreamcli validate --no-net "$metainfo" >/dev/null 2>&1; then
  fail "appstreamcli validate: $report"
fi

version=$("$cli" --version | awk '{ print $2 }')
grep -q "<release version=\"$version\" date=\"[0-9]\{4\}-[0-9][0-9]-[0-9][0-9]\"" "$metainfo" ||
  fail "no release $version with its date in the metainfo"
launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")
[[ -n $launchable && -s $prefix/share/applications/$launchable ]] ||
  fail "the launchable '$launchable' is not an installed desktop entry"
while read -r binary; do
  [[ -x $prefix/bin/$binary ]] || fail "provides binary '$binary', which is not installed"
done < <(sed -n 's:.*<binary>\(.*\)</binary>.*:\1:p' "$metainfo")
icon=$(sed -n 's:.*<icon type="stock">\(.*\)</icon>.*:\1:p' "$metainfo")
[[ -s $prefix/share/icons/hicolor/256x256/apps/$icon.png ]] || fail "no icon '$icon' installed"

((failures == 0)) && echo "metainfo: all checks passed"
((failures == 0))
