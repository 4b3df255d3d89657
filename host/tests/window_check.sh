#!/usr/bin/env bash
# The real desktop window under Xvfb: it appears titled "Terralux" at 1280x860, the page
# paints (the page area of a screenshot is not one flat colour), SIGTERM and the Quit
# shortcut (Ctrl+Q) both end the process with status 0, and without a display the start-up
# failure message is printed.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
bin="${TERRALUX_HOST_BIN:-$root/build/host/terralux}"
artifacts="${TERRALUX_ARTIFACTS:-$root/test-artifacts}"
mkdir -p "$artifacts"
work="${TERRALUX_WINDOW_WORK:-$(mktemp -d)}"
export TERRALUX_WINDOW_WORK="$work"
[ "${1:-}" = "--inside-x" ] || trap 'rm -rf "$work"' EXIT

fail() { echo "window: $*"; [ -f "$work/host.log" ] && cat "$work/host.log"; exit 1; }

# Starts the app with a home of its own (no shared web storage) and waits for its window.
open_window() {
  export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" \
    XDG_CONFIG_HOME="$work/config"
  mkdir -p "$HOME"
  # Software rendering inside Xvfb; test-only settings.
  export WEBKIT_DISABLE_COMPOSITING_MODE=1 LIBGL_ALWAYS_SOFTWARE=1
  "$bin" > "$work/host.log" 2>&1 &
  pid=$!
  wid=""
  for _ in $(seq 1 100); do
    wid="$(xdotool search --onlyvisible --name '^Terralux$' 2>/dev/null | head -n1 || true)"
    [ -n "$wid" ] && break
    sleep 0.1
  done
  [ -n "$wid" ] || fail "no window titled Terralux appeared"
}

# Waits for the page to paint; returns the number of colours in the page area.
wait_for_paint() {
  local colours=0
  for _ in $(seq 1 40); do
    sleep 0.5
    import -window "$wid" "$artifacts/window.png" 2>/dev/null || continue
    colours="$(convert "$artifacts/window.png" -crop +0+40 +repage -format '%k' info:)"
    [ "$colours" -gt 20 ] && break
  done
  echo "$colours"
}

inside_x() {
  passed=0
  open_window
  geometry="$(xdotool getwindowgeometry "$wid" | sed -n 's/.*Geometry: //p')"
  [ "$geometry" = "1280x860" ] || fail "window geometry is $geometry, expected 1280x860"
  colours="$(wait_for_paint)"
  [ "$colours" -gt 20 ] || fail "the page did not paint ($colours colours)"
  kill -TERM "$pid"
  status=0; wait "$pid" || status=$?
  [ "$status" -eq 0 ] || fail "SIGTERM ended the app with status $status"
  echo "window: painted ($colours colours), SIGTERM exit status 0"
  passed=$((passed + 1))

  open_window
  wait_for_paint >/dev/null
  xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
  xdotool key ctrl+q
  status=0
  for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && fail "Ctrl+Q did not close the app"
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || fail "Ctrl+Q ended the app with status $status"
  echo "window: Ctrl+Q exit status 0"
  passed=$((passed + 1))
  echo "$passed" > "$work/passed"
}

if [ "${1:-}" = "--inside-x" ]; then
  inside_x
  exit
fi

# ImageMagick's own convert, not a look-alike earlier on the PATH.
PATH="/usr/bin:$PATH" xvfb-run -a -s "-screen 0 1440x1000x24" "$0" --inside-x
passed="$(cat "$work/passed")"

status=0
message="$(env -u DISPLAY -u WAYLAND_DISPLAY "$bin" 2>&1)" || status=$?
case "$message" in
  "erro ao iniciar o aplicativo Terralux"*) ;;
  *) fail "without a display: unexpected message: $message" ;;
esac
[ "$status" -ne 0 ] || fail "without a display the app exited with status 0"
echo "window: no display gives \"${message%%:*}\" and status $status"
passed=$((passed + 1))
echo "window: $passed passed, 0 failed"
