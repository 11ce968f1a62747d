#!/usr/bin/env python3
"""Makes the application archive of the demo's update run: the bundle's Contents with the newer
startpad (built as demo-update/startpad), as the update flow unpacks it next to the application
folder. The archive carries a runtime of its own, a small "java" that hands over to the system's,
so that it stays small.

Writes <out>/Tessarion.zip and <out>/startpad.sha1 (the digest of the startpad it holds).
"""
import argparse
import hashlib
import os
import stat
import zipfile

FIXED_TIME = (2026, 1, 1, 0, 0, 0)
SKIPPED_TOP = {"runtime", "tmp"}


def add(archive, name, data, mode):
    info = zipfile.ZipInfo(name, FIXED_TIME)
    info.compress_type = zipfile.ZIP_DEFLATED
    info.external_attr = (stat.S_IFREG | mode) << 16
    archive.writestr(info, data)


def add_folder(archive, name):
    # The update unpacks only into folders the archive lists before their files.
    info = zipfile.ZipInfo(name.rstrip("/") + "/", FIXED_TIME)
    info.external_attr = (stat.S_IFDIR | 0o755) << 16
    archive.writestr(info, b"")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bundle", required=True, help="the built Tessarion.app")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    contents = os.path.join(args.bundle, "Contents")
    build_dir = os.path.dirname(os.path.abspath(args.bundle))
    new_startpad = os.path.join(build_dir, "demo-update", "startpad")
    if not os.path.isfile(new_startpad):
        raise SystemExit("make_update: no %s; build the target startpad_next" % new_startpad)
    runtimes = sorted(os.listdir(os.path.join(contents, "runtime", "jre-x64")))
    system_java = os.path.realpath(os.path.join(contents, "runtime", "jre-x64", runtimes[0],
                                                "bin", "java"))

    os.makedirs(args.out, exist_ok=True)
    with open(new_startpad, "rb") as f:
        startpad = f.read()
    with zipfile.ZipFile(os.path.join(args.out, "Tessarion.zip"), "w") as archive:
        for folder, dirs, files in os.walk(contents):
            relative = os.path.relpath(folder, contents)
            if relative == ".":
                dirs[:] = [d for d in dirs if d not in SKIPPED_TOP]
            dirs.sort()
            add_folder(archive, os.path.normpath(os.path.join("Contents", relative)))
            for name in sorted(files):
                path = os.path.join(folder, name)
                entry = os.path.normpath(os.path.join("Contents", relative, name))
                if entry == "Contents/MacOS/startpad":
                    add(archive, entry, startpad, 0o755)
                    continue
                with open(path, "rb") as f:
                    add(archive, entry, f.read(), stat.S_IMODE(os.stat(path).st_mode))
        runtime = "Contents/runtime/jre-x64/%s" % runtimes[0]
        for folder in ("Contents/runtime", "Contents/runtime/jre-x64", runtime, runtime + "/bin"):
            add_folder(archive, folder)
        add(archive, runtime + "/bin/java",
            ("#!/bin/sh\nexec %s \"$@\"\n" % system_java).encode(), 0o755)
    with open(os.path.join(args.out, "startpad.sha1"), "w") as f:
        f.write(hashlib.sha1(startpad).hexdigest())


if __name__ == "__main__":
    main()
