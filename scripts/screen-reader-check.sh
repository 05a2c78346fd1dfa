#!/usr/bin/env bash
# The window as a blind user hears it: Debian's screen reader Orca, on a display of its
# own (Xvfb, the openbox window manager, a D-Bus session with AT-SPI), listens while an
# order is clicked and typed as a user does (xdotool) in kliche under ru_RU.UTF-8 on the
# sample workbook. What Orca speaks is read from its debug log (its "SPEECH OUTPUT"
# lines); speech-dispatcher, whose output module writes each text it is given to a file
# instead of a sound card, must have been handed the price too.
#
# Required: the price is spoken once when it appears after "Рассчитать", never while it
# is hidden; a too-large size is spoken once when the window rejects it; Orca is told of each
# box the user's click or the window itself ticks ("Тиснение"; "Гравировка", "7 мм",
# "Файл" after "Латунь"). Exit status 0 when all of this holds, 1 when it does not (with
# what Orca spoke), 2 when the check cannot run here. Orca's and speech-dispatcher's logs
# stay in the folder the script names when it fails, or always with --keep.
#
# Usage: scripts/screen-reader-check.sh [--keep] [BUILD]   (BUILD: build/release)
#
# Everything runs in a process namespace of its own where one can be made: Orca refuses to
# start while any other process of the same user is called "orca" (another engineer's, or
# one that has ended but was never reaped), and whatever the check starts ends with it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
keep=0
if [ "${1:-}" = --keep ]; then
  keep=1
  shift
fi
build="$(cd "${1:-$root/build/release}" && pwd)"
script="$root/scripts/screen-reader-check.sh"
stage="${KLICHE_SCREEN_READER_STAGE:-}"
window_title='Расчет стоимости клише'

fail() {
  echo "screen-reader-check: $*" >&2
  exit 1
}

case "$stage" in
'')
  for tool in unshare Xvfb openbox dbus-run-session orca xdotool xwininfo speech-dispatcher; do
    command -v "$tool" >/dev/null || {
      echo "screen-reader-check: $tool is missing" >&2
      exit 2
    }
  done
  if [ ! -x "$build/src/app/kliche" ] || [ ! -d "$build/test-locales/ru_RU.UTF-8" ]; then
    echo "screen-reader-check: no kliche or test-locales in $build; build it first" >&2
    exit 2
  fi
  work="$(mktemp -d /tmp/kliche-screen-reader.XXXXXX)"
  export KLICHE_SCREEN_READER_WORK="$work" KLICHE_SCREEN_READER_BUILD="$build"
  status=0
  if unshare --pid --fork --mount-proc true 2>/dev/null; then
    KLICHE_SCREEN_READER_STAGE=namespace unshare --pid --fork --mount-proc --kill-child \
      "$script" || status=$?
  elif unshare --user --map-root-user --pid --fork --mount-proc true 2>/dev/null; then
    KLICHE_SCREEN_READER_STAGE=namespace unshare --user --map-root-user --pid --fork \
      --mount-proc --kill-child "$script" || status=$?
  else
    # Then Orca starts only if the user runs no other.
    echo "screen-reader-check: no process namespace of its own (unshare); running without" >&2
    KLICHE_SCREEN_READER_STAGE=namespace "$script" || status=$?
  fi
  if [ "$status" -ne 0 ] || [ "$keep" -eq 1 ]; then
    echo "screen-reader-check: logs in $work (orca.log, spoken.txt, kliche.log)" >&2
  else
    rm -rf "$work"
  fi
  exit "$status"
  ;;

namespace)
  # A fresh account: a home, settings and a runtime folder of its own.
  work="$KLICHE_SCREEN_READER_WORK"
  mkdir -p "$work"/{home,config/speech-dispatcher/modules,data,cache,run,orca,shop,speechd}
  chmod 700 "$work/run"
  export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
    XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/run" GSETTINGS_BACKEND=memory \
    LC_ALL=C.UTF-8
  unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS LANGUAGE
  # speech-dispatcher starts no output module without a sound device: ALSA's null device.
  printf 'pcm.!default { type null }\n' >"$HOME/.asoundrc"
  cat >"$XDG_CONFIG_HOME/speech-dispatcher/speechd.conf" <<EOF
LogLevel 4
LogDir "$work/speechd"
AudioOutputMethod "alsa"
AddModule "record" "sd_generic" "record.conf"
DefaultModule record
EOF
  cat >"$XDG_CONFIG_HOME/speech-dispatcher/modules/record.conf" <<EOF
