#!/bin/sh
# Stands in for the desktop's opener: appends its arguments, each ended by a NUL byte, to the
# file named by $OPENER_RECORD, then exits with $OPENER_EXIT (0 when unset).
for argument in "$@"; do
  printf '%s\0' "$argument" >> "$OPENER_RECORD"
done
printf '\n' >> "$OPENER_RECORD"
exit "${OPENER_EXIT:-0}"
