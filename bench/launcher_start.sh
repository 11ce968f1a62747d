#!/bin/sh
# Start-up of the launcher against the bare engine. Each run is a fresh process:
#   launcher: RunLauncher from its call to the end of the launcher page's load (the test ui.zip),
#   engine:   CefInitialize and one about:blank browser to the end of its load,
# each with the resident memory of the process and of its renderer right after that load.
# Prints every run and the medians.
#
# Usage: bench/launcher_start.sh [BUILD_DIR] [RUNS]   (defaults: build, 9)
set -eu
build=${1:-build}
runs=${2:-9}
contents="$build/launcher-test.app/Contents/MacOS"
[ -x "$contents/launcher_driver" ] && [ -x "$contents/engine_baseline" ] || {
  echo "build first: $contents/launcher_driver and engine_baseline are missing" >&2
  exit 1
}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT INT TERM

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
field() { awk -v key="$1" '{ for (i = 1; i <= NF; i++) { split($i, kv, "="); if (kv[1] == key) print kv[2] } }'; }

: > "$scratch/launcher" && : > "$scratch/engine"
i=0
while [ "$i" -lt "$runs" ]; do
  rm -rf "$scratch/work" && mkdir -p "$scratch/work"
  TESSARION_CONTROL_SOCKET="$scratch/control" TESSARION_WINDOW_FRAMES_FILE="$scratch/frames" \
    TESSARION_CLIPBOARD_FILE="$scratch/clipboard" \
    "$contents/launcher_driver" --workDir "$scratch/work" --measure >> "$scratch/launcher"
  "$contents/engine_baseline" "$scratch/engine_log.txt" >> "$scratch/engine"
  i=$((i + 1))
done

for kind in launcher engine; do
  echo "$kind runs:"
  sed 's/^/  /' "$scratch/$kind"
done
printf '%-9s %12s %12s %18s\n' "" start_ms rss_kb renderer_rss_kb
for kind in launcher engine; do
  printf '%-9s %12s %12s %18s\n' "$kind" \
    "$(field start_ms < "$scratch/$kind" | median)" \
    "$(field rss_kb < "$scratch/$kind" | median)" \
    "$(field renderer_rss_kb < "$scratch/$kind" | median)"
done
