#!/bin/sh
# A game that the test holds: it blocks until a line is written to the FIFO named after
# "--hold" (which the test keeps open), then runs the test game's shell stand-in (named by $TESTGAME_SCRIPT) with every
# argument it was given, which ignores the ones it does not know.
while [ $# -gt 0 ]; do
  if [ "$1" = "--hold" ]; then
    read -r line < "$2"
    break
  fi
  shift
done
exec "$TESTGAME_SCRIPT" "$@"
