#!/usr/bin/env bash
# Checks the Debian package that scripts/package.sh built, the way Debian checks its own:
# lintian (no error, no warning: a tag that has to be overridden goes, with the reason,
# into data/lintian-overrides, installed by data/CMakeLists.txt),
# desktop-file-validate on the desktop entry, appstreamcli on the AppStream metadata and
# man --warnings on each manual page, all as unpacked from the .deb (dpkg-deb -x).
# Then the unpacked programs run: kliche-prices --json on the unpacked sample workbook,
# and kliche on the offscreen platform with that workbook as its argument, with the
# window probe of the tests preloaded (src/app/tests/window_probe.cpp), which reports
# what the main window shows and ends the run.
# Last, as root, the package is installed beside LibreOffice Calc, in both orders (Calc
# first, then Kliche; Kliche first, then Calc), and for a user with no default program set
# `xdg-mime query default` and `gio mime` must name Calc for every workbook type Kliche
# opens, with Kliche still among the programs offered; the package is removed again if it
# was not installed before.
#   scripts/check-package.sh [DEB]        default: the .deb in build/package/
#   KLICHE_BUILD_DIR=/path                build tree for the probe (default: build/release)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

if [ $# -gt 0 ]; then
  deb="$(realpath "$1")"
else
  debs=(build/package/kliche_*.deb)
  [ -e "${debs[0]}" ] || { echo "check-package: no .deb in build/package (run scripts/package.sh)"; exit 1; }
  [ ${#debs[@]} -eq 1 ] || { echo "check-package: more than one .deb in build/package"; exit 1; }
  deb="$root/${debs[0]}"
fi
if [ -n "${KLICHE_BUILD_DIR:-}" ]; then
  build="$KLICHE_BUILD_DIR"
else
  cmake --preset release >/dev/null
  build="$root/build/release"
fi
cmake --build "$build" --target kliche_window_probe >/dev/null
probe="$build/src/app/tests/libkliche_window_probe.so"

work="$(mktemp -d /tmp/kliche-package-XXXXXX)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
ok() { echo "ok: $*"; }

echo "--- $(basename "$deb")"
dpkg-deb -f "$deb" Package Version Architecture Depends

echo "--- lintian"
if lintian --fail-on error,warning --tag-display-limit 0 --display-info "$deb"; then ok "lintian"; else fail "lintian"; fi

dpkg-deb -x "$deb" "$work/root"
usr="$work/root/usr"

echo "--- desktop entry, AppStream metadata, manual pages"
for entry in "$usr"/share/applications/*.desktop; do
  if desktop-file-validate "$entry"; then ok "desktop-file-validate $(basename "$entry")"
  else fail "desktop-file-validate $(basename "$entry")"; fi
done
for meta in "$usr"/share/metainfo/*.metainfo.xml; do
  if appstreamcli validate --no-net "$meta"; then ok "appstreamcli validate $(basename "$meta")"
  else fail "appstreamcli validate $(basename "$meta")"; fi
done
pages=0
for page in "$usr"/share/man/man1/*.1.gz "$usr"/share/man/ru/man1/*.1.gz; do
  pages=$((pages + 1))
  warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)"
  if [ -z "$warnings" ]; then ok "man --warnings $(basename "$page")"
  else fail "man --warnings $(basename "$page"): $warnings"; fi
done
# Every program in /usr/bin has its page, in English and in Russian.
for program in "$usr"/bin/*; do
  [ -e "$usr/share/man/man1/$(basename "$program").1.gz" ] || fail "no manual page for $(basename "$program")"
  [ -e "$usr/share/man/ru/man1/$(basename "$program").1.gz" ] ||
    fail "no Russian manual page for $(basename "$program")"
done

echo "--- one version everywhere"
version="$(dpkg-deb -f "$deb" Version)"
changelog_version="$(zcat "$usr/share/doc/kliche/changelog.gz" | sed -n '1s/^kliche (\([^)]*\)).*/\1/p')"
for shown in "$("$usr/bin/kliche" --version)" "$("$usr/bin/kliche-prices" --version)" \
             "$("$usr/bin/kliche-quote" --version)" \
             "kliche ($changelog_version)"; do
  case "$shown" in
    *" $version" | *"($version)") ok "$shown" ;;
    *) fail "version $version of the package, but: $shown" ;;
  esac
done

echo "--- the unpacked programs on the unpacked sample workbook"
sample="$usr/share/doc/kliche/examples/Price.xlsx"
mkdir "$work/empty"
set +e
json="$(cd "$work/empty" && LC_ALL=C.UTF-8 "$usr/bin/kliche-prices" --json "$sample")"
status=$?
set -e
if [ "$status" -eq 0 ] && grep -q '"complete": true' <<<"$json" &&
   grep -q '"address": "M2", "field": "SS", "kind": "text", "read": true, "value": "30"' <<<"$json"; then
  ok "kliche-prices --json read all 42 cells"
else
  fail "kliche-prices --json (exit $status): $json"
fi

# An .xls is read by the packaged tool itself.
xls="$root/src/prices/tests/fixtures/xls/libreoffice_sample.xls"
set +e
xls_json="$(cd "$work/empty" && LC_ALL=C.UTF-8 "$usr/bin/kliche-prices" --json "$xls")"
status=$?
set -e
if [ "$status" -eq 0 ] && grep -q '"complete": true' <<<"$xls_json"; then
  ok "kliche-prices --json read all 42 cells of the sample saved as .xls"
else
  fail "kliche-prices --json on an .xls (exit $status): $xls_json"
fi

# The quote page module must be found there too, and write its A4 page without a display.
set +e
quote_err="$(cd "$work/empty" && env -u DISPLAY -u WAYLAND_DISPLAY LC_ALL=C.UTF-8 \
             "$usr/bin/kliche-quote" --prices "$sample" --material brass --method engraving \
             --type stamping --size 5x4 --pdf "$work/quote.pdf" 2>&1 >/dev/null)"
status=$?
set -e
if [ "$status" -eq 0 ] && pdfinfo "$work/quote.pdf" | grep -q '^Page size: .*(A4)$' &&
   pdftotext "$work/quote.pdf" - | grep -q '^Расчет стоимости клише$'; then
  ok "kliche-quote --pdf wrote the quote's A4 page through the packaged module"
else
  fail "kliche-quote --pdf (exit $status): $quote_err"
fi

set +e
shown="$(cd "$work/empty" && env -u DISPLAY -u WAYLAND_DISPLAY LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen \
         LD_PRELOAD="$probe" timeout -k 5 60 "$usr/bin/kliche" "$sample" 2>"$work/kliche.err")"
status=$?
set -e
echo "$shown" | sed 's/^/  /'
if [ "$status" -eq 0 ] &&
   grep -qx 'window Form1 "Расчет стоимости клише" icon 48 128 256' <<<"$shown" &&
   grep -qx 'label Label5: Максимальный размер для гравировки - 30x40 см' <<<"$shown" &&
   grep -qx 'label Label6: Максимальный размер для травления - 40x60 см' <<<"$shown"; then
  ok "kliche read the sample's prices and showed its window"
else
  fail "kliche with the sample (exit $status): $(cat "$work/kliche.err")"
fi

echo "--- never the default program for a workbook"
# The types as the package's desktop entry lists them, and the entry's name.
entry="$(ls "$usr"/share/applications/*.desktop)"
desktop_id="$(basename "$entry")"
types="$(sed -n 's/^MimeType=//p' "$entry" | tr ';' ' ')"
if [ "$(id -u)" -ne 0 ]; then
  fail "installing the package beside LibreOffice Calc needs root"
else
  scripts/install-deps.sh --package-check
  installed_before=0
  if dpkg-query -W -f='${db:Status-Abbrev}' kliche 2>/dev/null | grep -q '^ii'; then installed_before=1; fi
  mkdir -p "$work/user/config" "$work/user/data"
  # A user with nothing set: no mimeapps.list of their own, no desktop session.
  as_new_user() {
    env -i PATH=/usr/bin:/bin LC_ALL=C.UTF-8 HOME="$work/user" XDG_CONFIG_HOME="$work/user/config" \
      XDG_DATA_HOME="$work/user/data" "$@"
  }
  check_defaults() {
    local order="$1" type default gio_default registered calc
    for type in $types; do
      # Only the types Calc itself opens can have Calc as their default.
      grep -q "^MimeType=.*$type;" /usr/share/applications/libreoffice-calc.desktop || continue
      default="$(as_new_user xdg-mime query default "$type")"
      gio_out="$(as_new_user gio mime "$type" 2>&1)"
      gio_default="$(sed -n 's/^Default application for .*: //p' <<<"$gio_out")"
      registered="$(sed -n '/^Registered applications:/,/^[A-Z]/p' <<<"$gio_out")"
      echo "  $order, $type: xdg-mime $default, gio $gio_default"
      if [ "$default" = libreoffice-calc.desktop ] && [ "$gio_default" = libreoffice-calc.desktop ]; then
        ok "$order: Calc stays the default for $type"
      else
        fail "$order: the default for $type is $default (xdg-mime), $gio_default (gio)"
      fi
      if grep -q "$desktop_id" <<<"$registered"; then ok "$order: Kliche is offered for $type"
      else fail "$order: Kliche is not among the programs for $type: $gio_out"; fi
    done
  }
  export DEBIAN_FRONTEND=noninteractive
  # Calc first, then Kliche.
  apt-get install -y -qq --no-install-recommends "$deb" >/dev/null
  check_defaults "Calc, then Kliche"
  # Kliche first, then Calc: Calc's own package goes and comes back after Kliche's.
  apt-get remove -y -qq libreoffice-calc >/dev/null
  apt-get install -y -qq --no-install-recommends libreoffice-calc >/dev/null
  check_defaults "Kliche, then Calc"
  if [ "$installed_before" -eq 0 ]; then apt-get purge -y -qq kliche >/dev/null; fi
fi

if [ "$failures" -ne 0 ]; then
  echo "check-package: $failures check(s) failed"
  exit 1
fi
echo "check-package: every check passed"
