#!/usr/bin/env python3
"""Checks that every source file of src/, tests/, bench/ and fuzz/ compiles on its own.

The unity build compiles several files as one, so a file that misses an include can pass there,
only to fail for the next engineer who builds file by file (QD_UNITY=OFF). This reads the compile
commands of a configured and built folder (by default build/), and compiles every file that a
unity file gathers, alone, with its target's own command and -fsyntax-only, several at a time.
The build's generated sources and precompiled headers are reused, so nothing is configured or
built again and nothing is linked.

Usage: check-includes.py [-j JOBS] [--build BUILD_DIR] [PATTERN ...]
  PATTERN: only files whose path contains one of them (e.g. tests/views).
"""
import argparse
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CHECKED_FOLDERS = ("src", "tests", "bench", "fuzz")
UNITY_INCLUDE = re.compile(r'^#include "([^"]+)"', re.MULTILINE)


def source_dir(build):
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as f:
        for line in f:
            if line.startswith("CMAKE_HOME_DIRECTORY:"):
                return line.split("=", 1)[1].strip()
    return ROOT


def own_file(path, root):
    rel = os.path.relpath(path, root)
    return not rel.startswith("..") and rel.split(os.sep)[0] in CHECKED_FOLDERS


def files_of(entry):
    """The sources an entry compiles: those a unity file gathers, or the file itself."""
    path = entry["file"]
    if os.path.basename(os.path.dirname(path)) == "Unity":
        with open(path, encoding="utf-8") as f:
            return UNITY_INCLUDE.findall(f.read())
    return [path]


def syntax_command(entry, source):
    args = shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])
    out = []
    skip = False
    for arg in args:
        if skip:
            skip = False
            continue
        if arg in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if arg in ("-MD", "-MMD"):
            continue
        out.append(source if arg == entry["file"] else arg)
    return out + ["-fsyntax-only"]


def check(job):
    entry, source = job
    result = subprocess.run(syntax_command(entry, source), cwd=entry["directory"], capture_output=True,
                            text=True)
    return source, result.returncode, result.stderr


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("-j", "--jobs", type=int, default=int(os.environ.get("QD_JOBS", os.cpu_count() or 2)))
    parser.add_argument("--build", default=os.environ.get("QD_BUILD_DIR", os.path.join(ROOT, "build")))
    parser.add_argument("patterns", nargs="*")
    args = parser.parse_args()
    with open(os.path.join(args.build, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    root = source_dir(args.build)
    jobs = []
    for entry in entries:
        for source in files_of(entry):
            if own_file(source, root) and (not args.patterns or any(p in source for p in args.patterns)):
                jobs.append((entry, source))
    failed = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        for path, code, errors in pool.map(check, jobs):
            if code != 0:
                failed.append(path)
                print(errors, file=sys.stderr)
    for path in failed:
        print("does not compile on its own: " + os.path.relpath(path, root))
    print(f"{len(jobs) - len(failed)} of {len(jobs)} files compile on their own")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
