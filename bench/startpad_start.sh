#!/usr/bin/env bash
# From the startpad's start to the launcher page loaded, with the manifest on loopback: wall time
# and peak memory of the startpad process (which runs the browser process) and of its renderer
# child, beside the same run with "--skipUpdate". The page counts as loaded once the launcher
# window carries the page's title; the run then quits through the control channel.
# Usage: bench/startpad_start.sh [build-dir] [runs]
set -euo pipefail

build_dir=${1:-"$(cd "$(dirname "$0")/.." && pwd)/build"}
runs=${2:-7}
startpad="$build_dir/Tessarion.app/Contents/MacOS/startpad"
[[ -x "$startpad" ]] || { echo "missing $startpad: build first" >&2; exit 1; }

python3 - "$startpad" "$runs" <<'PY'
import hashlib, http.server, json, os, shutil, socket, statistics, subprocess, sys, tempfile
import threading, time

startpad, runs = sys.argv[1], int(sys.argv[2])
page_url = "korvan://launcher/launcher.html"
root = tempfile.mkdtemp(prefix="startpad-bench-")
digest = hashlib.sha1(open(startpad, "rb").read()).hexdigest()
os.makedirs(os.path.join(root, "remote", "ts"))
with open(os.path.join(root, "remote", "ts", "launcher.json"), "w") as f:
    json.dump({"osx": {"apphash": digest}}, f)

class Quiet(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=os.path.join(root, "remote"), **kwargs)
    def log_message(self, *args):
        pass

server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Quiet)
threading.Thread(target=server.serve_forever, daemon=True).start()
manifest = "http://127.0.0.1:%d/ts/launcher.json" % server.server_address[1]

def ask(path, command):
    with socket.socket(socket.AF_UNIX) as s:
        s.settimeout(5)
        s.connect(path)
        s.sendall((command + "\n").encode())
        reply = b""
        while not reply.endswith(b"\n"):
            chunk = s.recv(65536)
            if not chunk:
                break
            reply += chunk
    return json.loads(reply)

def peak_kib(pid):
    try:
        for line in open("/proc/%d/status" % pid):
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    except OSError:
        pass
    return 0

def children(pid):
    try:
        return [int(p) for p in open("/proc/%d/task/%d/children" % (pid, pid)).read().split()]
    except OSError:
        return []

def one_run(switches):
    data = tempfile.mkdtemp(dir=root)
    control = os.path.join(data, "control.sock")
    env = dict(os.environ, XDG_DATA_HOME=data, TESSARION_MANIFEST_URL=manifest,
               TESSARION_CONTROL_SOCKET=control, TESSARION_ALERT_FILE=os.path.join(data, "alerts"))
    start = time.perf_counter()
    process = subprocess.Popen([startpad] + switches, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    loaded = None
    renderer_kib = 0
    deadline = time.monotonic() + 120
    while loaded is None and time.monotonic() < deadline and process.poll() is None:
        try:
            windows = ask(control, "windows").get("windows", [])
            if any(w.get("url") == page_url and w.get("title") for w in windows):
                loaded = time.perf_counter() - start
                break
        except (OSError, ValueError):
            pass
        time.sleep(0.005)
    for child in children(process.pid):
        renderer_kib = max(renderer_kib, peak_kib(child))
    try:
        ask(control, "quit")
    except (OSError, ValueError):
        pass
    _, status, usage = os.wait4(process.pid, 0)
    shutil.rmtree(data, ignore_errors=True)
    if loaded is None:
        sys.exit("the launcher page did not load (exit status %d)" % status)
    return loaded, usage.ru_maxrss, renderer_kib

for label, switches in (("manifest check", []), ("--skipUpdate", ["--skipUpdate"])):
    results = [one_run(switches) for _ in range(runs)]
    times = sorted(r[0] * 1000 for r in results)
    print("%-15s start to page loaded: median %.0f ms (min %.0f, max %.0f, %d runs); "
          "peak RSS startpad %.1f MB, renderer %.1f MB" % (
              label, statistics.median(times), times[0], times[-1], runs,
              max(r[1] for r in results) / 1024, max(r[2] for r in results) / 1024))
server.shutdown()
shutil.rmtree(root, ignore_errors=True)
PY
