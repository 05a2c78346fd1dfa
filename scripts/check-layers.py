#!/usr/bin/env python3
"""Fails on an #include that crosses the layers against the table in HACKING.md.

The table under "## The layers" is the one statement of what may include what: for each
folder, the layers and external groups its code may include ("may include") and what its
tests/ may include besides ("its tests may also include"). This script reads that table,
reads every #include under src/ and bench/, resolves it as the compiler does (the
including file's folder, then the one root src/), and names file and line of each
include that the table does not allow.

A project header is named by its folder (`cost`, `prices/xls`), one header of a folder by
its path (`prices/price_list.h`), a test folder's helpers by `LAYER/tests`. System headers
fall into the external groups of EXTERNAL_GROUPS below; an include of none of them fails
too, so that a new library gets a name the table can use.
"""

import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SRC = os.path.join(ROOT, "src")

# Headers outside the project, by group. Order matters only where patterns overlap.
EXTERNAL_GROUPS = [
    ("config", [r"kliche_config\.h", r"floor_design_table\.inc"]),  # generated into the build tree
    ("qt", [r"Q[A-Za-z]*", r"Qt[A-Za-z]*/.*"]),
    ("gtest", [r"gtest/.*", r"gmock/.*"]),
    ("benchmark", [r"benchmark/.*"]),
    ("minizip", [r"minizip/.*", r"unzip\.h", r"ioapi\.h"]),
    ("libzip", [r"zip\.h", r"zipconf\.h"]),
    ("expat", [r"expat\.h", r"expat_external\.h"]),
    ("zlib", [r"zlib\.h"]),
    ("xlsxwriter", [r"xlsxwriter\.h", r"xlsxwriter/.*"]),
    ("posix", [r"unistd\.h", r"sys/.*", r"fcntl\.h", r"poll\.h", r"dlfcn\.h",
               r"langinfo\.h", r"pthread\.h", r"spawn\.h", r"dirent\.h", r"sched\.h"]),
    ("win32", [r"windows\.h", r"shellapi\.h", r"psapi\.h", r"io\.h"]),
    # The C++ library, the C library it includes, and the compiler's own headers.
    ("c++", [r"[a-z_]+", r"(assert|ctype|errno|float|inttypes|limits|locale|math|setjmp|"
             r"signal|stdarg|stddef|stdint|stdio|stdlib|string|time|wchar|wctype)\.h",
             r"[a-z]*intrin\.h"]),
]

TABLE_HEADING = "## The layers"
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def read_table(hacking):
    """{folder: (may include, tests may also include)} from the table in HACKING.md."""
    lines = open(hacking, encoding="utf-8").read().split("\n")
    try:
        start = lines.index(TABLE_HEADING)
    except ValueError:
        sys.exit(f"check-layers: no '{TABLE_HEADING}' in {hacking}")
    header = None
    table = {}
    for line in lines[start + 1:]:
        if line.startswith("## "):
            break
        if not line.startswith("|"):
            if header:
                break
            continue
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if header is None:
            header = cells
            try:
                may = header.index("may include")
                tests = header.index("its tests may also include")
            except ValueError:
                sys.exit("check-layers: the layer table needs the columns 'may include' and "
                         "'its tests may also include'")
            continue
        if set(cells[0]) <= set("-: "):
            continue
        for folder in re.findall(r"`([^`]+)`", cells[0]):
            table[folder] = (names(cells[may]), names(cells[tests]))
    if not table:
        sys.exit(f"check-layers: no layer table under '{TABLE_HEADING}' in {hacking}")
    return table


def names(cell):
    return set(re.findall(r"`([^`]+)`", cell))


def project_files():
    files = []
    for top in ("src", "bench"):
        for dirpath, dirnames, filenames in os.walk(os.path.join(ROOT, top)):
            dirnames.sort()
            for name in sorted(filenames):
                if name.endswith((".h", ".cpp", ".c")):
                    files.append(os.path.relpath(os.path.join(dirpath, name), ROOT))
    return files


def resolve(including, name, by_basename):
    """The project file an include names, as a path from the root, or None."""
    candidates = [os.path.join(os.path.dirname(including), name), os.path.join("src", name)]
    for c in candidates:
        c = os.path.normpath(c)
        if os.path.isfile(os.path.join(ROOT, c)):
            return c
    # Before the includes name their folder, a bare name is found on a target's own path.
    found = by_basename.get(os.path.basename(name), [])
    return found[0] if len(found) == 1 else None


def external_group(name):
    for group, patterns in EXTERNAL_GROUPS:
        if any(re.fullmatch(p, name) for p in patterns):
            return group
    return None


def place(path, folders):
    """(folder of the table, whether it is test code) for a project file."""
    parts = path.split("/")
    test = "tests" in parts
    if test:
        parts = parts[:parts.index("tests")]
    else:
        parts = parts[:-1]
    while parts:
        folder = "/".join(parts)
        if folder in folders:
            return folder, test
        parts = parts[:-1]
    return None, test


def layer_name(folder):
    return folder[len("src/"):] if folder.startswith("src/") else folder


def allowed(table, folder, test, target_folder, target_test, target_path):
    """Whether code of `folder` (test code if `test`) may include `target_path`."""
    may, tests_may = table[folder]
    if "everything" in may:
        return True
    own = layer_name(folder)
    target = layer_name(target_folder)
    header = target_path[len("src/"):] if target_path.startswith("src/") else target_path
    granted = set(may)
    if test:
        granted |= tests_may
    if target == own and (test or not target_test):
        return True
    if target_test:
        return test and f"{target}/tests" in granted
    return target in granted or header in granted


def main():
    table = read_table(os.path.join(ROOT, "HACKING.md"))
    folders = set(table)
    files = project_files()
    by_basename = {}
    for f in files:
        by_basename.setdefault(os.path.basename(f), []).append(f)

    faults = []
    for path in files:
        folder, test = place(path, folders)
        if folder is None:
            faults.append(f"{path}: its folder is in no row of the layer table in HACKING.md")
            continue
        with open(os.path.join(ROOT, path), encoding="utf-8") as source:
            for number, line in enumerate(source, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                name = m.group(2)
                where = f"{path}:{number}"
                target_path = resolve(path, name, by_basename)
                if target_path is None:
                    group = external_group(name)
                    if group is None:
                        faults.append(f"{where}: #include {m.group(1)}{name}: no project file "
                                      "and in no external group of scripts/check-layers.py")
                        continue
                    may, tests_may = table[folder]
                    if group in may or "everything" in may or (test and group in tests_may):
                        continue
                    who = layer_name(folder) + (" tests" if test else "")
                    faults.append(f"{where}: {who} may not include {group} (<{name}>)")
                    continue
                target_folder, target_test = place(target_path, folders)
                if target_folder is None:
                    faults.append(f"{where}: {target_path} is in no row of the layer table")
                    continue
                if not allowed(table, folder, test, target_folder, target_test, target_path):
                    who = layer_name(folder) + (" tests" if test else "")
                    what = layer_name(target_folder) + ("/tests" if target_test else "")
                    faults.append(f"{where}: {who} may not include {what} ({target_path})")
    for fault in faults:
        print(fault)
    if faults:
        print(f"check-layers: {len(faults)} include(s) against the layer table in HACKING.md")
        return 1
    print(f"check-layers: every include of {len(files)} files keeps to the layer table")
    return 0


if __name__ == "__main__":
    sys.exit(main())
