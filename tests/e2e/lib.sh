# Shared by the end-to-end scripts: a private X server, a sandboxed profile,
# and the moves of a user. Source it, then call e2e_setup.
# LUMEN_BIN names the folder of the built programs.

set -eu

: "${LUMEN_BIN:?LUMEN_BIN must name the folder of the built programs}"

e2e_fail() {
  echo "FAIL: $*" >&2
  # A mark on disk: this may run in a subshell, whose variables are lost.
  [ -n "${E2E_DIR:-}" ] && [ -n "${DISPLAY:-}" ] && import -window root "$E2E_DIR/failure.png" 2>/dev/null \
    && echo "screenshot: $E2E_DIR/failure.png (kept)" >&2 && : >"$E2E_DIR/keep"
  [ -n "${E2E_DIR:-}" ] && [ -n "${WAYLAND_DISPLAY:-}" ] && echo "logs: $E2E_DIR (kept)" >&2 \
    && : >"$E2E_DIR/keep"
  exit 1
}

e2e_cleanup() {
  for pid in ${E2E_PIDS:-}; do kill "$pid" 2>/dev/null || true; done
  # The server is gone before the next test looks for a free display.
  [ -n "${E2E_XVFB:-}" ] && kill "$E2E_XVFB" 2>/dev/null && wait "$E2E_XVFB" 2>/dev/null || true
  [ -n "${E2E_WESTON:-}" ] && kill "$E2E_WESTON" 2>/dev/null && wait "$E2E_WESTON" 2>/dev/null || true
  [ -z "${E2E_KEEP:-}" ] && [ -n "${E2E_DIR:-}" ] && [ ! -e "$E2E_DIR/keep" ] && rm -rf "$E2E_DIR"
  return 0
}

# A sandbox (registry, config, data, runtime, notes folder) and an X server.
e2e_setup() {
  e2e_sandbox
  e2e_x_server
}

# The sandbox alone: E2E_DIR, the XDG folders, a registry with the notes
# folder in it.
e2e_sandbox() {
  E2E_DIR=$(mktemp -d /tmp/lumen-e2e.XXXXXX)
  trap e2e_cleanup EXIT
  export LUMEN_REGISTRY_DIR="$E2E_DIR/registry"
  export XDG_CONFIG_HOME="$E2E_DIR/config"
  export XDG_DATA_HOME="$E2E_DIR/data"
  export XDG_RUNTIME_DIR="$E2E_DIR/runtime"
  mkdir -p "$XDG_RUNTIME_DIR" "$E2E_DIR/notes"
  chmod 700 "$XDG_RUNTIME_DIR"
  unset QT_QPA_PLATFORM QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS WAYLAND_DISPLAY
  export LANG=C.UTF-8
  # Notes in the sandbox, not beside the programs.
  printf '%s\n' 'Windows Registry Editor Version 5.00' '' \
    '[HKEY_CURRENT_USER\Software\Vantrel Software\Lumen Almanac\Orrery\Schedule]' \
    "\"Path\"=\"$E2E_DIR/notes/\"" | "$LUMEN_BIN/lumen" reg import - >/dev/null
}

e2e_x_server() {
  exec 3>"$E2E_DIR/display"
  # -noreset: a server resetting after its last client left refuses the
  # next program to connect.
  Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp -noreset >"$E2E_DIR/xvfb.log" 2>&1 &
  E2E_XVFB=$!
  exec 3>&-
  i=0
  while [ ! -s "$E2E_DIR/display" ]; do
    i=$((i + 1)); [ $i -gt 100 ] && e2e_fail "Xvfb did not start"
    sleep 0.1
  done
  export DISPLAY=":$(cat "$E2E_DIR/display")"
  i=0
  until xdpyinfo >/dev/null 2>&1; do
    i=$((i + 1)); [ $i -gt 100 ] && e2e_fail "the X server on $DISPLAY does not answer"
    sleep 0.1
  done
}