GenericExecuteSynth "printf '%s\\\\n' \\'\\\$DATA\\' >> $work/spoken.txt"
GenericCmdDependency "printf"
GenericLanguage "en" "en" "utf-8"
GenericLanguage "ru" "ru" "utf-8"
AddVoice "en" "MALE1" "en"
AddVoice "ru" "MALE1" "ru"
EOF
  cp "$root/sample/Price" "$work/shop/Price"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" \
    >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
  [ -s "$work/display" ] || fail "Xvfb did not start: $(tail -n 3 "$work/xvfb.log")"
  DISPLAY=":$(head -n 1 "$work/display")"
  export DISPLAY
  status=0
  KLICHE_SCREEN_READER_STAGE=session dbus-run-session -- "$script" \
    2> >(grep -v -e 'fd limit' -e 'Activating service' -e 'Successfully activated' \
      -e 'SpiRegistry daemon' >&2) || status=$?
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  exit "$status"
  ;;

session) ;;
*) exit 2 ;;
esac

# The session: the window manager, Orca, the program, and the user.
work="$KLICHE_SCREEN_READER_WORK"
build="$KLICHE_SCREEN_READER_BUILD"
log="$work/orca.log"
started=()
# speech-dispatcher is started by Orca and leaves its number here.
speechd_pid="$XDG_RUNTIME_DIR/speech-dispatcher/pid/speech-dispatcher.pid"
stopStarted() {
  local children=("${started[@]}")
  [ -f "$speechd_pid" ] && started+=("$(cat "$speechd_pid")")
  kill "${started[@]}" 2>/dev/null || true
  # Reaped here: an ended Orca left unreaped would keep the next one from starting.
  wait "${children[@]}" 2>/dev/null || true
}
trap stopStarted EXIT
openbox >"$work/openbox.log" 2>&1 &
started+=($!)
# Orca writes its debug file through a buffer that is flushed now and then; the check
# follows the file as Orca works, so the file is opened line-buffered. Orca's own
# launcher runs otherwise unchanged, with a settings folder of its own (speech on, the
# defaults of a first start).
/usr/bin/python3 - "$log" "$work/orca" >"$work/orca.out" 2>&1 <<'EOF' &
import builtins, faulthandler, runpy, signal, sys
log, prefs = sys.argv[1:3]
# Where Orca stands, should the check find it stuck.
faulthandler.register(signal.SIGUSR1, all_threads=True)
realOpen = builtins.open
def lineBuffered(file, mode="r", *args, **kwargs):
    if file == log:
        return realOpen(file, mode, 1, encoding="utf-8")
    return realOpen(file, mode, *args, **kwargs)
builtins.open = lineBuffered
sys.argv = ["orca", "--debug-file", log, "--user-prefs", prefs]
runpy.run_path("/usr/bin/orca", run_name="__main__")
EOF
orca=$!
started+=("$orca")
fail() {
  kill -USR1 "$orca" 2>/dev/null && sleep 1 # Orca's stack, into orca.out
  echo "screen-reader-check: $*" >&2
  exit 1
}

# Waits up to $2 seconds until Orca's log, from line $3 on, holds the text $1.
waitInLog() {
  local tries
  for ((tries = 0; tries < $2 * 10; tries++)); do
    awk -v from="$3" -v text="$1" 'NR >= from && index($0, text) { found = 1; exit }
      END { exit !found }' "$log" && return 0
    sleep 0.1
  done
  return 1
}
lines() { wc -l <"$log"; }
# Waits until Orca has had nothing to do for half a second (at most 30 s), as a user who
# hears it out before going on. A check faster than that fills Orca's queue, and Orca
# then drops the reports it thinks least of, a notification among them.
quiet() {
  local before now tries
  before=$(lines)
  for ((tries = 0; tries < 60; tries++)); do
    sleep 0.5
    now=$(lines)
    [ "$now" -eq "$before" ] && return 0
    before=$now
  done
}
# What Orca spoke from line $1 to line $2 of its log, one utterance a line.
# (An utterance of several lines counts by its first.)
spoken() {
  awk -v from="$1" -v to="$2" -v q="'" 'NR >= from && NR <= to {
    i = index($0, " - SPEECH OUTPUT: " q); if (!i) next
    s = substr($0, i + 19); sub(q " ?[[{].*$", "", s); print s }' "$log"
}
# The lines of what Orca spoke from line $1 to $2 that hold the text $3.
spokenWith() { spoken "$1" "$2" | grep -cF -- "$3" || true; }

touch "$log"
waitInLog "SPEECH OUTPUT: 'Screen reader on.'" 120 1 ||
  fail "Orca did not start: $(tail -n 5 "$work/orca.out")"

# Russian from the build's own locales: the machine need not have generated ru_RU.
(cd "$work/shop" && exec env QT_QPA_PLATFORM=xcb QT_ACCESSIBILITY=1 \
  QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 LOCPATH="$build/test-locales" LC_ALL=ru_RU.UTF-8 \
  "$build/src/app/kliche" "$work/shop/Price") >"$work/kliche.log" 2>&1 &
