"""Every #include of the tree follows the arrows that the build draws: a file
may include a header of its own library, or of a library that its library
links, directly or through others. Every library sees all of src/, so a
wrong include would compile; this check is what stops it.

    check_includes.py SOURCE_DIR      check SOURCE_DIR/src
    check_includes.py --self-test     check the checker on small trees
"""

import os
import re
import sys
import tempfile
import unittest

COMMAND = re.compile(r"\b(add_library|add_executable|target_link_libraries)\s*\(([^)]*)\)", re.S)
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
KEYWORDS = {"STATIC", "SHARED", "OBJECT", "INTERFACE", "PUBLIC", "PRIVATE", "MODULE"}


def words(text):
    text = re.sub(r"#[^\n]*", "", text)
    return [w for w in text.split() if w not in KEYWORDS]


def read_build(src):
    """(target of each source file, the targets each target links)."""
    owner, links, first_target = {}, {}, {}
    for folder, _, files in os.walk(src):
        folder = os.path.normpath(folder)
        if "CMakeLists.txt" not in files:
            continue
        with open(os.path.join(folder, "CMakeLists.txt"), encoding="utf-8") as f:
            text = f.read()
        for command, arguments in COMMAND.findall(text):
            args = words(arguments)
            if not args:
                continue
            target, rest = args[0], args[1:]
            if command == "target_link_libraries":
                links.setdefault(target, set()).update(rest)
                continue
            links.setdefault(target, set())
            first_target.setdefault(folder, target)
            for source in rest:
                if "$" not in source:
                    owner[os.path.normpath(os.path.join(folder, source))] = target
    return owner, links, first_target


def target_of(path, owner, first_target):
    """The target a file belongs to: its own, its .cpp's, or its folder's."""
    stem = os.path.splitext(path)[0]
    for candidate in (path, stem + ".cpp"):
        if candidate in owner:
            return owner[candidate]
    folder = os.path.dirname(path)
    while folder and folder not in first_target:
        folder = os.path.dirname(folder)
    return first_target.get(folder)


def reachable(target, links):
    seen, stack = set(), [target]
    while stack:
        for dep in links.get(stack.pop(), ()):
            if dep not in seen:
                seen.add(dep)
                stack.append(dep)
    return seen | {target}


def wrong_includes(root):
    """Lines "file: includes header of X, which T does not link"."""
    src = os.path.join(root, "src")
    owner, links, first_target = read_build(src)
    problems = []
    for folder, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.normpath(os.path.join(folder, name))
            mine = target_of(path, owner, first_target)
            with open(path, encoding="utf-8") as f:
                included = INCLUDE.findall(f.read())
            for header in included:
                header_path = os.path.normpath(os.path.join(src, header))
                if not os.path.exists(header_path):
                    continue  # a header of the system or of a test
                theirs = target_of(header_path, owner, first_target)
                if theirs not in reachable(mine, links):
                    problems.append("%s: includes %s of %s, which %s does not link" % (
                        os.path.relpath(path, root), header, theirs, mine))
    return problems


class SelfTest(unittest.TestCase):
    def tree(self, files):
        root = tempfile.mkdtemp(prefix="velmora-includes-")
        for name, text in files.items():
            path = os.path.join(root, "src", name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        return root

    BUILD = {
        "low/CMakeLists.txt": "add_library(low STATIC low.cpp)\n",
        "low/low.h": "#pragma once\n",
        "low/low.cpp": '#include "low/low.h"\n',
        "mid/CMakeLists.txt": "add_library(mid STATIC mid.cpp)\n"
                              "target_link_libraries(mid PUBLIC low)\n",
        "mid/mid.h": '#include "low/low.h"\n',
        "top/CMakeLists.txt": "add_library(top STATIC top.cpp)\n"
                              "target_link_libraries(top PRIVATE mid)  # comment low\n",
    }

    def test_includes_along_the_links_pass(self):
        root = self.tree({**self.BUILD, "top/top.cpp": '#include "mid/mid.h"\n#include "low/low.h"\n'
                                                       '#include <vector>\n'})
        self.assertEqual(wrong_includes(root), [])

    def test_an_include_against_the_arrows_is_named(self):
        root = self.tree({**self.BUILD, "top/top.cpp": "",
                          "low/bad.h": '#include "top/top.h"\n', "top/top.h": ""})
        self.assertEqual(wrong_includes(root),
                         ["src/low/bad.h: includes top/top.h of top, which low does not link"])

    def test_a_library_that_links_nothing_sees_only_itself(self):
        root = self.tree({**self.BUILD, "top/top.cpp": "",
                          "low/low.cpp": '#include "mid/mid.h"\n'})
        self.assertEqual(len(wrong_includes(root)), 1)


def main():
    if sys.argv[1:] == ["--self-test"]:
        unittest.main(argv=sys.argv[:1])
        return
    problems = wrong_includes(sys.argv[1])
    for problem in problems:
        print(problem)
    print("%d includes against the build's arrows" % len(problems))
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
