#!/usr/bin/env bash
# cpack -G DEB of the build tree makes a package that carries its Debian documents (the
# machine-readable copyright, the compressed changelog of this version) and the software
# centres' entry, and that lintian finds no error in where lintian is installed.
# Exits 77 (skipped) where dpkg-deb is not installed.
#   debian_package_test.sh CPACK BUILD_TREE
set -uo pipefail
cpack=$1 build=$2
if ! command -v dpkg-deb >/dev/null; then
  echo "dpkg-deb is not installed: skipped"
  exit 77
fi
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1 ||
  { cat "$out/cpack.log"; echo "FAIL: cpack failed"; exit 1; }
shopt -s nullglob
debs=("$out"/*.deb)
((${#debs[@]} == 1)) || { echo "FAIL: cpack made ${#debs[@]} packages"; exit 1; }
deb=${debs[0]}

contents=$(dpkg-deb -c "$deb")
doc=./usr/share/doc/kestralune
for file in "$doc/copyright" "$doc/changelog.Debian.gz" \
  ./usr/share/metainfo/io.github.kestralune.Kestralune.metainfo.xml \
  ./usr/share/applications/kestralune.desktop; do
  # The permissions and owner Debian wants on a plain file.
  grep -Eq "^-rw-r--r-- root/root .* $file\$" <<<"$contents" || fail "the package lacks $file (0644 root)"
done

dpkg-deb -x "$deb" "$out/unpacked"
copyright=$out/unpacked/$doc/copyright
head -n1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not in the machine-readable format"
# Every licence a Files paragraph names has a paragraph of its own with the text.
standalone=$(awk 'BEGIN { RS = "" } /^License:/ { print $2 }' "$copyright")
named=$(awk 'BEGIN { RS = ""; FS = "\n" } /^Files:/ {
  for (i = 1; i <= NF; i++) if ($i ~ /^License:/) { split($i, f, " "); print f[2] } }' "$copyright")
[[ -n $named ]] || fail "no Files paragraph names a licence"
for license in $named; do
  grep -qx "$license" <<<"$standalone" || fail "licence '$license' has no paragraph of its own"
done

changelog=$out/unpacked/$doc/changelog.Debian.gz
# gzip -n: no name or time in the header, so rebuilding gives the same bytes.
gzip -lv "$changelog" >/dev/null 2>&1 || fail "the changelog is not gzip"
[[ $(od -An -tx1 -j4 -N4 "$changelog" | tr -d ' ') == 00000000 ]] || fail "the changelog's gzip has a time"
version=$(dpkg-deb -f "$deb" Version)
first=$(zcat "$changelog" | head -n1)
[[ $first == "kestralune ($version) "* ]] || fail "the changelog starts '$first', not version $version"
if command -v dpkg-parsechangelog >/dev/null; then
  zcat "$changelog" >"$out/changelog"
  dpkg-parsechangelog -l "$out/changelog" >/dev/null 2>"$out/parse.log" ||
    fail "dpkg-parsechangelog refuses the changelog: $(cat "$out/parse.log")"
fi

if command -v lintian >/dev/null; then
  # Errors fail; warnings are shown for whoever reads the log.
  lintian --tag-display-limit 0 "$deb" >"$out/lintian.log" 2>&1
  cat "$out/lintian.log"
  if grep -q '^E: ' "$out/lintian.log"; then fail "lintian reports errors"; fi
else
  echo "lintian is not installed: the package's lint is not checked"
fi

((failures == 0)) && echo "debian package: all checks passed"
((failures == 0))
