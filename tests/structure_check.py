#!/usr/bin/env python3
"""The structure docs/architecture.md describes, checked over every source
file of libs/ and apps/:

- a namespace equals its folder: libs/X and apps/X are qvox::X, a sub-folder
  a namespace nested in its parent's (libs/reports/charts is
  qvox::reports::charts); the engine, which every layer stands on, is the
  root qvox. A file may open a namespace of its own inside its folder's
  (qvox::results::record_lines), never one that is another folder's. A block
  that only declares classes ahead (namespace qvox::x { class Y; }) may name
  any folder's namespace.
- an include names a folder this one may use (LAYERS below, drawn in
  docs/architecture.md), the folders may not use each other in a circle,
  and no header reaches itself through its includes.

    structure_check.py SOURCE_DIR
"""
import pathlib
import re
import sys

# What each folder may include besides itself. Every folder of libs/ and
# apps/ holding sources must be here, so that a new one is placed on purpose.
LAYERS = {
    "engine": set(),
    "results": {"engine"},
    "results/fast": {"results", "engine"},
    "database": set(),
    "reports/charts": set(),
    "reports": {"reports/charts", "results", "engine"},
    "window/components": {"engine"},
    "window": {"window/components", "engine"},
    "workbench": {"reports", "reports/charts", "results", "database", "engine"},
    "cli": {"results/fast", "results", "reports", "database", "engine"},
    "server": {"results", "database", "engine"},
}
GROUPS = ("libs", "apps")
SUFFIXES = (".h", ".cpp", ".h.in")


def namespace_of(folder):
    return "qvox" if folder == "engine" else "qvox::" + folder.replace("/", "::")


def strip_comments_and_strings(text):
    text = re.sub(r"//[^\n]*|/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
    text = re.sub(r'R"(\w*)\(.*?\)\1"', '""', text, flags=re.S)
    text = re.sub(r'"(\\.|[^"\\\n])*"', '""', text)
    return re.sub(r"'(\\.|[^'\\\n])*'", "''", text)


def namespace_blocks(text):
    """Each named namespace block as (line, full name, body only declares ahead)."""
    code = strip_comments_and_strings(text)
    token = re.compile(r"\bnamespace\s+([A-Za-z_][\w:]*)?\s*\{|\{|\}")
    stack = []  # (name or None, start offset of the body)
    blocks = []
    for m in token.finditer(code):
        if m.group(0).startswith("namespace"):
            stack.append((m.group(1) or "", m.end(), True))
        elif m.group(0) == "{":
            stack.append((None, m.end(), False))
        elif stack:
            name, start, is_namespace = stack.pop()
            if not is_namespace or not name:
                continue
            outer = [n for n, _, ns in stack if ns and n]
            body = code[start:m.start()]
            ahead_only = re.fullmatch(r"(\s*(class|struct)\s+\w+\s*;)*\s*", body) is not None
            line = code.count("\n", 0, start) + 1
            blocks.append((line, "::".join(outer + [name]), ahead_only))
    return blocks


def folder_of_namespace(name, folders):
    best = None
    for folder in folders:
        ns = namespace_of(folder)
        if (name == ns or name.startswith(ns + "::")) and (best is None or len(ns) > len(namespace_of(best))):
            best = folder
    return best


def folder_of_include(path, folders):
    best = None
    for folder in folders:
        if path.startswith(folder + "/") and (best is None or len(folder) > len(best)):
            best = folder
    return best


def layer_cycle(layers):
    state = {}

    def visit(node, trail):
        state[node] = "open"
        for nxt in sorted(layers.get(node, ())):
            if state.get(nxt) == "open":
                return trail + [node, nxt]
            if nxt not in state:
                found = visit(nxt, trail + [node])
                if found:
                    return found
        state[node] = "done"
        return None

    for node in sorted(layers):
        if node not in state:
            found = visit(node, [])
            if found:
                return found
    return None


def main(source_dir):
    root = pathlib.Path(source_dir)
    problems = []
    files = {}  # include name ("results/record.h") -> (path, folder)
    for group in GROUPS:
        for path in sorted((root / group).rglob("*")):
            if path.is_file() and path.name.endswith(SUFFIXES):
                rel = path.relative_to(root / group).as_posix()
                files[rel] = (path, rel.rsplit("/", 1)[0])

    folders = sorted({folder for _, folder in files.values()})
    for folder in folders:
        if folder not in LAYERS:
            problems.append(f"{folder}/: a folder of sources that tests/structure_check.py does not place")
    cycle = layer_cycle(LAYERS)
    if cycle:
        problems.append("the layers use each other in a circle: " + " -> ".join(cycle))

    includes = {}
    for rel, (path, folder) in files.items():
        text = path.read_text(encoding="utf-8")
        where = path.relative_to(root).as_posix()
        expected = namespace_of(folder)
        for line, name, ahead_only in namespace_blocks(text):
            owner = folder_of_namespace(name, LAYERS)
            if owner != folder and not ahead_only:
                problems.append(f"{where}:{line}: namespace {name} in a file of {folder}/ (its namespace is {expected})")
        includes[rel] = []
        for number, line in enumerate(text.splitlines(), 1):
            m = re.match(r'\s*#\s*include\s+"([^"]+)"', line)
            if not m:
                continue
            target = m.group(1)
            layer = folder_of_include(target, LAYERS)
            if layer is None:
                continue
            if layer != folder and layer not in LAYERS.get(folder, set()):
                problems.append(f"{where}:{number}: includes {target}, but {folder}/ may not use {layer}/")
            if target in files:
                includes[rel].append(target)

    # A header that reaches itself: the include guard hides it, and whichever
    # is included first sees the other half-declared.
    state = {}

    def visit(node, trail):
        state[node] = "open"
        for nxt in includes.get(node, ()):
            if state.get(nxt) == "open":
                start = trail.index(nxt) if nxt in trail else 0
                problems.append("includes in a circle: " + " -> ".join(trail[start:] + [node, nxt]))
            elif nxt not in state:
                visit(nxt, trail + [node])
        state[node] = "done"

    for node in sorted(includes):
        if node not in state:
            visit(node, [])

    for problem in problems:
        print(problem)
    if not problems:
        print(f"{len(files)} files of {len(folders)} folders: namespaces equal their folders, includes go down only")
    return 1 if problems else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))
