"""Every command line shown in the README and in the manual pages' EXAMPLES,
run as a reader would type it: in order, each document in a fresh home
directory of its own, with the built programs on PATH. A line that cannot run
here (it builds, installs or needs root) names the test that runs it
instead; a new example that is neither fails this test.

    test_examples.py SOURCE_DIR VELMORA_TOOL VELMORA
"""

import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = TOOL = VELMORA = None

# Lines run by other tests, and where.
ELSEWHERE = {
    "make run": "windows_e2e.* and the CI run's first build (.ci/run)",
    "make test": ".ci/run, which runs the whole suite this way",
    "make build": "make run and make test build through it",
    "make package": "package.MakePackageIsCleanUnderLintian",
    "make test-asan": ".ci/run",
    "cmake --install build --prefix ~/.local": "package.* (tests/install/make_tree.py)",
    "sudo apt install ./velmora_*.deb": "package.SharedInstall.* (installs the .deb's tree)",
}


def examples(path):
    """The command lines of a document's sh blocks (README) or its EXAMPLES
    section (manual pages), without their comments."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    if path.endswith(".scd"):
        text = text.split("\n# EXAMPLES\n", 1)[1].split("\n# ", 1)[0] if "# EXAMPLES" in text else ""
        blocks = re.findall(r"^```\n(.*?)^```", text, re.M | re.S)
    else:
        blocks = re.findall(r"^```sh\n(.*?)^```", text, re.M | re.S)
    lines = []
    for block in blocks:
        for line in block.splitlines():
            line = re.sub(r"\s+# .*$", "", line).strip()
            if line:
                lines.append(line)
    return lines


class Sandbox:
    """A home with the user's collection directory, a checkout with a build
    directory, and the two programs on PATH."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="velmora-examples-")
        self.home = os.path.join(self.root, "home")
        self.data = os.path.join(self.home, ".local", "share", "velmora")
        self.checkout = os.path.join(self.root, "checkout")
        self.bin = os.path.join(self.root, "bin")
        build = os.path.join(self.checkout, "build")
        for folder in (self.data, build, self.bin):
            os.makedirs(folder)
        for folder in (self.data, build):
            for sample in glob.glob(os.path.join(SOURCE, "samples", "*.DAT")):
                shutil.copy(sample, folder)
            with open(os.path.join(folder, "QUOTE.FIL"), "wb") as f:
                f.write(b"DEFAULT.DAT\r\n")
        for program, name in ((VELMORA, "velmora"), (TOOL, "velmora-tool")):
            shutil.copy(program, os.path.join(self.bin, name))
            shutil.copy(program, os.path.join(build, name))
        with open(os.path.join(self.home, "my-fortunes"), "wb") as f:
            f.write(b"A cookie of my own.\n%\nAnother one.\n%\n")

    def run(self, line):
        env = {"HOME": self.home, "PATH": self.bin + ":/usr/games:/usr/bin:/bin",
               "LC_ALL": "C.UTF-8", "COLUMNS": "80"}
        in_checkout = "build/" in line
        if not in_checkout:
            # As the shared install's launchers set it.
            env["VELMORA_HOME"] = self.data
        # A cron line: the command after its five time fields.
        command = re.sub(r"^(\S+\s+){5}(?=velmora)", "", line) if line[0].isdigit() else line
        return subprocess.run(["bash", "-c", command], cwd=self.checkout if in_checkout else self.data,
                              env=env, stdin=subprocess.DEVNULL, capture_output=True, timeout=120)

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)


class Examples(unittest.TestCase):
    def documents(self):
        return [os.path.join(SOURCE, "README.md")] + sorted(
            glob.glob(os.path.join(SOURCE, "man", "*.scd")))

    def test_every_example_runs_as_shown(self):
        ran = 0
        for document in self.documents():
            sandbox = Sandbox()
            self.addCleanup(sandbox.close)
            for line in examples(document):
                if line in ELSEWHERE:
                    continue
                with self.subTest(document=os.path.basename(document), line=line):
                    done = sandbox.run(line)
                    self.assertEqual((done.returncode, done.stderr.decode(errors="replace")),
                                     (0, ""), done.stdout.decode(errors="replace"))
                    ran += 1
        self.assertGreater(ran, 10)

    def test_the_examples_run_elsewhere_are_still_shown(self):
        shown = set()
        for document in self.documents():
            shown.update(examples(document))
        self.assertEqual(set(ELSEWHERE) - shown, set())

    def test_the_reader_finds_the_examples(self):
        with tempfile.TemporaryDirectory() as folder:
            page = os.path.join(folder, "x.1.scd")
            with open(page, "w", encoding="utf-8") as f:
                f.write("# NAME\n\n```\nnot this\n```\n\n# EXAMPLES\n\ntext\n\n```\n"
                        "one --x   # a comment\n\ntwo\n```\n\n# SEE ALSO\n\n```\nnor this\n```\n")
            self.assertEqual(examples(page), ["one --x", "two"])


if __name__ == "__main__":
    SOURCE, TOOL, VELMORA = (os.path.abspath(a) for a in sys.argv[1:4])
    unittest.main(argv=sys.argv[:1] + sys.argv[4:])
