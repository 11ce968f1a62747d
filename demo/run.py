#!/usr/bin/env python3
"""Runs the demo once: generates the remote content, serves it, starts the startpad from the built
bundle and prints what the demo page reports until the launcher quits.

The last line is the summary:
  demo: game exited with <code>; <N> files, <B> bytes downloaded; logs in <dir>
The exit status is 0 when the run ended as its variant should (the game played and ended, or,
for the crash and broken variants, the page heard of the crash or of the failed download).
"""
import argparse
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
RUN_TIMEOUT_S = 300


# The store's address is part of the version description the page installs; keeping it from run
# to run keeps the installed description current, so a second run changes nothing on disk.
PREFERRED_PORT = 47813


def make_certificate(tls_dir):
    cert = os.path.join(tls_dir, "demo-ca.pem")
    key = os.path.join(tls_dir, "demo-key.pem")
    if not (os.path.exists(cert) and os.path.exists(key)):
        os.makedirs(tls_dir, exist_ok=True)
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "30",
                        "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                        "-addext", "basicConstraints=critical,CA:TRUE",
                        "-keyout", key, "-out", cert], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
    return cert, key


def start_server(content_dir, cert, key, stats_path, port_file):
    """Starts the store before its content exists (it reads files per request): the content's
    URLs need the port the server could take."""
    if os.path.exists(port_file):
        os.remove(port_file)
    server = subprocess.Popen([sys.executable, os.path.join(HERE, "server.py"), "--root", content_dir,
                               "--port", str(PREFERRED_PORT), "--port-file", port_file,
                               "--cert", cert, "--key", key, "--stats", stats_path])
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        if server.poll() is not None:
            sys.exit("demo: the content server ended at once")
        if os.path.exists(port_file):
            with open(port_file) as f:
                return server, int(f.read())
        time.sleep(0.05)
    server.kill()
    sys.exit("demo: the content server did not start")


def read_stats(path):
    try:
        with open(path) as f:
            return json.load(f)
    except (OSError, ValueError):
        return {"files": 0, "bytes": 0}


