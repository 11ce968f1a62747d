#!/usr/bin/env python3
"""Generates the demo's remote content: one game version with its client jar, two libraries (one
with natives), an asset index with its objects, a log configuration, and the launcher manifest.

Everything is made fresh from demo/game and fixed inputs, with fixed timestamps, so two runs give
the same bytes and a second launcher run finds every file already verified.

Output layout (served as it stands by demo/server.py):
  versions/<id>/<id>.jar, libraries/..., indexes/<index>.json, objects/xx/<hash>,
  log_configs/<file>, manifest.json, and profile.json (the demo's launcher profile, which the
  run copies into the work directory as launcher_profiles.json for the demo page).
"""
import argparse
import hashlib
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

VERSION_ID = "demo-1.0"
ASSET_INDEX_ID = "demo-1"
LOG_CONFIG_ID = "client-demo-1.xml"
ASSET_COUNT = 300
FIXED_TIME = (2026, 1, 1, 0, 0, 0)
NATIVES_CLASSIFIER = "natives-osx"

LOG_CONFIG = """<?xml version="1.0" encoding="UTF-8"?>
<Configuration status="WARN">
  <Appenders>
    <Console name="SysOut" target="SYSTEM_OUT"><XMLLayout /></Console>
  </Appenders>
  <Loggers>
    <Root level="info"><AppenderRef ref="SysOut"/></Root>
  </Loggers>
</Configuration>
"""


def sha1(data):
    return hashlib.sha1(data).hexdigest()


def sha1_of_file(path):
    digest = hashlib.sha1()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def jar(entries):
    """A zip archive of (name, bytes) pairs with fixed timestamps, as bytes."""
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, data in entries:
            info = zipfile.ZipInfo(name, FIXED_TIME)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            archive.writestr(info, data)
    return buffer.getvalue()


