#!/usr/bin/env python3
"""Checks the layering of src/: every #include of a file of ours must name a file of the including
library itself or of a library it links, directly or through the libraries it links; and no library
may link one that src/CMakeLists.txt adds after it, since that file adds the folders lowest first.

The libraries, their folders and their links come from the map CMake writes when it configures
(qd_layers.txt in the build folder, see qd_write_layer_map in cmake/QdTargets.cmake). A library may
own several folders (the engine's layers gather folders that sit side by side); a file belongs to the
library with the deepest folder holding it, and a library takes the place of the deepest folder of
src/CMakeLists.txt holding its first folder, the one with its CMakeLists.txt. The check also fails
when the links themselves form a cycle, since a cycle hides an upward link. Libraries outside src/ (the resources) have no
place in that order and may be linked from anywhere.

The map also holds the packages' targets that our libraries link (folder "-", with the targets they
link in turn), and "without LIBRARY TARGET" lines: LIBRARY must not reach TARGET through any chain
of links (the engine's lower layers and what lies below them stay clear of the GUI module).

A link written as a generator expression ($<BUILD_INTERFACE:qd_options>, $<$<CONFIG:Debug>:qd_options>,
$<IF:cond,a,b>) stands in the map as written: it links every target of the map that it may give,
whatever the condition, since some build gives it.

Usage: check-layering.py [BUILD_DIR] [--source SOURCE_DIR]
  BUILD_DIR: default $QD_BUILD_DIR or build/; SOURCE_DIR: default the checkout holding this script.
"""
import argparse
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".inl")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
CMAKE_COMMENT = re.compile(r"#[^\n]*")
CMAKE_CALL = re.compile(r"\b(foreach|endforeach|add_subdirectory)\s*\(([^)]*)\)", re.IGNORECASE)


def split_outside_expressions(text, separators):
    """text split at the separators that lie outside any generator expression."""
    parts, depth, start, i = [], 0, 0, 0
    while i < len(text):
        if text.startswith("$<", i):
            depth += 1
            i += 2
            continue
        if text[i] == ">" and depth:
            depth -= 1
        elif text[i] in separators and depth == 0:
            parts.append(text[start:i])
            start = i + 1
        i += 1
    parts.append(text[start:])
    return parts


def linked_names(entry):
    """The names a link entry may give: itself, or of a generator expression the values after its
    condition or name, each read the same way (the condition itself links nothing)."""
    names = []
    for piece in split_outside_expressions(entry, ";"):
        if piece.startswith("$<") and piece.endswith(">"):
            inner = piece[2:-1]
            head = split_outside_expressions(inner, ":")[0]
            body = inner[len(head) + 1:]
            for value in split_outside_expressions(body, ",;"):
                names.extend(linked_names(value))
        elif piece:
            names.append(piece)
    return names


