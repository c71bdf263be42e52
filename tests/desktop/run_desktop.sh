#!/usr/bin/env bash
# Runs a test program on a desktop of its own: Xvfb at the size given, on a
# free display, with the openbox window manager, on Qt's xcb platform.
#   run_desktop.sh WIDTHxHEIGHT PROGRAM [ARGUMENTS...]
# Fails (never skips) when the desktop cannot be started.
set -euo pipefail
size="$1"
shift
for tool in Xvfb openbox xdotool wmctrl xwininfo xprop; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "run_desktop: $tool is missing (scripts/install-deps.sh installs it)" >&2
    exit 1
  fi
done

work="$(mktemp -d)"
xvfb_pid=""
wm_pid=""
finish() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT

# Xvfb picks a free display itself and writes its number; openbox runs on it.
# Two desktops started at once can pick the same display, and the one that
# loses it goes: such a start is tried again on another display.
start_desktop() {
  : >"$work/display"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 1 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
  if [ ! -s "$work/display" ]; then
    echo "run_desktop: Xvfb did not start" >&2
    cat "$work/xvfb.log" >&2 || true
    return 1
  fi
  export DISPLAY=":$(head -n1 "$work/display")"
  HOME_CONFIG="$work/config"
  mkdir -p "$HOME_CONFIG"
  XDG_CONFIG_HOME="$HOME_CONFIG" openbox --sm-disable >"$work/openbox.log" 2>&1 &
  wm_pid=$!
  for _ in $(seq 1 100); do
    wmctrl -m >/dev/null 2>&1 && return 0
    kill -0 "$wm_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "run_desktop: openbox did not start on $DISPLAY" >&2
  cat "$work/openbox.log" >&2 || true
  kill "$wm_pid" "$xvfb_pid" 2>/dev/null || true
  wait "$wm_pid" "$xvfb_pid" 2>/dev/null || true
  wm_pid=""
  xvfb_pid=""
  return 1
}
started=""
for _ in 1 2 3; do
  if start_desktop; then
    started=1
    break
  fi
done
[ -n "$started" ] || exit 1

export QT_QPA_PLATFORM=xcb
export QTWEBENGINE_DISABLE_SANDBOX=1
export KORVANTA_DESKTOP_SIZE="$size"
set +e
"$@"
status=$?
set -e
exit $status
