#!/usr/bin/env bash
# The Windows kliche.exe under Wine, on the X display of $DISPLAY (scripts/windows/test.sh runs
# this on the Xvfb display of its Wine session): started in a folder holding the sample as its Price, the window must
# open with the design's client size, and an order clicked and typed as a user does
# (xdotool), 3 holes entered in the dialog "Отверстия" included, must give the price
# kliche-quote gives for it on Linux; the quote copied with Ctrl+C is read from the
# clipboard. The dialog must show on the screen as it painted itself. A screenshot of the
# priced window is written, and one of the screen with the dialog open beside it
# (SCREENSHOT-holes.png). Screenshots come from x11-snapshot.py: xwd leaves Wine's dialog
# black.
#
# Usage: scripts/windows/window.sh WINDOWS-BUILD LINUX-BUILD SCREENSHOT.png
set -euo pipefail
if [ $# -ne 3 ]; then
  echo "usage: scripts/windows/window.sh WINDOWS-BUILD LINUX-BUILD SCREENSHOT.png" >&2
  exit 2
fi
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
winbuild=$1 linuxbuild=$2 screenshot=$3
work="$(mktemp -d)"
pid=""
# On a failure the program's own log says what it wrote, and the screen what it showed (a
# message box of Qt's or Wine's, say).
finish() {
  local status=$?
  if [ "$status" -ne 0 ]; then
    "$root/scripts/x11-snapshot.py" screen "${screenshot%.png}-failed.png" 2>/dev/null &&
      echo "windows-window: the screen as it was: ${screenshot%.png}-failed.png" >&2
    echo "windows-window: kliche.exe's log:" >&2
    tail -n 40 "$work/kliche.log" >&2
  fi
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT
cp "$root/sample/Price" "$work/Price"
(cd "$work" && exec "$winbuild/wine-run" "$winbuild/src/app/kliche.exe") >"$work/kliche.log" 2>&1 &
pid=$!

# The window named $1, waited for up to $2 seconds. Wine makes and drops X windows of its own
# while a program starts, and xdotool's --sync search stops at the first of them that goes
# away under it (BadWindow), so the search is asked again each second instead.
waitForWindow() {
  local found="" tries
  for ((tries = 0; tries < $2; tries++)); do
    found="$(xdotool search --name "$1" 2>/dev/null | head -n 1 || true)"
    [ -n "$found" ] && xdotool getwindowgeometry "$found" >/dev/null 2>&1 && break
    found=""
    sleep 1
  done
  [ -n "$found" ] || return 1
  printf '%s\n' "$found"
}
window="$(waitForWindow 'Расчет стоимости клише' 120)" || {
  echo "windows-window: no window 'Расчет стоимости клише' on $DISPLAY after 120 s" >&2
  exit 1
}
eval "$(xdotool getwindowgeometry --shell "$window")"
# The design's client area is 630 × 695; with no window manager the X window is the client.
if [ "$WIDTH" != 630 ] || [ "$HEIGHT" != 695 ]; then
  echo "windows-window: the window is ${WIDTH}x$HEIGHT, the design 630x695" >&2
  exit 1
fi
# A click into a control at its design place (left, top in the window's client area; a
# box's square is 8 pixels in).
click() {
  xdotool mousemove $((X + $1)) $((Y + $2)) click 1
  sleep 0.7
}
box() { click $(($1 + 8)) $(($2 + 8)); }
box 152 48                  # Магний
box 488 48                  # Травление
box $((16 + 16)) $((88 + 47))   # Тип клише (16, 88): Тиснение
box $((16 + 109)) $((215 + 55)) # Толщина пластины (16, 215): 4 мм
box $((326 + 16)) $((88 + 24))  # Исходное изображение (326, 88): Файл, which focuses Ширина
xdotool type --delay 80 "10,0"
click $((240 + 259)) $((216 + 60)) # Размер клише (240, 216): Высота
xdotool type --delay 80 "15,0"
box $((16 + 16)) $((376 + 25)) # Сопутствующие работы (16, 376): Резка фасок
box $((16 + 16)) $((376 + 48)) # Фрезерование полок по периметру
box $((16 + 16)) $((376 + 71)) # Сверление отверстий, which asks for the number of holes
# The dialog "Отверстия", at its design places: the field empties itself when clicked.
dialog="$(waitForWindow 'Отверстия' 30)" || {
  echo "windows-window: no dialog 'Отверстия' on $DISPLAY after 30 s" >&2
  exit 1
}
eval "$(xdotool getwindowgeometry --shell "$dialog" | sed 's/^/DIALOG_/')"
xdotool mousemove $((DIALOG_X + 104 + 28)) $((DIALOG_Y + 40 + 13)) click 1 # Edit1 (104, 40)
sleep 0.7
xdotool type --delay 80 "3"
sleep 0.7
"$root/scripts/x11-snapshot.py" screen "${screenshot%.png}-holes.png"
if ! "$root/scripts/x11-snapshot.py" shown "$dialog"; then
  echo "windows-window: the dialog 'Отверстия' is not on the screen as it painted itself;" \
    "see ${screenshot%.png}-holes.png" >&2
  exit 1
fi
xdotool mousemove $((DIALOG_X + 96 + 37)) $((DIALOG_Y + 80 + 12)) click 1 # ОК (96, 80)
sleep 1
box $((16 + 16)) $((504 + 48)) # Сопутствующие услуги (16, 504): Срочный заказ в будние дни
click $((326 + 50)) 670        # Рассчитать
sleep 1
xdotool key ctrl+c
sleep 1
"$root/scripts/x11-snapshot.py" screen "$screenshot"
window_total="$(xclip -o -selection clipboard | tr -d '\r' | grep '^Итого:' || true)"
# Under the Wine prefix's number settings, English (United States), on both sides.
linux_total="$(cd "$work" && LOCPATH="$linuxbuild/test-locales" LC_ALL=en_US.UTF-8 \
  "$linuxbuild/src/quote/kliche-quote" \
  --material magnesium --method etching --type stamping --thickness 4 --source file \
  --size 10,0x15,0 --bevel --milling --holes 3 --urgent weekdays | grep '^Итого:')"
if [ -z "$window_total" ] || [ "$window_total" != "$linux_total" ]; then
  echo "windows-window: the window under Wine copied '$window_total'," >&2
  echo "kliche-quote on Linux gives '$linux_total'" >&2
  exit 1
fi
echo "== window: 630x695 at $X,$Y; the order prices '$window_total' as on Linux; $screenshot"
