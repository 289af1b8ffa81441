#!/bin/sh
# Runs a command on a private session bus with an unlocked GNOME Keyring, in
# a home of its own: the Secret Service that "lumen sync setup" stores in.
set -e
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config"
dbus-run-session -- sh -c 'printf "keyring\n" | gnome-keyring-daemon --unlock --components=secrets >/dev/null && "$@"' sh "$@"
