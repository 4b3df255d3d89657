#!/usr/bin/env bash
# Opens the real desktop window under Xvfb: the window appears with its title, the page
# paints (the screenshot is not blank), and SIGTERM closes it with exit status 0.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
bin="${TERRALUX_HOST_BIN:-$root/build/host/terralux}"
artifacts="${TERRALUX_ARTIFACTS:-$root/test-artifacts}"
mkdir -p "$artifacts"
work="${TERRALUX_WINDOW_WORK:-$(mktemp -d)}"
export TERRALUX_WINDOW_WORK="$work"
[ "${1:-}" = "--inside-x" ] || trap 'rm -rf "$work"' EXIT

run_in_x() {
  # A home of its own, so the run shares no web storage with the user's.
  export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" \
    XDG_CONFIG_HOME="$work/config"
  mkdir -p "$HOME"
  # Software rendering inside Xvfb; test-only settings.
  export WEBKIT_DISABLE_COMPOSITING_MODE=1 LIBGL_ALWAYS_SOFTWARE=1
  "$bin" > "$work/host.log" 2>&1 &
  pid=$!
  for _ in $(seq 1 100); do
    if xdotool search --onlyvisible --name '^Terralux$' >/dev/null 2>&1; then break; fi
    sleep 0.1
  done
  wid="$(xdotool search --onlyvisible --name '^Terralux$' | head -n1 || true)"
  if [ -z "$wid" ]; then
    echo "window: no window titled Terralux appeared"; cat "$work/host.log"; kill "$pid" || true
    return 1
  fi
  # Give the page time to load and paint, then look at the page area below the menu bar:
  # a blank or unpainted view is a single colour.
  colours=0
  for _ in $(seq 1 40); do
    sleep 0.5
    import -window "$wid" "$artifacts/window.png" 2>/dev/null || continue
    colours="$(convert "$artifacts/window.png" -crop +0+40 +repage -format '%k' info:)"
    [ "$colours" -gt 20 ] && break
  done
  geometry="$(xdotool getwindowgeometry "$wid" | sed -n 's/.*Geometry: //p')"
  kill -TERM "$pid"
  status=0
  wait "$pid" || status=$?
  echo "window: geometry $geometry, $colours colours on screen, exit status $status"
  [ "$colours" -gt 20 ] || { echo "window: the page did not paint"; cat "$work/host.log"; return 1; }
  [ "$status" -eq 0 ] || { echo "window: closing did not end with status 0"; return 1; }
}
if [ "${1:-}" = "--inside-x" ]; then
  run_in_x
  exit
fi
# ImageMagick's own convert, not a look-alike earlier on the PATH.
PATH="/usr/bin:$PATH" xvfb-run -a -s "-screen 0 1440x1000x24" "$0" --inside-x
echo "window: 1 passed, 0 failed"