class LogFollower:
    """Prints the demo page's console lines from the launcher's log as they are written, and,
    with a prefix, every line of a program's own output (the updater's console window)."""

    def __init__(self, path, output_prefix=None):
        self.path = path
        self.output_prefix = output_prefix
        self.offset = 0
        self.pending = ""
        self.lines = []

    def poll(self):
        try:
            with open(self.path, "rb") as f:
                f.seek(self.offset)
                data = f.read()
        except OSError:
            return
        if self.offset > 0 and os.path.getsize(self.path) < self.offset:
            self.offset = 0  # a new run replaced the file
            return
        self.offset += len(data)
        text = self.pending + data.decode("utf-8", "replace")
        complete, _, self.pending = text.rpartition("\n")
        for line in complete.split("\n") if complete else []:
            self.lines.append(line)
            if self.output_prefix is not None:
                print(self.output_prefix + line, flush=True)
                continue
            # The launcher logs each console message itself; the engine's own copy is skipped.
            at = line.find("] demo: ")
            if at >= 0 and ":shared/ui/ClientHandler(" in line:
                print(line[at + 2:], flush=True)

    def game_exit_code(self):
        for line in reversed(self.lines):
            found = re.search(r"Process (?:ended|crashed) with exit code (-?\d+)", line)
            if found:
                return found.group(1)
        return None

    def said(self, text):
        return any(("demo: " + text) in line for line in self.lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--demo-dir", help="where the run keeps its files (default: build/demo)")
    parser.add_argument("--variant", default="normal", choices=["normal", "crash", "broken", "reload"])
    parser.add_argument("--update", action="store_true")
    parser.add_argument("--fresh", action="store_true", help="start with an empty work directory")
    parser.add_argument("--kill-after-files", type=int, default=0,
                        help="kill the launcher with SIGKILL once this many files were served")
    args = parser.parse_args()

    bundle = os.path.join(os.path.abspath(args.build_dir), "Tessarion.app")
    startpad = os.path.join(bundle, "Contents", "MacOS", "startpad")
    runtime_dir = os.path.join(bundle, "Contents", "runtime", "jre-x64")
    if not os.path.isfile(startpad):
        sys.exit("demo: no startpad at %s; build first" % startpad)
    runtimes = sorted(os.listdir(runtime_dir)) if os.path.isdir(runtime_dir) else []
    if not runtimes:
        sys.exit("demo: no Java runtime in %s" % runtime_dir)

    demo_dir = os.path.abspath(args.demo_dir or os.path.join(args.build_dir, "demo"))
    work_dir = os.path.join(demo_dir, "work")
    data_dir = os.path.join(demo_dir, "data")
    content_dir = os.path.join(demo_dir, "content")
    if args.fresh:
        shutil.rmtree(work_dir, ignore_errors=True)
        shutil.rmtree(data_dir, ignore_errors=True)
    for folder in (work_dir, data_dir):
        os.makedirs(folder, exist_ok=True)

    cert, key = make_certificate(os.path.join(demo_dir, "tls"))
    stats_path = os.path.join(demo_dir, "served.json")
    os.makedirs(content_dir, exist_ok=True)
    server, port = start_server(content_dir, cert, key, stats_path,
                                os.path.join(demo_dir, "server.port"))
    try:
        base_url = "https://127.0.0.1:%d/" % port
        generate = [sys.executable, os.path.join(HERE, "generate.py"), "--out", content_dir,
                    "--base-url", base_url, "--startpad", startpad, "--runtime-version", runtimes[0],
                    "--variant", "broken" if args.variant == "broken" else
                    ("crash" if args.variant == "crash" else "normal")]
        if args.update:
            generate += ["--update-archive", os.path.join(demo_dir, "update", "Tessarion.zip")]
            subprocess.run([sys.executable, os.path.join(HERE, "make_update.py"), "--bundle", bundle,
                            "--out", os.path.join(demo_dir, "update")], check=True)
        subprocess.run(generate, check=True)
        with open(os.path.join(content_dir, "profile.json")) as f:
            profile = json.load(f)
        profile["demo"]["variant"] = args.variant
        with open(os.path.join(work_dir, "launcher_profiles.json"), "w") as f:
            json.dump(profile, f)

        env = dict(os.environ)
        env.update({
            "TESSARION_MANIFEST_URL": base_url + "manifest.json",
            "TESSARION_CA_FILE": cert,
            "TESSARION_LIBRARY_BASE_URL": base_url + "libraries/",
            "TESSARION_VERSIONS_BASE_URL": base_url + "versions/",
            "TESSARION_ASSET_INDEX_BASE_URL": base_url + "indexes/",
            "TESSARION_ASSET_OBJECTS_BASE_URL": base_url + "objects/",
            "TESSARION_ALERT_FILE": os.path.join(demo_dir, "alerts.txt"),
            "TESSARION_CONTROL_SOCKET": os.path.join(demo_dir, "control.sock"),
            "XDG_DATA_HOME": data_dir,
        })
        print("demo: serving the game's files at %s; starting %s" % (base_url, startpad), flush=True)
        # The launcher replaces its log at start; the previous run's must not be read as this one's.
        launcher_log = os.path.join(work_dir, "launcher_log.txt")
        if os.path.exists(launcher_log):
            os.remove(launcher_log)
        follower = LogFollower(launcher_log)
        output_path = os.path.join(demo_dir, "startpad-output.txt")
        console = LogFollower(output_path, "demo: updater | ") if args.update else None
        with open(output_path, "w") as output:
            launcher = subprocess.Popen([startpad, "--workDir", work_dir], env=env, stdout=output,
                                        stderr=subprocess.STDOUT, start_new_session=True)
            status = watch(launcher, os.path.realpath(bundle), data_dir, [f for f in (follower, console) if f],
                           stats_path,
                           args.kill_after_files)
        for f in (follower, console):
            if f:
                f.poll()
    finally:
        server.terminate()
        server.wait()

    stats = read_stats(stats_path)
    code = follower.game_exit_code()
    print("demo: game exited with %s; %d files, %d bytes downloaded; logs in %s" %
          (code if code is not None else "none", stats["files"], stats["bytes"], demo_dir), flush=True)
    sys.exit(0 if ended_as_expected(args, status, code, follower) else 1)


def bundle_processes(bundle, data_dir):
    """This run's processes of the bundle: the startpad, the updater it hands over to (in a
    session of its own), the relaunched startpad and the renderers. Other runs of the same bundle
    are told apart by their own data folder."""
    found = []
    marker = ("XDG_DATA_HOME=" + data_dir).encode()
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            executable = os.readlink("/proc/%s/exe" % entry)
        except OSError:
            continue
        if not executable.startswith(bundle + "/"):
            continue
        try:
            with open("/proc/%s/environ" % entry, "rb") as f:
                environment = f.read().split(b"\0")
        except OSError:
            continue
        if marker in environment:
            found.append(int(entry))
    return found


def kill_all(bundle, data_dir):
    for pid in bundle_processes(bundle, data_dir):
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass


def watch(launcher, bundle, data_dir, followers, stats_path, kill_after_files):
    """Waits until the startpad and everything it started from the bundle has ended."""
    deadline = time.monotonic() + RUN_TIMEOUT_S
    status = None
    while True:
        for follower in followers:
            follower.poll()
        if status is None and launcher.poll() is not None:
            status = launcher.returncode
        running = bundle_processes(bundle, data_dir)
        if status is not None and not running:
            return status
        if kill_after_files and read_stats(stats_path)["files"] >= kill_after_files:
            kill_all(bundle, data_dir)
            launcher.wait()
            print("demo: launcher killed with SIGKILL", flush=True)
            return "killed"
        if time.monotonic() > deadline:
            kill_all(bundle, data_dir)
            launcher.wait()
            print("demo: the launcher did not quit within %d s" % RUN_TIMEOUT_S, flush=True)
            return "timeout"
        time.sleep(0.1)


def ended_as_expected(args, status, code, follower):
    if args.kill_after_files:
        return status == "killed"
    if status != 0:
        return False
    if args.variant == "crash":
        return follower.said("crashed:")
    if args.variant == "broken":
        return follower.said("failed:")
    return code == "0"


if __name__ == "__main__":
    main()
