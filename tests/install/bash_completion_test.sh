#!/usr/bin/env bash
# The bash completion of kestralune-cli, loaded into bash and called as bash calls it (COMP_WORDS,
# COMP_CWORD) for what a user types: commands, second words, each command's options against
# its own --help, option choices, folders for a folder, and the command found past global
# options and their values.
#   bash_completion_test.sh COMPLETION_SCRIPT KESTRALUNE_CLI
set -uo pipefail
script=$1 cli=$2
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# shellcheck disable=SC1090
source "$script" || fail "the script does not load"
[[ $(complete -p kestralune-cli 2>/dev/null) == *"-F _kestralune_cli kestralune-cli" ]] ||
  fail "not registered: $(complete -p kestralune-cli 2>&1)"

# The completions of the last word of "kestralune-cli WORDS...", one per line.
complete_line() {
  COMP_WORDS=(kestralune-cli "$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE="${COMP_WORDS[*]}"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _kestralune_cli
  printf '%s\n' "${COMPREPLY[@]}"
}
expect_all() {  # expect_all WHAT "EXPECTED WORDS" WORDS...
  local what=$1 expected=$2 got word
  shift 2
  got=$(complete_line "$@")
  for word in $expected; do
    grep -qxF -- "$word" <<<"$got" || fail "$what: '$word' not offered for '$*' (got: ${got//$'\n'/ })"
  done
}
expect_none() {  # expect_none WHAT "UNEXPECTED WORDS" WORDS...
  local what=$1 unexpected=$2 got word
  shift 2
  got=$(complete_line "$@")
  for word in $unexpected; do
    if grep -qxF -- "$word" <<<"$got"; then fail "$what: '$word' offered for '$*'"; fi
  done
}
options_of() {
  sed -n '/^\(Global o\|O\)ptions:/,/^$/p' | grep -o '^  --[a-z0-9-]*' | sed 's/^  //'
}

# The commands --help lists: the lower-case words that start each entry, before its usage and
# before the description that follows after two spaces or more.
commands=$("$cli" --help | sed -n '/^Commands:/,/^$/p' | grep '^  [a-z]' | sed -E 's/^  //; s/  +.*//' |
  awk '{ name = $1; if ($2 ~ /^[a-z][a-z-]*$/) name = name " " $2; print name }')
globals=$("$cli" --help | options_of)
firsts=$(awk '{ print $1 }' <<<"$commands" | sort -u)
expect_all "commands" "$firsts" ""
expect_all "commands by prefix" "copy-tracks copy-disc" "co"
expect_none "commands by prefix" "burn" "co"

while IFS= read -r command; do
  [[ $command == help ]] && continue
  # shellcheck disable=SC2086 # a command of two words is two arguments
  set -- $command
  if (($# == 2)); then expect_all "second words" "$2" "$1" ""; fi
  # shellcheck disable=SC2086
  expect_all "options of '$command'" "$("$cli" help $command | options_of) $globals" $command "--"
done <<<"$commands"

# Past global options and their values, the command is still found; its choices are offered.
expect_all "after a global value" "--method" --virtual-drive vd --yes burn "--"
expect_all "choices" "dao sao tao" burn --method ""
expect_none "choices" "--drive" burn --method ""
expect_all "help topics" "$firsts" help ""
# bash hands "--opt=VALUE" over as three words: "--opt", "=", "VALUE".
expect_all "after --opt=VALUE" "--method" --virtual-drive = vd burn "--"
expect_all "choices after =" "dao sao tao" burn --method =
expect_all "choices after =" "sao" burn --method = s
expect_none "choices after =" "dao" burn --method = s

# A folder's option offers folders only; an argument offers files.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/disc"
: >"$tmp/disc.cue"
expect_all "folder value" "$tmp/disc" --virtual-drive "$tmp/di"
expect_none "folder value" "$tmp/disc.cue" --virtual-drive "$tmp/di"
expect_all "file argument" "$tmp/disc.cue" verify "$tmp/disc."
# After "--" every word is an argument, even one that starts like an option.
expect_none "after --" "--method" burn -- "--"

((failures == 0)) && echo "bash completion: all checks passed"
((failures == 0))
