#!/usr/bin/env bash
# The manual pages made at build time: groff renders them without a single warning (where groff
# is installed), kestralune-cli's page has a section for every command its --help lists and
# names every option of each, and the desktop program's page names every option of its --help.
#   manual_pages_test.sh FOLDER KESTRALUNE_CLI [KESTRALUNE]
set -uo pipefail
folder=$1 cli=$2 desktop=${3:-}
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

for page in kestralune-cli.1 kestralune.1; do
  [[ -s $folder/$page ]] || fail "$page was not made"
done
if command -v groff >/dev/null; then
  for page in kestralune-cli.1 kestralune.1; do
    warnings=$(groff -man -Tutf8 -ww -z "$folder/$page" 2>&1)
    [[ -z $warnings ]] || fail "groff warns about $page: $warnings"
  done
else
  echo "groff is not installed: rendering not checked"
fi

# The options a help text lists: the first word of each entry under "Options:" or
# "Global options:".
options_of() {
  sed -n '/^\(Global o\|O\)ptions:/,/^$/p' | grep -o '^  --[a-z0-9-]*' | sed 's/^  //'
}
# The page writes each hyphen as roff's own.
in_page() {
  local escaped=${2//-/\\-}
  grep -qF -- "$escaped" "$folder/$1"
}

# The commands --help lists: the lower-case words that start each entry, before its usage and
# before the description that follows after two spaces or more.
commands=$("$cli" --help | sed -n '/^Commands:/,/^$/p' | grep '^  [a-z]' | sed -E 's/^  //; s/  +.*//' |
  awk '{ name = $1; if ($2 ~ /^[a-z][a-z-]*$/) name = name " " $2; print name }')
[[ $(wc -l <<<"$commands") -ge 5 ]] || fail "too few commands read from --help: $commands"
while IFS= read -r command; do
  grep -qxF ".SS \"$command\"" "$folder/kestralune-cli.1" || fail "no section for '$command'"
  [[ $command == help ]] && continue
  # shellcheck disable=SC2086 # a command of two words is two arguments
  for option in $("$cli" help $command | options_of); do
    in_page kestralune-cli.1 "$option" || fail "'$command' option $option missing from the page"
  done
done <<<"$commands"
for option in $("$cli" --help | options_of); do
  in_page kestralune-cli.1 "$option" || fail "global option $option missing from the page"
done

if [[ -n $desktop && -x $desktop ]]; then
  # --help is answered before the window system starts: no display is needed.
  help=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= "$desktop" --help) ||
    fail "kestralune --help failed"
  [[ $help == "Usage: kestralune "* ]] || fail "kestralune --help printed: $help"
  for option in $(options_of <<<"$help"); do
    in_page kestralune.1 "$option" || fail "desktop option $option missing from the page"
  done
fi

((failures == 0)) && echo "manual pages: all checks passed"
((failures == 0))
