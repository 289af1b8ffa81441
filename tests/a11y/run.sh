# Starts a private X server and D-Bus session and walks the programs' windows
# through AT-SPI (walk.py). Exits 77 (skipped) when those cannot start.
LUMEN_BIN=${LUMEN_BIN:?LUMEN_BIN must name the folder of the built programs}
here=$(dirname "$0")
# Debian's own Python, which has the bindings.
PY=/usr/bin/python3
[ -x "$PY" ] || PY=python3
for tool in Xvfb xdotool xdpyinfo dbus-run-session "$PY"; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is missing"; exit 77; }
done
"$PY" -c 'import pyatspi' 2>/dev/null || { echo "SKIP: python3-pyatspi is missing"; exit 77; }
[ -e /usr/libexec/at-spi-bus-launcher ] || { echo "SKIP: at-spi2-core is missing"; exit 77; }
. "$here/../e2e/lib.sh"
e2e_setup
export PY
export E2E_DIR
# The bus launcher and the registry start on demand in the private session.
dbus-run-session -- sh -c '"$PY" -c "import pyatspi; pyatspi.Registry.getDesktop(0)" 2>/dev/null || exit 77
  exec timeout 150 "$PY" "$0" "$@"' "$here/walk.py" "$@"
