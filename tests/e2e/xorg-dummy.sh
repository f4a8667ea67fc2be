#!/usr/bin/env bash
# Runs a command on an Xorg server with the dummy video driver and three monitors side by side
# (DUMMY0 primary, DUMMY1, DUMMY2, each 1920x1080), under openbox. Xvfb shows GTK a single
# monitor; this server has real RandR outputs that `xrandr` can switch off and on.
# Usage: tests/e2e/xorg-dummy.sh <command> [args…]
set -uo pipefail
dir=$(mktemp -d)
cleanup() {
  [ -n "${wm:-}" ] && kill "$wm" 2>/dev/null
  if [ -n "${server:-}" ]; then
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
  fi
  rm -rf "$dir"
}
trap cleanup EXIT

cat >"$dir/xorg.conf" <<'CONF'
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoAddGPU" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 256000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 5760 1080
  EndSubSection
EndSection
CONF

# Only root may name a configuration file by its full path and choose the log file.
run_as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if sudo -n true 2>/dev/null; then run_as_root=(sudo -n); else echo "xorg-dummy: se necesita root o sudo sin contraseña" >&2; exit 1; fi
fi
mkfifo "$dir/displayfd"
"${run_as_root[@]}" Xorg -noreset -nolisten tcp -novtswitch -sharevts -displayfd 3 -config "$dir/xorg.conf" \
  -logfile "$dir/xorg.log" 3>"$dir/displayfd" >"$dir/xorg.out" 2>&1 &
server=$!
read -r -t 20 number <"$dir/displayfd" || { echo "xorg-dummy: el servidor no arrancó" >&2; cat "$dir/xorg.out" >&2; exit 1; }
export DISPLAY=":$number"

xrandr --output DUMMY0 --mode 1920x1080 --pos 0x0 --primary
for output in DUMMY1 DUMMY2; do xrandr --addmode "$output" 1920x1080; done
xrandr --output DUMMY1 --mode 1920x1080 --right-of DUMMY0
xrandr --output DUMMY2 --mode 1920x1080 --right-of DUMMY1
# A full query makes the server poll its outputs: until then clients that read the cached
# state (GDK does) see only the first monitor.
xrandr --query >/dev/null
openbox --sm-disable >"$dir/openbox.log" 2>&1 &
wm=$!
# The window manager is ready once it names itself on the root window.
for _ in $(seq 50); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.1
done

"$@"
