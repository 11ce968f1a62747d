#!/usr/bin/env python3
"""End-to-end checks of the three programs together, on the demo's road: each scenario runs
demo/run.py against the built bundle in a folder of its own and checks what it printed and left.

  e2e.py --build-dir BUILD --scenario NAME --out DIR
"""
import argparse
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SUMMARY = re.compile(r"^demo: game exited with (\S+); (\d+) files, (\d+) bytes downloaded; logs in (.+)$")


class Run:
    def __init__(self, build_dir, demo_dir, *options):
        command = [sys.executable, os.path.join(HERE, "run.py"), "--build-dir", build_dir,
                   "--demo-dir", demo_dir] + list(options)
        done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                              timeout=600)
        self.status = done.returncode
        self.lines = done.stdout.splitlines()
        sys.stdout.write(done.stdout)
        last = SUMMARY.match(self.lines[-1]) if self.lines else None
        if not last:
            fail("the run did not end with its summary line")
        self.exit_code, self.files, self.bytes = last.group(1), int(last.group(2)), int(last.group(3))

    def said(self, text):
        return any(text in line for line in self.lines)


def fail(text):
    print("e2e: FAILED: " + text, flush=True)
    sys.exit(1)


def check(condition, text):
    if not condition:
        fail(text)


def every_file_verifies(demo_dir):
    """Every file the version names is in the work directory with the digest the version gives."""
    work = os.path.join(demo_dir, "work")
    content = os.path.join(demo_dir, "content")
    version_id = "demo-1.0"
    with open(os.path.join(content, "versions", version_id, version_id + ".json")) as f:
        version = json.load(f)
    expected = [(os.path.join(work, "versions", version_id, version_id + ".jar"),
                 version["downloads"]["client"]["sha1"])]
    for library in version["libraries"]:
        downloads = library["downloads"]
        entry = downloads["classifiers"][library["classifier"]] if "classifier" in library \
            else downloads["artifact"]
        expected.append((os.path.join(work, "libraries", entry["url"].split("/libraries/", 1)[1]),
                         entry["sha1"]))
    with open(os.path.join(content, "indexes", "demo-1.json")) as f:
        for item in json.load(f)["objects"].values():
            digest = item["hash"]
            expected.append((os.path.join(work, "assets", "objects", digest[:2], digest), digest))
    for path, digest in expected:
        check(os.path.isfile(path), "missing after the run: " + path)
        with open(path, "rb") as f:
            check(hashlib.sha1(f.read()).hexdigest() == digest, "wrong content: " + path)


def scenario_first_and_second_run(build, out):
    first = Run(build, out, "--fresh")
    check(first.status == 0, "the first run failed")
    check(first.exit_code == "0", "the game did not end with 0")
    check(first.files > 250 and first.bytes > 0, "the first run downloaded too little")
    check(first.said("demo: playing"), "the page never saw the game playing")
    check(first.said("demo: game "), "no game log line reached a page")
    every_file_verifies(out)
    second = Run(build, out)
    check(second.status == 0 and second.exit_code == "0", "the second run failed")
    check(second.files == 0 and second.bytes == 0, "the second run downloaded again")


def scenario_crash(build, out):
    run = Run(build, out, "--fresh", "--variant", "crash")
    check(run.status == 0, "the crash did not reach a page")
    check(run.exit_code not in ("0", "none"), "the game did not crash")
    check(run.said("crash report: ---- Demo Crash Report ----"), "the report text did not arrive")


def scenario_broken_download(build, out):
    run = Run(build, out, "--fresh", "--variant", "broken")
    check(run.status == 0, "no failure reached the page")
    check(run.exit_code == "none", "the game ran with a damaged library")
    failed = [line for line in run.lines if line.startswith("demo: failed: ")]
    check(len(failed) == 1, "expected one clear error, got %d" % len(failed))
    check("download_hash_mismatch" in failed[0], "the error does not name the digest mismatch")
    libraries = os.path.join(out, "work", "libraries")
    for folder, _, names in os.walk(libraries):
        check("demo-library-1.0.jar" not in names, "the damaged jar was put in place")


def scenario_reload(build, out):
    run = Run(build, out, "--fresh", "--variant", "reload")
    check(run.status == 0 and run.exit_code == "0", "the reload run failed")
    check(run.said("demo: reattached to running instance"), "the reloaded page did not take the game up")


def scenario_killed_install(build, out):
    killed = Run(build, out, "--fresh", "--kill-after-files", "40")
    check(killed.said("demo: launcher killed with SIGKILL"), "the launcher was not killed")
    again = Run(build, out)
    check(again.status == 0 and again.exit_code == "0", "the run after the kill failed")
    every_file_verifies(out)


def scenario_update(build, out):
    copy = os.path.join(out, "build")
    shutil.rmtree(copy, ignore_errors=True)
    os.makedirs(copy)
    for folder in ("Tessarion.app", "demo-update"):
        shutil.copytree(os.path.join(build, folder), os.path.join(copy, folder), symlinks=True)
    run = Run(copy, os.path.join(out, "demo"), "--fresh", "--update")
    check(run.status == 0 and run.exit_code == "0", "the update run failed")
    logs = os.path.join(out, "demo", "data", "tessarion")
    with open(os.path.join(logs, "updaterlog.txt"), errors="replace") as f:
        check("Native update needed" in f.read(), "the updater did not decide to update")
    # The relaunched startpad writes its log anew.
    with open(os.path.join(logs, "nativelog.txt"), errors="replace") as f:
        log = f.read()
    check("Native Launcher Version: 1663" in log, "the updated startpad did not start")
    check("Native launcher is current" in log, "the updated startpad still wants an update")
    check(run.said("demo: updater | Setting up runtime"), "the updater's progress was not shown")


SCENARIOS = {name[len("scenario_"):]: fn for name, fn in globals().items()
             if name.startswith("scenario_")}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--scenario", required=True, choices=sorted(SCENARIOS))
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    out = os.path.abspath(args.out)
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    SCENARIOS[args.scenario](os.path.abspath(args.build_dir), out)
    print("e2e: %s passed" % args.scenario, flush=True)


if __name__ == "__main__":
    main()
