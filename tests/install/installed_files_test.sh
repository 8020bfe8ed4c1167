#!/usr/bin/env bash
# cmake --install of the build tree into an empty prefix puts every file where Linux expects
# it; the MIME package is well-formed XML and the desktop entry valid where the checkers are
# installed.
#   installed_files_test.sh CMAKE BUILD_TREE
set -uo pipefail
cmake=$1 build=$2
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install failed"
# Manual pages are compressed where the build found gzip.
man=
if grep -q '^KL_GZIP:FILEPATH=/' "$build/CMakeCache.txt"; then man=.gz; fi
expected=(
  bin/kestralune-cli
  "share/man/man1/kestralune-cli.1$man"
  "share/man/man1/kestralune.1$man"
  share/bash-completion/completions/kestralune-cli
  share/applications/kestralune.desktop
  share/mime/packages/kestralune.xml
  share/metainfo/io.github.kestralune.Kestralune.metainfo.xml
  share/doc/kestralune/copyright
)
for size in 48x48 256x256; do
  expected+=(share/icons/hicolor/$size/apps/kestralune.png
    share/icons/hicolor/$size/mimetypes/application-x-cue.png
    share/icons/hicolor/$size/mimetypes/application-x-cd-image.png)
done
if grep -q '^KL_WITH_QT:BOOL=ON' "$build/CMakeCache.txt"; then
  expected+=(bin/kestralune share/kestralune/skins/light/Light.KLS share/kestralune/skins/dark/Dark.KLS)
fi
for file in "${expected[@]}"; do
  [[ -s $prefix/$file ]] || fail "not installed: $file"
done

entry=$prefix/share/applications/kestralune.desktop
grep -qx 'Exec=kestralune %f' "$entry" || fail "the desktop entry does not start 'kestralune %f'"
grep -qx 'MimeType=application/x-cue;application/x-cd-image;' "$entry" || fail "MimeType line"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry" || fail "desktop-file-validate refuses the entry"
fi
package=$prefix/share/mime/packages/kestralune.xml
grep -q 'application/x-cue' "$package" || fail "the cue sheet's type is not defined"
# The ISO image's type is the system's (shared-mime-info); a second definition would fight it.
if grep -q 'application/x-cd-image' "$package"; then fail "the package defines the ISO type"; fi
if command -v xmllint >/dev/null; then
  xmllint --noout "$package" || fail "the MIME package is not well-formed"
fi

((failures == 0)) && echo "installed files: all checks passed"
((failures == 0))
