#!/usr/bin/env bash
# The windows as a desktop shows them: the program under a real X server with a window manager
# (openbox), checked with the server's own view of frames, mapping and stacking, which offscreen
# tests cannot see. Run inside xvfb-run:
#   xvfb-run -a -s "-screen 0 1920x1080x24" tests/desktop/desktop_test.sh BIN_DIR LOG
set -uo pipefail
bin="$1" log="$2"
work="$(mktemp -d)"
other="$work/other-flight.gpx"
cp "$log" "$other"
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$work"' EXIT
export HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
read -r screenW screenH < <(xdpyinfo | awk '/dimensions:/ { split($2, d, "x"); print d[1], d[2] }')

# The window manager must be up before the program maps a window, or nothing gets a frame. On
# a loaded machine it can take seconds; one that died at its start is started once more.
wmUp() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id #'; }
for attempt in 1 2; do
  openbox >>"$work/openbox.log" 2>&1 &
  wm=$!
  for _ in $(seq 200); do
    wmUp && break
    kill -0 "$wm" 2>/dev/null || break
    sleep 0.1
  done
  wmUp && break
  kill "$wm" 2>/dev/null
done
if ! wmUp; then
  echo "FAIL: openbox did not start:"
  cat "$work/openbox.log"
  exit 1
fi

mapfile -t chartNames < <(tr -d '\r' <"$bin/CHARTS.INI" | sed -n 's/^ChartName=//p')
pid=""

start() {
  "$bin/trackscope2" "$log" >>"$work/app.log" 2>&1 &
  pid=$!
  # Up when every default chart window is mapped.
  for _ in $(seq 150); do
    [ "$(charts | wc -l)" -ge "${#chartNames[@]}" ] && { sleep 1; return; }
    sleep 0.2
  done
  fail "the charts did not appear"
}

