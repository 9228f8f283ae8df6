"""The real program in a throw-away program directory, for the tests that run
it in a terminal. The program finds its files beside its own executable, so
every test gets a directory of its own and removes it at the end.

    from program_directory import ProgramDirectory

    program = ProgramDirectory(binary, prefix="velmora-windows-", samples=samples)
    program.write("QUOTE.FIL", b"DEFAULT.DAT\r\n")
    program.file("velmora")                # the copy to run
    title, quotations = program.collection("DEFAULT.DAT")
    program.remove()
"""

import glob
import os
import shutil
import tempfile

NO_QUOTE_FILE = "No Quote File! Choose 'File' then 'New Quote File' to continue."

# What `stty -a` shows of a terminal in cooked mode, as every way out of the
# program must leave it.
SANE_STTY_FLAGS = ["icanon", "echo", "isig", "icrnl", "opost", "onlcr", "ixon"]


def assert_cooked(test, stty):
    """Fails `test` unless `stty`, what `stty -a` printed, shows every flag of
    cooked mode."""
    shown = stty.split()
    for flag in SANE_STTY_FLAGS:
        test.assertIn(flag, shown, "the terminal was left with -%s" % flag)


def read_lines(path):
    """The lines of a file the program reads or writes, split at CR LF."""
    with open(path, "rb") as f:
        return f.read().decode("utf-8").split("\r\n")


class ProgramDirectory:
    """A fresh directory holding a copy of the program as `velmora` and, from
    `samples` when given, the shipped collections."""

    def __init__(self, binary, prefix="velmora-program-", samples=None):
        self.path = tempfile.mkdtemp(prefix=prefix)
        shutil.copy2(binary, self.file("velmora"))
        if samples:
            for sample in glob.glob(os.path.join(samples, "*.DAT")):
                shutil.copy2(sample, self.path)

    def file(self, name):
        return os.path.join(self.path, name)

    def write(self, name, data):
        with open(self.file(name), "wb") as f:
            f.write(data)

    def read(self, name):
        with open(self.file(name), "rb") as f:
            return f.read()

    def names(self):
        return sorted(os.listdir(self.path))

    def collection(self, name):
        """(title, quotations) of a text collection in the directory."""
        lines = read_lines(self.file(name))
        return lines[0], [line for line in lines[1:] if line]

    def remove(self):
        shutil.rmtree(self.path, ignore_errors=True)
