#!/usr/bin/env bash
# The suite's check of the Debian package: made by CPack from the programs already built
# (into BUILD/package-test, the package of `--target package` left alone), then
#   lintian shows no error; the desktop entry passes desktop-file-validate;
#   the three programs, the menu entry, the icon, the udev rule, both manual pages and the
#   completion are in place; every subcommand of readerctl is in its manual page;
#   the dependencies are runtime libraries, nothing of the build;
#   the packaged programs answer --version.
#   cmake/package-test.sh CPACK BUILD PACKAGING
set -uo pipefail
cpack=$1 build=$2 packaging=$3
out=$build/package-test
failed=0
fail() { echo "ÉCHEC : $*" >&2; failed=1; }

rm -rf "$out" && mkdir -p "$out"
if ! "$cpack" --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1; then
  cat "$out/cpack.log" >&2
  echo "ÉCHEC : cpack n'a pas fait le paquet" >&2
  exit 1
fi
debs=("$out"/readerdesk_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "ÉCHEC : pas un seul paquet dans $out" >&2; exit 1; }
deb=${debs[0]}
echo "paquet : $(basename "$deb")"

root=$out/root
dpkg-deb -x "$deb" "$root"
for f in usr/bin/readerdesk usr/bin/readerctl usr/bin/readersim \
         usr/share/applications/readerdesk.desktop \
         usr/share/icons/hicolor/scalable/apps/readerdesk.svg \
         usr/lib/udev/rules.d/70-readerdesk.rules \
         usr/share/man/man1/readerctl.1.gz usr/share/man/man1/readersim.1.gz usr/share/man/man1/readerdesk.1.gz \
         usr/share/bash-completion/completions/readerctl; do
  [ -f "$root/$f" ] || fail "/$f manque dans le paquet"
done

desktop-file-validate "$root/usr/share/applications/readerdesk.desktop" || fail "entrée de menu refusée par desktop-file-validate"
grep -q 'ATTRS{idVendor}=="c016".*TAG+="uaccess"' "$root/usr/lib/udev/rules.d/70-readerdesk.rules" ||
  fail "la règle udev ne donne pas l'accès (uaccess) aux lecteurs c016"
bash -n "$root/usr/share/bash-completion/completions/readerctl" || fail "la complétion bash ne se lit pas"

# Every subcommand in the manual page, with its detailed help.
subcommands=$("$root/usr/bin/readerctl" --help | awk '/^Sous-commandes/ {on = 1; next} on && /^$/ {exit} on {print $1}')
[ -n "$subcommands" ] || fail "readerctl --help ne liste aucune sous-commande"
page=$(zcat "$root/usr/share/man/man1/readerctl.1.gz")
for sub in $subcommands; do
  grep -q "^\.SS $sub\$" <<<"$page" || fail "la sous-commande $sub manque dans la page de manuel de readerctl"
done

depends=$(dpkg-deb -f "$deb" Depends)
echo "dépendances : $depends"
for lib in libqt6core6 libqt6widgets6 libqt6serialport6 libhidapi-hidraw0 libtelnet2 qt6-qpa-plugins; do
  grep -q "$lib" <<<"$depends" || fail "dépendance $lib absente"
done
grep -q -E -- '-dev\b|cmake|g\+\+' <<<"$depends" && fail "une dépendance de construction dans Depends : $depends"

for program in readerctl readersim readerdesk; do
  line=$(QT_QPA_PLATFORM=offscreen "$root/usr/bin/$program" --version 2>&1)
  grep -q -E "^$program [0-9]" <<<"$line" || fail "$program --version : « $line »"
done

if ! lintian --fail-on error --tag-display-limit 0 "$deb" >"$out/lintian.log" 2>&1; then
  fail "lintian signale des erreurs"
fi
cat "$out/lintian.log"
exit $failed