# Mapped windows of the program: id, then name.
windows() {
  for id in $(xdotool search --all --onlyvisible --pid "$pid" --name '.*' 2>/dev/null); do
    [ "$(xwininfo -id "$id" 2>/dev/null | awk '/Map State/ { print $3 }')" = IsViewable ] || continue
    echo "$id $(xdotool getwindowname "$id")"
  done
}
charts() {
  windows | while read -r id name; do
    for c in "${chartNames[@]}"; do [ "$name" = "$c" ] && echo "$id $name"; done
  done
}
mainWindow() { windows | awk '$2 == "TrackScope2" { print $1; exit }'; }
# The outer frame "x y w h" of a window: its inside grown by the frame the window manager set.
frame() {
  local x y w h l r t b
  eval "$(xwininfo -id "$1" | awk '/Absolute upper-left X/ { print "x=" $4 } /Absolute upper-left Y/ { print "y=" $4 }
    /Width:/ { print "w=" $2 } /Height:/ { print "h=" $2 }')"
  # No frame yet (the property is missing) reads as none.
  read -r l r t b < <(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //; s/,//gp')
  [[ "$l$r$t$b" =~ ^[0-9]+$ ]] || l=0 r=0 t=0 b=0
  echo "$((x - ${l:-0})) $((y - ${t:-0})) $((w + ${l:-0} + ${r:-0})) $((h + ${t:-0} + ${b:-0}))"
}
overlap() {  # two frames "x y w h"
  local a=($1) b=($2)
  [ $((a[0] < b[0] + b[2] && b[0] < a[0] + a[2] && a[1] < b[1] + b[3] && b[1] < a[1] + a[3])) -eq 1 ]
}
painted() {  # the window's inside is not all black
  local mean
  mean="$(import -window "$1" png:- 2>/dev/null | convert - -format '%[fx:mean]' info:- 2>/dev/null)"
  awk -v m="${mean:-0}" 'BEGIN { exit !(m > 0.05) }'
}

check() {
  local what="$1" main frames=() id name f
  wmUp || fail "$what: the window manager is gone"
  main="$(mainWindow)"
  [ -n "$main" ] || { fail "$what: no main window"; return; }
  local mainFrame
  mainFrame="$(frame "$main")"
  while read -r id name; do
    f="$(frame "$id")"
    read -r x y w h <<<"$f"
    [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le "$screenW" ] && [ $((y + h)) -le "$screenH" ] ||
      fail "$what: the frame of \"$name\" ($f) is not on the ${screenW}x${screenH} screen"
  done < <(windows)
  while read -r id name; do
    f="$(frame "$id")"
    overlap "$f" "$mainFrame" && fail "$what: \"$name\" ($f) covers the main window ($mainFrame)"
    for g in "${frames[@]}"; do overlap "$f" "${g#*|}" && fail "$what: \"$name\" overlaps \"${g%%|*}\""; done
    frames+=("$name|$f")
    painted "$id" || fail "$what: \"$name\" is not painted"
  done < <(charts)
  [ "$(charts | wc -l)" -eq "${#chartNames[@]}" ] || fail "$what: $(charts | wc -l) of ${#chartNames[@]} charts on screen"
}

key() {  # keys to the main window
  local main
  main="$(mainWindow)"
  xdotool windowactivate --sync "$main" >/dev/null 2>&1
  xdotool key --clearmodifiers "$@"
}
# Waits until every chart window is a new one (a reload builds them anew).
waitForNewCharts() {
  local before="$1"
  for _ in $(seq 100); do
    sleep 0.2
    local now
    now="$(charts | awk '{ print $1 }' | sort)"
    [ "$(echo "$now" | wc -l)" -eq "${#chartNames[@]}" ] && ! grep -qxF -f <(echo "$before") <<<"$now" && { sleep 1; return 0; }
  done
  return 1
}

start
check "after the start"

before="$(charts | awk '{ print $1 }' | sort)"
key F5
waitForNewCharts "$before" || fail "F5 built no new charts"
check "after F5"

before="$(charts | awk '{ print $1 }' | sort)"
key ctrl+o
sleep 2
xdotool type --delay 5 "$other"
xdotool key Return
waitForNewCharts "$before" || fail "opening another log built no new charts"
xdotool getwindowname "$(mainWindow)" | grep -qF "$(basename "$other")" || fail "the other log is not shown"
check "after opening another log"

main="$(mainWindow)"
xdotool windowminimize --sync "$main"
sleep 1
[ "$(charts | wc -l)" -eq 0 ] || fail "charts stay on screen while the main window is minimized"
xdotool windowactivate --sync "$main" >/dev/null 2>&1
sleep 2
check "after minimizing and restoring the main window"

# The map, then a dialog: the dialog must be above the map.
key ctrl+m
for _ in $(seq 100); do windows | grep -q "Google Maps\|Processing\|Map" && break; sleep 0.2; done
sleep 2
key ctrl+shift+p
sleep 2
stacking="$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g')"
mapId="$(windows | awk '/Google Maps|Map/ { print $1; exit }')"
dialogId="$(windows | awk '/Create photo log/ { print $1; exit }')"
if [ -z "$mapId" ] || [ -z "$dialogId" ]; then
  fail "map ($mapId) or photo log dialog ($dialogId) not on screen: $(windows | cut -d' ' -f2- | tr '\n' '|')"
else
  pos() { local i=0; for w in $stacking; do [ $((w)) -eq $(($1)) ] && echo $i; i=$((i + 1)); done; }
  [ "$(pos "$dialogId")" -gt "$(pos "$mapId")" ] || fail "the photo log dialog is below the map"
fi
[ -n "$dialogId" ] && xdotool windowactivate --sync "$dialogId" >/dev/null 2>&1
xdotool key Escape
sleep 1
windows | grep -q "Create photo log" && fail "Escape did not close the photo log dialog"

# The map and the information window are tool windows of this program only: above its main
# window, below another program's maximized, focused window.
stackPos() {
  local i=0 w
  for w in $(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g'); do
    [ $((w)) -eq $(($1)) ] && echo $i
    i=$((i + 1))
  done
}
key ctrl+i
for _ in $(seq 50); do windows | grep -q "GPX-Info" && break; sleep 0.2; done
infoId="$(windows | awk '/GPX-Info/ { print $1; exit }')"
xmessage -name ts-other "another program" >>"$work/other.log" 2>&1 &
otherPid=$!
otherId=""
for _ in $(seq 50); do
  otherId="$(wmctrl -l | awk '$NF == "ts-other" { print $1; exit }')"
  [ -n "$otherId" ] && break
  sleep 0.2
done
if [ -z "$mapId" ] || [ -z "$infoId" ] || [ -z "$otherId" ]; then
  fail "map ($mapId), information window ($infoId) or another program ($otherId) not on screen"
else
  wmctrl -i -r "$otherId" -b add,maximized_vert,maximized_horz
  wmctrl -i -a "$otherId"
  sleep 1
  xprop -id "$otherId" _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED_VERT ||
    fail "the other program is not maximized"
  for tool in "$mapId map" "$infoId information window"; do
    read -r id what <<<"$tool"
    xprop -id "$id" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE && fail "the $what stays above every window"
    [ "$(stackPos "$id")" -lt "$(stackPos "$otherId")" ] || fail "the $what is above another program's maximized window"
  done
  kill "$otherPid" 2>/dev/null
  xdotool windowactivate --sync "$(mainWindow)" >/dev/null 2>&1
  sleep 1
  for tool in "$mapId map" "$infoId information window"; do
    read -r id what <<<"$tool"
    [ "$(stackPos "$id")" -gt "$(stackPos "$(mainWindow)")" ] || fail "the $what is below the main window"
  done
fi
kill "$otherPid" 2>/dev/null
[ -n "$infoId" ] && wmctrl -i -c "$infoId"
sleep 1
key ctrl+m
sleep 1

# Exit and restart: the same charts at the same places.
layout() { charts | while read -r id name; do echo "$name: $(frame "$id")"; done | sort; }
beforeExit="$(layout)"
key ctrl+q
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "Ctrl+Q did not end the program"
start
afterRestart="$(layout)"
[ "$beforeExit" = "$afterRestart" ] || fail "the charts moved over a restart:
$(diff <(echo "$beforeExit") <(echo "$afterRestart"))"
check "after a restart"

key ctrl+q
if [ "$failures" -gt 0 ]; then
  echo "$failures failures at ${screenW}x${screenH}; the program said:"
  cat "$work/app.log"
  echo "openbox said:"
  cat "$work/openbox.log"
  exit 1
fi
echo "desktop checks passed at ${screenW}x${screenH}"
