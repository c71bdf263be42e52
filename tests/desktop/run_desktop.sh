#!/usr/bin/env bash
# Runs a test program on a desktop of its own: Xvfb at the size given, on a
# free display, with the openbox window manager, on Qt's xcb platform.
#   run_desktop.sh [--ibus] WIDTHxHEIGHT PROGRAM [ARGUMENTS...]
# --ibus: the desktop has the ibus input method too, on a session bus of its
# own, with the pinyin engine selected, and the program uses it.
# Fails (never skips) when the desktop cannot be started.
set -euo pipefail
ibus=""
if [ "${1:-}" = "--ibus" ]; then
  ibus=1
  shift
fi
size="$1"
shift
tools=(Xvfb openbox xdotool wmctrl xwininfo xprop)
[ -n "$ibus" ] && tools+=(dbus-daemon ibus-daemon ibus)
for tool in "${tools[@]}"; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "run_desktop: $tool is missing (scripts/install-deps.sh installs it)" >&2
    exit 1
  fi
done

work="$(mktemp -d)"
xvfb_pid=""
wm_pid=""
bus_pid=""
ibus_pid=""
finish() {
  if [ -n "$ibus_pid" ]; then
    # The daemon ends the engines it started as it goes; the folder they
    # write in goes after them.
    local helpers
    helpers="$(pgrep -P "$ibus_pid" | tr '\n' ' ' || true)"
    kill "$ibus_pid" 2>/dev/null || true
    wait "$ibus_pid" 2>/dev/null || true
    for helper in $helpers; do
      for _ in $(seq 1 50); do
        kill -0 "$helper" 2>/dev/null || break
        sleep 0.1
      done
    done
  fi
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null || true
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work" 2>/dev/null || { sleep 0.5; rm -rf "$work" 2>/dev/null; } || true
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

# ibus on the desktop: a session bus and an ibus daemon of the desktop's own,
# their settings and dictionaries in the desktop's folder (the settings in
# memory), the pinyin engine selected for every input context.
start_ibus() {
  mkdir -p "$work/ibus/config" "$work/ibus/cache" "$work/ibus/data"
  local -a env=(HOME="$work/ibus" XDG_CONFIG_HOME="$work/ibus/config" XDG_CACHE_HOME="$work/ibus/cache"
    XDG_DATA_HOME="$work/ibus/data" GSETTINGS_BACKEND=memory)
  env "${env[@]}" dbus-daemon --session --nofork --print-address=3 3>"$work/bus" 2>"$work/bus.log" &
  bus_pid=$!
  for _ in $(seq 1 100); do
    [ -s "$work/bus" ] && break
    sleep 0.1
  done
  if [ ! -s "$work/bus" ]; then
    echo "run_desktop: the session bus did not start" >&2
    cat "$work/bus.log" >&2 || true
    return 1
  fi
  export DBUS_SESSION_BUS_ADDRESS="$(head -n1 "$work/bus")"
  # Where the daemon writes its address and Qt reads it.
  export IBUS_ADDRESS_FILE="$work/ibus/address"
  env "${env[@]}" ibus-daemon --panel=disable --emoji-extension=disable >"$work/ibus.log" 2>&1 &
  ibus_pid=$!
  for _ in $(seq 1 100); do
    [ -s "$IBUS_ADDRESS_FILE" ] && break
    kill -0 "$ibus_pid" 2>/dev/null || break
    sleep 0.1
  done
  for _ in $(seq 1 50); do
    env "${env[@]}" ibus engine libpinyin >/dev/null 2>&1 || true
    if [ "$(env "${env[@]}" ibus engine 2>/dev/null)" = "libpinyin" ]; then
      export QT_IM_MODULE=ibus
      return 0
    fi
    kill -0 "$ibus_pid" 2>/dev/null || break
    sleep 0.2
  done
  echo "run_desktop: ibus did not start with the pinyin engine" >&2
  cat "$work/ibus.log" >&2 || true
  return 1
}
[ -z "$ibus" ] || start_ibus || exit 1

export QT_QPA_PLATFORM=xcb
export QTWEBENGINE_DISABLE_SANDBOX=1
export KORVANTA_DESKTOP_SIZE="$size"
set +e
"$@"
status=$?
set -e
exit $status
