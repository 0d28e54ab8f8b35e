#!/bin/sh
# Runs one command inside a private D-Bus session with an unlocked gnome-keyring and a
# fresh HOME, so credential-store tests use the real Secret Service and leave nothing behind.
set -eu
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
mkdir -m 700 "$t/run"
export HOME="$t" XDG_RUNTIME_DIR="$t/run" XDG_DATA_HOME="$t/data" XDG_CONFIG_HOME="$t/config"
exec dbus-run-session -- sh -c 'eval "$(printf fotarium-test | gnome-keyring-daemon --unlock --components=secrets)"; export GNOME_KEYRING_CONTROL; "$@"' sh "$@"
