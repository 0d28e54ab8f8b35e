#!/bin/sh
# Runs one command with a fresh HOME under a chosen credential-store situation:
#   keyring     a private D-Bus session with an unlocked gnome-keyring (the Secret Service);
#               its process id is in FOTARIUM_KEYRING_PID
#   frozen      the same, but the keyring is stopped (SIGSTOP) so it never answers
#   no-service  a private D-Bus session without any Secret Service
#   no-bus      no D-Bus session at all
# Usage: credential_store_env.sh MODE COMMAND [ARGS...]
set -eu
mode=$1
shift
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
mkdir -m 700 "$t/run"
export HOME="${FOTARIUM_TEST_HOME:-$t}" XDG_RUNTIME_DIR="$t/run" XDG_DATA_HOME="${FOTARIUM_TEST_HOME:-$t}/data" XDG_CONFIG_HOME="${FOTARIUM_TEST_HOME:-$t}/config"
status=0
case "$mode" in
  keyring|frozen)
    export FOTARIUM_KEYRING_MODE="$mode"
    # The command's status is kept; a frozen keyring is woken and ended afterwards so that it
    # never outlives the session.
    dbus-run-session -- sh -c '
      eval "$(printf fotarium-test | gnome-keyring-daemon --unlock --components=secrets)"
      export GNOME_KEYRING_CONTROL
      # The daemon may take a moment to claim its name on the bus.
      keyring=
      for _ in $(seq 1 100); do
        keyring=$(dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
                  org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets 2>/dev/null \
                  | awk "/uint32/ {print \$2}")
        [ -n "$keyring" ] && break
        sleep 0.05
      done
      [ -n "$keyring" ] || { echo "gnome-keyring did not start" >&2; exit 1; }
      [ "$FOTARIUM_KEYRING_MODE" = frozen ] && kill -STOP "$keyring"
      # Tests that stop and wake the keyring themselves find it here.
      export FOTARIUM_KEYRING_PID="$keyring"
      status=0
      "$@" || status=$?
      kill -CONT "$keyring" 2>/dev/null || true
      kill "$keyring" 2>/dev/null || true
      exit $status' sh "$@" || status=$? ;;
  no-service)
    dbus-run-session -- "$@" || status=$? ;;
  no-bus)
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$t/run/no-bus-here"
    "$@" || status=$? ;;
  *)
    echo "unknown mode: $mode" >&2
    exit 2 ;;
esac
exit $status