# A headless weston of this test's own, on a socket in the sandbox's
# runtime folder (WAYLAND_DISPLAY names it by its full path, which stays
# valid for programs that move XDG_RUNTIME_DIR), with QT_QPA_PLATFORM=wayland.
# Exits 77 (skipped) when weston or Qt's Wayland plugin is missing or weston
# does not start.
e2e_wayland_compositor() {
  command -v weston >/dev/null 2>&1 || { echo "SKIP: weston is not installed"; exit 77; }
  plugins=$(qtpaths6 --plugin-dir 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/plugins)
  ls "$plugins"/platforms/libqwayland*.so >/dev/null 2>&1 \
    || { echo "SKIP: Qt's Wayland platform plugin (qt6-wayland) is missing"; exit 77; }
  unset DISPLAY
  weston --backend=headless-backend.so --socket=lumen-wayland --idle-time=0 --no-config \
    --width=1024 --height=768 >"$E2E_DIR/weston.log" 2>&1 &
  E2E_WESTON=$!
  i=0
  until [ -S "$XDG_RUNTIME_DIR/lumen-wayland" ]; do
    i=$((i + 1))
    if [ $i -gt 100 ] || ! kill -0 "$E2E_WESTON" 2>/dev/null; then
      echo "SKIP: weston did not start:"; tail -5 "$E2E_DIR/weston.log"; exit 77
    fi
    sleep 0.1
  done
  export WAYLAND_DISPLAY="$XDG_RUNTIME_DIR/lumen-wayland" QT_QPA_PLATFORM=wayland
}

# Waits until the log of a program on Wayland ($1, with WAYLAND_DEBUG=client)
# holds the extended regular expression $2; fails after $3 seconds (default 15).
e2e_wayland_wait() {
  i=0
  limit=$(( ${3:-15} * 10 ))
  until grep -Eq -- "$2" "$1" 2>/dev/null; do
    i=$((i + 1)); [ $i -gt $limit ] && { tail -20 "$1" >&2; e2e_fail "no '$2' in $1"; }
    sleep 0.1
  done
}

# Starts a program of LUMEN_BIN in the background; E2E_PID is its process.
e2e_start() {
  program=$1; shift
  "$LUMEN_BIN/$program" "$@" >"$E2E_DIR/$program.log" 2>&1 &
  E2E_PID=$!
  E2E_PIDS="${E2E_PIDS:-} $E2E_PID"
}

# Waits for a visible window whose title matches; prints its id.
e2e_window() {
  i=0
  while :; do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1) || true
    [ -n "$id" ] && { echo "$id"; return 0; }
    i=$((i + 1)); [ $i -gt 150 ] && e2e_fail "no window named '$1'"
    sleep 0.1
  done
}

# Gives a window the keyboard (there is no window manager to do it).
e2e_focus() {
  xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
  sleep 0.2
}

e2e_key() { xdotool key --delay 60 "$@"; sleep 0.3; }

# Opens a popup menu of Orrery's with the keys after the first, waits until
# it shows (a loaded machine may take a while), then chooses its item by
# the mnemonic given first.
e2e_menu() {
  item=$1; shift
  menus() { xdotool search --onlyvisible --classname '^Orrery$' 2>/dev/null | wc -l; }
  before=$(menus)
  xdotool key --delay 60 "$@"
  i=0
  while [ "$(menus)" -le "$before" ]; do
    i=$((i + 1)); [ $i -gt 100 ] && e2e_fail "no menu opened with $*"
    sleep 0.1
  done
  e2e_key "$item"
}
e2e_type() { xdotool type --delay 20 "$1"; sleep 0.3; }

# Clicks at (x, y) of a window.
e2e_click() {
  xdotool mousemove --window "$1" "$2" "$3" click 1
  sleep 0.3
}

e2e_clipboard() { xclip -selection clipboard -o 2>/dev/null || true; }

# Waits for a process to end; fails after $2 seconds (default 20).
e2e_wait_exit() {
  i=0
  limit=$(( ${2:-20} * 10 ))
  while kill -0 "$1" 2>/dev/null; do
    i=$((i + 1)); [ $i -gt $limit ] && e2e_fail "process $1 did not end"
    sleep 0.1
  done
}

# Starts Orrery and gives its main window the keyboard: ORRERY is its
# process, WIN its window.
e2e_start_orrery() {
  e2e_start Orrery "$@"
  ORRERY=$E2E_PID
  WIN=$(e2e_window "Lumen Almanac")
  e2e_focus "$WIN"
}

# Closes Orrery through its window menu, as a user without a window manager
# does, and waits for it to end.
e2e_close_orrery() {
  e2e_focus "$WIN"
  e2e_menu c alt+space
  e2e_wait_exit "$ORRERY"
}

# Fails unless the text ($1) holds the fixed string $2.
e2e_expect() {
  printf '%s\n' "$1" | grep -qF -- "$2" || { printf '%s\n' "$1" >&2; e2e_fail "expected '$2'"; }
}
e2e_expect_not() {
  if printf '%s\n' "$1" | grep -qF -- "$2"; then printf '%s\n' "$1" >&2; e2e_fail "did not expect '$2'"; fi
}
