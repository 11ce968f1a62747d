#!/usr/bin/env bash
# SHA-1 throughput of SHA1::from_file on a 1 GiB file next to `openssl sha1` on the same file,
# both with the file in the page cache. Usage: bench/sha1.sh [build-dir]
set -euo pipefail

build_dir=${1:-"$(cd "$(dirname "$0")/.." && pwd)/build"}
bench="$build_dir/bench/sha1_bench"
[[ -x "$bench" ]] || { echo "missing $bench: build the sha1_bench target first" >&2; exit 1; }

file=$(mktemp /tmp/sha1-bench-XXXXXX.bin)
trap 'rm -f "$file" "$file.json"' EXIT
head -c $((1 << 30)) /dev/urandom > "$file"

SHA1_BENCH_FILE="$file" "$bench" --benchmark_filter=BM_FromFile --benchmark_format=json \
  > "$file.json"

python3 - "$file" "$file.json" <<'PY'
import json, os, subprocess, sys, time

path, report = sys.argv[1], sys.argv[2]
size = os.path.getsize(path)
result = json.load(open(report))["benchmarks"][0]
seconds = result["real_time"] / {"ns": 1e9, "us": 1e6, "ms": 1e3, "s": 1}[result["time_unit"]]
ours = size / seconds / 1e6

best = None
for _ in range(5):
    start = time.perf_counter()
    out = subprocess.run(["openssl", "sha1", "-r", path], check=True, capture_output=True, text=True)
    elapsed = time.perf_counter() - start
    best = elapsed if best is None else min(best, elapsed)
theirs = size / best / 1e6
openssl_digest = out.stdout.split()[0]

print(f"file: {size} bytes")
print(f"SHA1::from_file : {ours:8.0f} MB/s  {result['label']}")
print(f"openssl sha1    : {theirs:8.0f} MB/s  {openssl_digest}  (best of 5)")
print(f"ratio           : {ours / theirs:.2f} x openssl (goal >= 0.90)")
if result["label"] != openssl_digest:
    sys.exit("digests differ")
PY
