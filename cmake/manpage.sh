#!/usr/bin/env bash
# Makes the manual page of one program from its --help and --version with help2man, adds
# the sections of INCLUDE, and for readerctl the detailed help of every subcommand
# (readerctl help SUBCOMMAND), then compresses it as Debian wants it.
#   cmake/manpage.sh HELP2MAN PROGRAM INCLUDE OUTPUT.1.gz
set -euo pipefail
help2man=$1 program=$2 include=$3 output=$4
export LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$include" "$work/include.h2m"

# Text as roff shows it verbatim: backslashes escaped, no line read as a request.
roff_text() { sed -e 's/\\/\\e/g' -e 's/-/\\-/g' -e "s/^\([.']\)/\\\\\&\1/"; }

if [ "$(basename "$program")" = readerctl ]; then
  subcommands=$("$program" --help | awk '/^Sous-commandes/ {on = 1; next} on && /^$/ {exit} on {print $1}')
  [ -n "$subcommands" ] || { echo "manpage.sh: no subcommand in readerctl --help" >&2; exit 1; }
  {
    echo "[SOUS-COMMANDES]"
    for sub in $subcommands; do
      echo ".SS $sub"
      echo ".nf"
      "$program" help "$sub" | roff_text
      echo ".fi"
    done
  } >>"$work/include.h2m"
fi

"$help2man" --locale=C.UTF-8 --no-info --section=1 --no-discard-stderr --include="$work/include.h2m" \
  --output="$work/page.1" "$program"
gzip -9n -c "$work/page.1" >"$output.tmp"
mv "$output.tmp" "$output"