def read_map(path):
    folders, links, excluded, expressions = {}, {}, [], {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            name, owned, *linked = line.split()
            if name == "without":
                excluded.extend((owned, target) for target in linked)
                continue
            folders[name] = [folder.rstrip("/") for folder in owned.split(",") if folder and folder != "-"]
            links[name] = {entry for entry in linked if "$<" not in entry}
            expressions[name] = [entry for entry in linked if "$<" in entry]
    # A name inside an expression is a link when it is a target of the map; the rest are the
    # conditions' values (a configuration's name, a compiler's).
    for name, entries in expressions.items():
        for entry in entries:
            links[name].update(target for target in linked_names(entry) if target in folders)
    return folders, links, excluded


def chain(links, start, target):
    """The shortest chain of links from start to target, both included."""
    previous, todo = {start: None}, [start]
    while todo:
        name = todo.pop(0)
        if name == target:
            path = []
            while name is not None:
                path.append(name)
                name = previous[name]
            return path[::-1]
        for dep in sorted(links.get(name, ())):
            if dep not in previous:
                previous[dep] = name
                todo.append(dep)
    return []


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
    for name, owned in folders.items():
        for folder in owned:
            if (relpath == folder or relpath.startswith(folder + "/")) and len(folder) > best_len:
                best, best_len = name, len(folder)
    return best


def layer_order(root):
    """The folders of src/ in the order src/CMakeLists.txt adds them, as paths from the source root.

    Both forms count: add_subdirectory(folder) and add_subdirectory(${folder}) inside a foreach over
    a list of folders."""
    path = os.path.join(root, "src", "CMakeLists.txt")
    with open(path, encoding="utf-8") as f:
        text = CMAKE_COMMENT.sub("", f.read())
    order, loops = [], []
    for match in CMAKE_CALL.finditer(text):
        command, arguments = match.group(1).lower(), match.group(2).split()
        if command == "foreach":
            loops.append((arguments[0], arguments[1:]) if arguments else ("", []))
        elif command == "endforeach":
            if loops:
                loops.pop()
        elif arguments:
            folder = arguments[0]
            looped = next((items for variable, items in reversed(loops) if folder == "${" + variable + "}"), None)
            for item in looped if looped is not None else [folder]:
                item = "src/" + item.strip("/")
                if item not in order:
                    order.append(item)
    return order


def place_of(folder, order):
    """The position in the order of the deepest listed folder holding this one, or None."""
    best, best_len = None, -1
    for position, listed in enumerate(order):
        if (folder == listed or folder.startswith(listed + "/")) and len(listed) > best_len:
            best, best_len = position, len(listed)
    return best


def resolve(include, kind, including_dir, root=ROOT):
    """The included file relative to the source root, or None when it is not a file of ours."""
    candidates = [os.path.join("src", include)]
    if kind == '"':
        candidates.insert(0, os.path.join(including_dir, include))
    for candidate in candidates:
        candidate = os.path.normpath(candidate)
        if candidate.startswith("src" + os.sep) and os.path.isfile(os.path.join(root, candidate)):
            return candidate.replace(os.sep, "/")
    return None


def main(argv=None):
    parser = argparse.ArgumentParser(description="Checks the includes and links of src/ against its layers.")
    parser.add_argument("build", nargs="?", default=os.environ.get("QD_BUILD_DIR", os.path.join(ROOT, "build")))
    parser.add_argument("--source", default=ROOT)
    args = parser.parse_args(argv)
    root, build = os.path.abspath(args.source), args.build
    map_path = os.path.join(build, "qd_layers.txt")
    if not os.path.isfile(map_path):
        print(f"check-layering: {map_path} is missing: configure the build first", file=sys.stderr)
        return 2
    folders, links, excluded = read_map(map_path)
    reach = closure(links)
    problems = []

    for name, target in excluded:
        if target in reach.get(name, ()):
            problems.append(f"{name} reaches {target}, which it must not link: {' -> '.join(chain(links, name, target))}")

    for name in sorted(links):
        if name in reach[name]:
            problems.append(f"{name} links itself through {', '.join(sorted(links[name]))} (a cycle)")

    order = layer_order(root)
    for name in sorted(links):
        if not folders[name]:
            continue
        place = place_of(folders[name][0], order)
        if place is None:
            continue
        for dep in sorted(links[name]):
            dep_place = place_of((folders.get(dep) or [""])[0], order)
            if dep_place is not None and dep_place > place:
                problems.append(f"{name} links {dep}, which src/CMakeLists.txt adds after it "
                                f"({order[dep_place][4:]} after {order[place][4:]})")

    checked = 0
    for directory, _, files in os.walk(os.path.join(root, "src")):
        rel_dir = os.path.relpath(directory, root).replace(os.sep, "/")
        for file in sorted(files):
            if not file.endswith(SOURCE_SUFFIXES):
                continue
            relpath = f"{rel_dir}/{file}"
            owner = library_of(relpath, folders)
            if owner is None:
                problems.append(f"{relpath}: in no library's folder")
                continue
            with open(os.path.join(root, relpath), encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    target = resolve(match.group(2), match.group(1), rel_dir, root)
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
    print(f"Layering check: {checked} includes of our own files across {sum(1 for owned in folders.values() if owned)} "
          f"libraries follow the links, "
          f"and every link runs down the order of src/CMakeLists.txt.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
