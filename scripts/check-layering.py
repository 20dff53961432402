#!/usr/bin/env python3
"""Checks the layering of src/: every #include of a file of ours must name a file of the including
library itself or of a library it links, directly or through the libraries it links.

The libraries, their folders and their links come from the map CMake writes when it configures
(qd_layers.txt in the build folder, see qd_write_layer_map in cmake/QdTargets.cmake). A file belongs
to the library whose folder is the deepest one holding it. The check also fails when the links
themselves form a cycle, since a cycle hides an upward link.

Usage: check-layering.py [BUILD_DIR]   (default: $QD_BUILD_DIR or build/)
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".inl")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def read_map(path):
    folders, links = {}, {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            name, folder, *linked = line.split()
            folders[name] = folder.rstrip("/")
            links[name] = set(linked)
    return folders, links


def closure(links):
    reach = {}
    for name in links:
        seen, todo = set(), list(links[name])
        while todo:
            dep = todo.pop()
            if dep not in seen:
                seen.add(dep)
                todo.extend(links.get(dep, ()))
        reach[name] = seen
    return reach


def library_of(relpath, folders):
    best, best_len = None, -1
    for name, folder in folders.items():
        if (relpath == folder or relpath.startswith(folder + "/")) and len(folder) > best_len:
            best, best_len = name, len(folder)
    return best


def resolve(include, kind, including_dir):
    """The included file relative to the source root, or None when it is not a file of ours."""
    candidates = [os.path.join("src", include)]
    if kind == '"':
        candidates.insert(0, os.path.join(including_dir, include))
    for candidate in candidates:
        candidate = os.path.normpath(candidate)
        if candidate.startswith("src" + os.sep) and os.path.isfile(os.path.join(ROOT, candidate)):
            return candidate.replace(os.sep, "/")
    return None


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.environ.get("QD_BUILD_DIR", os.path.join(ROOT, "build"))
    map_path = os.path.join(build, "qd_layers.txt")
    if not os.path.isfile(map_path):
        print(f"check-layering: {map_path} is missing: configure the build first", file=sys.stderr)
        return 2
    folders, links = read_map(map_path)
    reach = closure(links)
    problems = []

    for name in sorted(links):
        if name in reach[name]:
            problems.append(f"{name} links itself through {', '.join(sorted(links[name]))} (a cycle)")

    checked = 0
    for directory, _, files in os.walk(os.path.join(ROOT, "src")):
        rel_dir = os.path.relpath(directory, ROOT).replace(os.sep, "/")
        for file in sorted(files):
            if not file.endswith(SOURCE_SUFFIXES):
                continue
            relpath = f"{rel_dir}/{file}"
            owner = library_of(relpath, folders)
            if owner is None:
                problems.append(f"{relpath}: in no library's folder")
                continue
            with open(os.path.join(ROOT, relpath), encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    target = resolve(match.group(2), match.group(1), rel_dir)
                    if target is None:
                        continue
                    checked += 1
                    used = library_of(target, folders)
                    if used is None:
                        problems.append(f"{relpath}:{number}: includes {target}, which is in no library's folder")
                    elif used != owner and used not in reach[owner]:
                        problems.append(f"{relpath}:{number}: {owner} includes {target} of {used}, "
                                        f"which {owner} does not link")

    if problems:
        print("Layering check failed:", file=sys.stderr)
        for problem in problems:
            print("  " + problem, file=sys.stderr)
        return 1
    print(f"Layering check: {checked} includes of our own files across {len(folders)} libraries follow the links.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
