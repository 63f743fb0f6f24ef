#!/bin/sh
# Runs a command on a D-Bus session of its own with the accessibility bus
# and its registry up, as a desktop session has them, then ends them.
set -u
exec dbus-run-session -- sh -c '
  /usr/libexec/at-spi-bus-launcher --launch-immediately &
  launcher=$!
  sleep 1
  "$@"
  rc=$?
  kill "$launcher" 2>/dev/null
  exit $rc
' sh "$@"