started+=($!)
window=""
for _ in $(seq 600); do
  window="$(xdotool search --name "$window_title" 2>/dev/null | head -n 1 || true)"
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || fail "no window '$window_title': $(tail -n 5 "$work/kliche.log")"
# Orca has learnt the application once it has spoken the window's name.
waitInLog "SPEECH OUTPUT: '$window_title" 60 1 || fail "Orca did not present the window"
# The client area's place on the screen, under openbox's frame.
X="$(xwininfo -id "$window" | awk '/Absolute upper-left X/ {print $4}')"
Y="$(xwininfo -id "$window" | awk '/Absolute upper-left Y/ {print $4}')"

# A click at a control's design place in the client area; a box's square is 8 px in.
click() { xdotool mousemove $((X + $1)) $((Y + $2)) click 1; }
box() { click $(($1 + 8)) $(($2 + 8)); }
typeText() { xdotool type --delay 120 "$1"; }
# Waits until Orca heard, since line $1, that the box named $2 was ticked ($3 absent
# or 1) or cleared (0). A grayed box counts as ticked, as Qt shows it to a screen reader.
boxTicked() {
  waitInLog "object:state-changed:checked for [check box | $2] in [application | kliche] (${3:-1}," \
    30 "$1" || fail "Orca was not told that '$2' was ticked (${3:-1})"
}

# An order: "Латунь", for which the window ticks "Гравировка", "7 мм" and "Файл"; then
# "Тиснение", which hands the focus to "Ширина".
quiet
start=$(lines)
box 32 48 # Латунь
for ticked in Латунь Гравировка '7 мм' Файл; do boxTicked "$start" "$ticked"; done
quiet
start=$(lines)
box $((16 + 16)) $((88 + 47)) # Тиснение (group box "Тип клише" at 16, 88)
boxTicked "$start" Тиснение
waitInLog "focus: for [text | Ширина]" 30 "$start" || fail "the focus did not reach 'Ширина'"
quiet
typeText "10,0"
quiet
click $((240 + 259)) $((216 + 60)) # Высота (group box "Размер клише" at 240, 216)
quiet
typeText "15,0"
quiet
start=$(lines)
click $((326 + 50)) 670 # Рассчитать
waitInLog "showing for [status bar |" 30 "$start" || fail "no price appeared"
price="$(awk -v from="$start" 'NR >= from && /showing for \[status bar \| / {
    sub(/^.*showing for \[status bar \| /, ""); sub(/\].*$/, ""); print; exit }' "$log")"
[ -n "$price" ] || fail "no price appeared"
waitInLog "SPEECH OUTPUT: '$price'" 30 "$start" || true
# Anything more Orca would say about the price comes within this time.
sleep 3
end=$(lines)
times="$(spokenWith "$start" "$end" "$price")"
if [ "$times" -ne 1 ]; then
  spoken "$start" "$end" | sed 's/^/  /' >&2
  fail "the price '$price' was spoken $times times, not once (above: what Orca spoke)"
fi
grep -qF -- "$price" "$work/spoken.txt" 2>/dev/null ||
  fail "speech-dispatcher was never handed the price '$price'"

# "Сброс" hides the price and grays the boxes, "Латунь" clear; a plate too large for
# brass is rejected in a dialog, and the price stays unspoken.
quiet
start=$(lines)
click $((488 + 50)) 670 # Сброс
boxTicked "$start" Латунь 0
quiet
start=$(lines)
box 32 48 # Латунь
boxTicked "$start" Латунь
quiet
start=$(lines)
box $((16 + 16)) $((88 + 47)) # Тиснение
boxTicked "$start" Тиснение
waitInLog "focus: for [text | Ширина]" 30 "$start" || fail "the focus did not reach 'Ширина'"
quiet
typeText "45,0"
quiet
click $((240 + 259)) $((216 + 60)) # Высота
quiet
typeText "10,0"
quiet
click $((326 + 50)) 670 # Рассчитать
rejection='Превышен максимальный'
waitInLog "SPEECH OUTPUT: '$rejection" 30 "$start" || {
  spoken "$start" "$(lines)" | sed 's/^/  /' >&2
  fail "the rejection '$rejection…' was not spoken (above: what Orca spoke)"
}
sleep 3
quiet
xdotool key Return # "OK"
sleep 1
end=$(lines)
times="$(spokenWith "$start" "$end" "$price")"
[ "$times" -eq 0 ] || fail "the hidden price '$price' was spoken $times times"
times="$(spokenWith "$start" "$end" "$rejection")"
if [ "$times" -ne 1 ]; then
  spoken "$start" "$end" | sed 's/^/  /' >&2
  fail "the rejection '$rejection…' was spoken $times times, not once (above: what Orca spoke)"
fi
echo "== Orca spoke the price '$price' once, and the rejection once; it was told of each box" \
  "ticked by the user or by the window"