def write(root, relative, data):
    path = os.path.join(root, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    return path


def compile_game(source_dir, javac):
    classes = tempfile.mkdtemp(prefix="demo-classes-")
    try:
        subprocess.run([javac, "-encoding", "UTF-8", "--release", "17", "-d", classes,
                        os.path.join(source_dir, "DemoGame.java"),
                        os.path.join(source_dir, "DemoLibrary.java")], check=True)
        read = lambda name: open(os.path.join(classes, name), "rb").read()
        return read("DemoGame.class"), read("DemoLibrary.class")
    finally:
        shutil.rmtree(classes)


def download_entry(data, url):
    return {"size": len(data), "sha1": sha1(data), "url": url}


def make_assets(out, base_url):
    objects = {}
    total = 0
    for n in range(ASSET_COUNT):
        # A few names share content, as real indexes do; the launcher stores such content once.
        content = ("demo asset %d\n" % (n % 280)).encode() * (1 + n % 7)
        digest = sha1(content)
        write(out, "objects/%s/%s" % (digest[:2], digest), content)
        objects["demo/asset-%03d.txt" % n] = {"hash": digest, "size": len(content)}
        total += len(content)
    index = json.dumps({"objects": objects}, indent=1, sort_keys=True).encode()
    write(out, "indexes/%s.json" % ASSET_INDEX_ID, index)
    return {"id": ASSET_INDEX_ID, "size": len(index), "totalSize": total, "sha1": sha1(index),
            "url": base_url + "indexes/%s.json" % ASSET_INDEX_ID}


def library(group, artifact, version, data, base_url, classifier=None):
    path = "%s/%s/%s/%s-%s%s.jar" % (group.replace(".", "/"), artifact, version, artifact, version,
                                     "-" + classifier if classifier else "")
    entry = download_entry(data, base_url + "libraries/" + path)
    description = {"name": "%s:%s:%s" % (group, artifact, version)}
    if classifier:
        description["classifier"] = classifier
        description["extract"] = {"exclude": ["META-INF/"]}
        description["downloads"] = {"classifiers": {classifier: entry}}
    else:
        description["downloads"] = {"artifact": entry}
    return "libraries/" + path, description


def make_version(out, base_url, game_class, library_class):
    client = jar([("META-INF/MANIFEST.MF", b"Manifest-Version: 1.0\nMain-Class: DemoGame\n"),
                  ("DemoGame.class", game_class)])
    write(out, "versions/%s/%s.jar" % (VERSION_ID, VERSION_ID), client)

    libraries = []
    classpath_jar = jar([("DemoLibrary.class", library_class)])
    path, description = library("org.tessarion.demo", "demo-library", "1.0", classpath_jar, base_url)
    write(out, path, classpath_jar)
    libraries.append(description)
    natives_jar = jar([("META-INF/MANIFEST.MF", b"Manifest-Version: 1.0\n"),
                       ("libdemo.so", b"\x7fELF demo native library stand-in\n"),
                       ("libdemo-audio.so", b"\x7fELF demo audio stand-in\n")])
    path, description = library("org.tessarion.demo", "demo-natives", "1.0", natives_jar, base_url,
                                NATIVES_CLASSIFIER)
    write(out, path, natives_jar)
    libraries.append(description)

    log_config = LOG_CONFIG.encode()
    write(out, "log_configs/" + LOG_CONFIG_ID, log_config)

    return {
        "id": VERSION_ID,
        "type": "release",
        "mainClass": "DemoGame",
        "assets": ASSET_INDEX_ID,
        "assetIndex": make_assets(out, base_url),
        "downloads": {"client": download_entry(client, base_url + "versions/%s/%s.jar" %
                                               (VERSION_ID, VERSION_ID))},
        "logging": {"client": {"type": "log4j2-xml",
                               "argument": "-Dlog4j.configurationFile=${path}",
                               "file": dict(download_entry(log_config, base_url + "log_configs/" +
                                                           LOG_CONFIG_ID), id=LOG_CONFIG_ID)}},
        "libraries": libraries,
    }


def make_profile(version, variant):
    """The demo page's settings: what to play, and how (the page reads them as its preferences)."""
    # The page fills "asset_root" and "crash_report" from the work directory it is told about.
    game = ["--assets", "${asset_root}", "--index", ASSET_INDEX_ID, "--ticks", "5"]
    if variant == "crash":
        game += ["--crash", "${crash_report}"]
    return {"demo": {"variant": variant, "version": version, "gameDir": "game",
                     "javaArguments": ["-Djava.library.path=${natives_directory}", "-cp",
                                       "${classpath}"],
                     "gameArguments": game}}


def make_manifest(out, startpad, update_archive, base_url, runtime_version):
    app_hash = sha1_of_file(startpad)
    manifest = {"java": {}, "osx": {"apphash": app_hash, "64": {"jre": {"version": runtime_version}}}}
    if update_archive:
        # Asks for a new startpad: the archive's digest is what the updater verifies, the hash is
        # that of the startpad it holds (the rebuilt one with a new version stamp).
        name = os.path.basename(update_archive)
        shutil.copyfile(update_archive, os.path.join(out, name))
        with open(os.path.join(os.path.dirname(update_archive), "startpad.sha1")) as f:
            manifest["osx"]["apphash"] = f.read().strip()
        manifest["osx"]["applink"] = base_url + name
        manifest["osx"]["downloadhash"] = sha1_of_file(update_archive)
    write(out, "manifest.json", json.dumps(manifest, indent=1).encode())


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True, help="folder to fill (emptied first)")
    parser.add_argument("--base-url", required=True, help="where the folder is served, ending in /")
    parser.add_argument("--startpad", required=True, help="the built startpad, for the manifest")
    parser.add_argument("--runtime-version", required=True, help="the bundle's runtime folder name")
    parser.add_argument("--javac", default="javac")
    parser.add_argument("--variant", default="normal", choices=["normal", "crash", "broken"])
    parser.add_argument("--update-archive", help="an application archive the manifest asks for")
    args = parser.parse_args()
    if not args.base_url.endswith("/"):
        sys.exit("generate: --base-url must end in /")

    shutil.rmtree(args.out, ignore_errors=True)
    os.makedirs(args.out)
    game_class, library_class = compile_game(os.path.join(os.path.dirname(__file__), "game"),
                                             args.javac)
    version = make_version(args.out, args.base_url, game_class, library_class)
    if args.variant == "broken":
        # The store serves a damaged library: the download fails its digest check.
        damaged = version["libraries"][0]["downloads"]["artifact"]
        path = os.path.join(args.out, damaged["url"][len(args.base_url):])
        with open(path, "r+b") as f:
            f.write(b"X")
    write(args.out, "versions/%s/%s.json" % (VERSION_ID, VERSION_ID),
          json.dumps(version, indent=1).encode())
    write(args.out, "profile.json", json.dumps(make_profile(version, args.variant), indent=1).encode())
    make_manifest(args.out, args.startpad, args.update_archive, args.base_url, args.runtime_version)
    print("generate: %s (%d asset objects) in %s" % (VERSION_ID, ASSET_COUNT, args.out))


if __name__ == "__main__":
    main()
