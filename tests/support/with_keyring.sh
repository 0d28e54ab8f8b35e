#!/bin/sh
# Runs one command inside a private D-Bus session with an unlocked gnome-keyring and a
# fresh HOME, so credential-store tests use the real Secret Service and leave nothing behind.
exec "$(dirname "$0")/credential_store_env.sh" keyring "$@"
