"""The real velmora-tool, copied into a temporary program directory and run
from another, empty current directory: every subcommand's main paths, its
errors and exit codes, the round trips between the file forms, the filters
over many picks with the real generator, pick beside velmora /F, output that
cannot steer the terminal, and Debian's fortune files.

    test_tool.py VELMORA_TOOL VELMORA SAMPLES_DIR
"""

import ctypes
import glob
import json
import locale
import os
import pwd
import random
import re
import resource
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e", "terminal"))
from tmux_session import TmuxSession, tmux_available  # noqa: E402

TOOL = None
VELMORA = None
SAMPLES = None
FORTUNES = "/usr/share/games/fortunes"
START_VALUE = 90


def crlf(lines):
    return b"".join(line + b"\r\n" for line in lines)


def encode(line):
    out, k = bytearray(), START_VALUE
    for p in line:
        out.append((p + k) % 256)
        k = p
    return bytes(out)


def binary(lines):
    """A binary collection as the converter writes it."""
    n = len(lines)
    out = bytearray(b"Quote Binary File 1.20" + struct.pack("<h", n))
    position = 25 + 6 * n
    for line in lines:
        out += struct.pack("<ih", position, len(line))
        position += len(line)
    for line in lines:
        out += encode(line)
    return bytes(out)


class Program:
    """A program directory of its own holding both programs."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="velmora-tool-test-")
        self.dir = os.path.join(self.root, "program")
        self.elsewhere = os.path.join(self.root, "elsewhere")
        os.makedirs(self.dir)
        os.makedirs(self.elsewhere)
        shutil.copy(TOOL, self.dir)
        shutil.copy(VELMORA, self.dir)

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def run(self, *args, env=None, cwd=None, tool="velmora-tool", preexec=None):
        environment = {k: v for k, v in os.environ.items() if k != "VELMORA_HOME"}
        environment.update(env or {})
        done = subprocess.run([os.path.join(self.dir, tool)] + list(args),
                              cwd=cwd or self.elsewhere, env=environment, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=120, preexec_fn=preexec)
        return done.returncode, done.stdout, done.stderr


def subcommands(program):
    """The subcommands as the program's own usage lists them."""
    rc, out, _ = program.run("--help")
    section = out.decode().split("\nSubcommands:\n", 1)[1]
    return [line.split()[0] for line in section.splitlines() if line.startswith("  ")]

def sanitized():
    """True for a tool built with AddressSanitizer, which a limit on the
    address space breaks."""
    with open(TOOL, "rb") as f:
        return b"__asan_init" in f.read()  # linked in, or imported from libasan


def address_space_at_most(megabytes):
    """A limit for a child that keeps a regression from taking the machine's
    memory; none under the sanitizer."""
    if sanitized():
        return None
    return lambda: resource.setrlimit(resource.RLIMIT_AS, (megabytes << 20,) * 2)


class ToolTest(unittest.TestCase):
    def setUp(self):
        self.p = Program()
        self.addCleanup(self.p.close)

    def assertFails(self, result, code, message):
        rc, out, err = result
        self.assertEqual(rc, code, err)
        first = err.decode(errors="replace").splitlines()[0] if err else ""
        self.assertTrue(first.startswith("velmora-tool: "), err)
        self.assertIn(message, first)
        return out, err


class CommandLine(ToolTest):
    def test_usage_errors_exit_2_with_one_line_and_the_usage(self):
        for args in ([], ["bogus"], ["pick", "--count", "x"], ["pick", "--width", "0"],
                     ["find"], ["use"], ["convert"], ["pick", "--nonsense"],
                     ["pick", "A.DAT", "--all"]):
            with self.subTest(args=args):
                out, err = self.assertFails(self.p.run(*args), 2, "")
                self.assertEqual(out, b"")
                self.assertIn(b"Usage:", err)

    def test_every_number_is_checked_whole(self):
        self.p.write("A.DAT", crlf([b"A", b"one", b"two words"]))
        most = "9223372036854775807"

        def digits(value):
            return "must be a whole number in digits, not \"%s\"" % value

        # A refusal reads as people say it: the option, then what it must be.
        refused = [("--short=" + v, "--short " + why) for v, why in (
            ("99999999999999999999", "must be at most " + most),
            ("9223372036854775808", "must be at most " + most),
            ("9" * 400, "must be at most " + most),
            ("-5", "must be at least 0"),
            ("12abc", digits("12abc")), ("1e5", digits("1e5")), ("0x10", digits("0x10")),
            ("50.9", digits("50.9")), ("+5", digits("+5")), ("5 ", digits("5 ")),
            ("-0", digits("-0")), ("\u0665", digits("\u0665")),
            ("x" * 400, digits("x" * 24 + "...")))]
        refused += [("--long=abc", "--long " + digits("abc"))]
        refused += [("--count=" + v, "--count " + why) for v, why in (
            ("0", "must be at least 1"), ("00", "must be at least 1"), ("-1", "must be at least 1"),
            ("-99999999999999999999", "must be at least 1"),
            ("99999999999999999999", "must be at most " + most),
            ("1e3", digits("1e3")), ("0x10", digits("0x10")), ("2.5", digits("2.5")))]
        refused += [("--width=" + v, "--width " + why) for v, why in (
            ("0", "must be at least 1"), ("2147483648", "must be at most 2147483647"),
            ("0x10", digits("0x10")), ("1.5", digits("1.5")))]
        for argument, message in refused:
            with self.subTest(argument=argument):
                rc, out, err = self.p.run("pick", "A.DAT", argument)
                self.assertEqual((rc, out), (2, b""), err)
                lines = err.decode().splitlines()
                self.assertEqual(lines[0], "velmora-tool: " + message)
                # One line a reader takes in at a glance, then the short usage.
                self.assertLess(len(lines[0]), 120, lines[0])
                self.assertTrue(lines[1].startswith("Usage: velmora-tool pick "), err)
        for argument in ("--width=", "--count="):
            with self.subTest(argument=argument):
                self.assertFails(self.p.run("pick", "A.DAT", argument), 2, argument[:-1])
        accepted = [(("--short=4",), 0, b"one\n"), (("--short=0",), 1, b""),
                    (("--short=9223372036854775807", "--long=3"), 0, b"two words\n"),
                    (("--long=9223372036854775807",), 1, b""),
                    (("--short=007",), 0, b"one\n"),
                    (("--count=010", "--short=3"), 0, b"%\n".join([b"one\n"] * 10)),
                    (("--width=3", "--long"), 1, b""),
                    (("--width=3", "--long=3"), 0, b"two\nwords\n")]
        for args, code, expected in accepted:
            with self.subTest(args=args):
                rc, out, err = self.p.run("pick", "A.DAT", *args)
                self.assertEqual((rc, out), (code, expected), err)

    def test_a_mistyped_word_gets_the_word_meant_and_a_short_usage(self):
        self.p.write("A.DAT", crlf([b"A", b"one"]))
        program = ("Usage: velmora-tool [OPTIONS] SUBCOMMAND",
                   "Subcommands: " + ", ".join(subcommands(self.p)),
                   "Run 'velmora-tool --help' for more.")
        pick = ("Usage: velmora-tool pick [OPTIONS] [COLLECTION...]",
                "Run 'velmora-tool pick --help' for more.")
        cases = [
            (["pik"], 'unknown subcommand "pik"; did you mean pick?', program),
            (["exprot", "A.DAT"], 'unknown subcommand "exprot"; did you mean export?', program),
            (["ex"], 'unknown subcommand "ex"; did you mean extract or export?', program),
            (["frobnicate"], 'unknown subcommand "frobnicate"', program),
            (["--raw", "lsit"], 'unknown subcommand "lsit"; did you mean list?', program),
            ([], "no subcommand given", program),
            (["pick", "--shrot"], 'unknown option "--shrot"; did you mean --short?', pick),
            (["pick", "--shrot=5"], 'unknown option "--shrot"; did you mean --short?', pick),
            (["pick", "-short"], 'unknown option "-short"; did you mean --short?', pick),
            (["pick", "--cuont", "2"], 'unknown option "--cuont"; did you mean --count?', pick),
            (["--dri", "x", "pick"], 'unknown option "--dri"; did you mean --dir?', pick),
            (["pick", "--nonsense"], 'unknown option "--nonsense"', pick),
            (["use", "A.DAT", "B.DAT"], 'unexpected argument "B.DAT"',
             ("Usage: velmora-tool use [OPTIONS] NAME", "Run 'velmora-tool use --help' for more.")),
            (["pick", "--match"], "--match needs a value", pick),
            (["x" * 100], 'unknown subcommand "%s..."' % ("x" * 40), program),
            (["pick", "--" + "y" * 100], 'unknown option "--%s..."' % ("y" * 38), pick),
            # Cut between characters, never inside one.
            (["a" + "\u00e9" * 30], 'unknown subcommand "a%s..."' % ("\u00e9" * 19), program),
            (["list", "--jsn"], 'unknown option "--jsn"; did you mean --json?',
             ("Usage: velmora-tool list [OPTIONS] [COLLECTION...]",
              "Run 'velmora-tool list --help' for more.")),
            (["find"], "REGEX is required",
             ("Usage: velmora-tool find [OPTIONS] REGEX [COLLECTION...]",
              "Run 'velmora-tool find --help' for more.")),
        ]
        for args, message, usage in cases:
            with self.subTest(args=args):
                rc, out, err = self.p.run(*args)
                self.assertEqual((rc, out), (2, b""), err)
                # The one line, then the usage line and where to read more:
                # never the whole help.
                self.assertEqual(err.decode().splitlines(), ["velmora-tool: " + message, *usage])
        # What the user typed is shown, never obeyed by the terminal.
        for args, start in ((["pick", "--\x1b]0;pwned\x07x"], 'velmora-tool: unknown option "--'),
                            (["\x1b[2Jpick"], 'velmora-tool: unknown subcommand "')):
            with self.subTest(args=args):
                rc, out, err = self.p.run(*args)
                self.assertEqual((rc, out), (2, b""), err)
                self.assertTrue(err.startswith(start.encode()), err)
                self.assertEqual([c for c in err if c < 0x20 and c != 0x0A], [], err)

    def test_every_subcommand_has_help_on_standard_output(self):
        commands = subcommands(self.p)
        self.assertIn("pick", commands)
        for command in commands:
            with self.subTest(command=command):
                rc, out, err = self.p.run(command, "--help")
                self.assertEqual((rc, err), (0, b""))
                self.assertIn(b"Usage: ", out)
                self.assertIn(command.encode(), out)

    def test_a_full_disk_under_standard_output_is_a_failure(self):
        self.p.write("A.DAT", crlf([b"A", b"one"]))
        with open("/dev/full", "wb") as full:
            done = subprocess.run([self.p.path("velmora-tool"), "pick", "A.DAT"], stdout=full,
                                  stderr=subprocess.PIPE, cwd=self.p.elsewhere, timeout=60)
        self.assertEqual(done.returncode, 1)
        self.assertTrue(done.stderr.startswith(b"velmora-tool: standard output: "), done.stderr)

    def test_a_file_size_limit_is_reported_not_a_kill(self):
        # Under ulimit -f the tool died by SIGXFSZ without a word.
        self.p.write("BIG.DAT", crlf([b"Big"] + [b"quotation number %d" % i for i in range(200)]))
        limit = lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (1024, 1024))  # noqa: E731
        output = os.path.join(self.p.root, "picks")
        with open(output, "wb") as picks:
            done = subprocess.run([self.p.path("velmora-tool"), "pick", "BIG.DAT", "--count", "3000"],
                                  stdout=picks, stderr=subprocess.PIPE, cwd=self.p.elsewhere,
                                  preexec_fn=limit, timeout=60)
        self.assertEqual((done.returncode, done.stderr),
                         (1, b"velmora-tool: standard output: File too large\n"))
        for args in (("convert", "BIG.DAT"), ("export", "BIG.DAT", "-o", self.p.root + "/e")):
            with self.subTest(command=args[0]):
                out, err = self.assertFails(self.p.run(*args, preexec=limit), 1, "File too large")
                self.assertEqual(len(err.splitlines()), 1, err)
        self.assertFalse(os.path.exists(self.p.path("BIG.BIN")))
        self.assertEqual(sorted(os.listdir(self.p.dir)), ["BIG.DAT", "velmora", "velmora-tool"])

    def test_version(self):
        rc, out, _ = self.p.run("--version")
        self.assertEqual(rc, 0)
        self.assertRegex(out.decode(), r"^velmora-tool \d+\.\d+\n$")


class Pick(ToolTest):
    def setUp(self):
        super().setUp()
        self.p.write("DEFAULT.DAT", crlf([b"Default", b"from default"]))
        self.p.write("Other.dat", crlf([b"Other", b"from other"]))
        self.p.write("QUOTE.FIL", b"Other.dat\r\n")

    def test_where_the_quotation_comes_from(self):
        home = os.path.join(self.p.root, "home")
        os.makedirs(home)
        with open(os.path.join(home, "HOME.DAT"), "wb") as f:
            f.write(crlf([b"Home", b"from home"]))
        with open(os.path.join(home, "QUOTE.FIL"), "wb") as f:
            f.write(b"HOME.DAT\r\n")
        with open(os.path.join(self.p.elsewhere, "HERE.DAT"), "wb") as f:
            f.write(crlf([b"Here", b"from the current directory"]))
        cases = [
            ((), {}, b"from other\n"),
            (("other.DAT",), {}, b"from other\n"),
            (("DEFAULT.DAT",), {}, b"from default\n"),
            (("HERE.DAT",), {}, b"from the current directory\n"),
            ((), {"VELMORA_HOME": home}, b"from home\n"),
            ((), {"VELMORA_HOME": ""}, b"from other\n"),
            (("--dir", home), {}, b"from home\n"),
            (("--dir", self.p.dir), {"VELMORA_HOME": home}, b"from other\n"),
        ]
        for args, env, expected in cases:
            for before in (True, False):
                # --dir goes before or after the subcommand.
                argv = (["pick"] + list(args)) if before or "--dir" not in args else \
                    ["--dir", args[1], "pick"]
                if not before and "--dir" not in args:
                    continue
                with self.subTest(args=argv, env=env):
                    self.assertEqual(self.p.run(*argv, env=env), (0, expected, b""))

    def test_a_missing_file_falls_back_to_default_dat(self):
        self.p.write("QUOTE.FIL", b"GONE.DAT\r\n")
        self.assertEqual(self.p.run("pick"), (0, b"from default\n", b""))

    def test_failures_exit_1_with_one_line_naming_the_file(self):
        self.p.write("TITLE.DAT", crlf([b"Only a title"]))
        self.p.write("notes.txt", b"text\r\n")
        cases = [
            (("pick", "FAMOUS.DAT"), "velmora-tool: FAMOUS.DAT: no such collection"),
            (("pick", "notes.txt"), "velmora-tool: notes.txt: not a collection"),
            (("pick", "TITLE.DAT"), "velmora-tool: TITLE.DAT: "),
            (("pick", "--short=3"), "velmora-tool: Other.dat: no quotation qualifies"),
            (("pick", "--match", "(unclosed"), "velmora-tool: (unclosed: "),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                rc, out, err = self.p.run(*args)
                self.assertEqual((rc, out), (1, b""))
                self.assertEqual(len(err.splitlines()), 1, err)
                self.assertTrue(err.decode().startswith(message), err)

    def test_no_pointer_file(self):
        os.remove(self.p.path("QUOTE.FIL"))
        self.assertEqual(self.p.run("pick"), (1, b"", b"velmora-tool: no active collection: "
                                                      b"run velmora-tool use NAME\n"))

    def test_each_pick_goes_out_as_it_is_made(self):
        # A billion picks under half a gigabyte of address space: built up
        # before the first was written, they ran out of memory; written one
        # by one, the first reaches the reader at once and the reader's
        # going away ends the rest.
        for args in (("Other.dat",), ("--all", "--short")):
            with self.subTest(args=args):
                tool = subprocess.Popen(
                    [self.p.path("velmora-tool"), "pick", "--count", "1000000000", *args],
                    cwd=self.p.elsewhere, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                    stderr=subprocess.PIPE, preexec_fn=address_space_at_most(512))
                # No first line within a minute is a failure, not a hang.
                timer = threading.Timer(60, tool.kill)
                timer.start()
                try:
                    first = tool.stdout.readline()
                    tool.stdout.close()
                    tool.wait(timeout=60)
                    err = tool.stderr.read()
                finally:
                    timer.cancel()
                    tool.kill()
                    tool.stderr.close()
                self.assertIn(first, (b"from other\n", b"from default\n"))
                # The reader went away: quietly, with exit code 1.
                self.assertEqual((tool.returncode, err), (1, b""))

    def test_count_one_line_and_width(self):
        self.p.write("LF.DAT", crlf([b"T", b"first line\nsecond line"]))
        cases = [
            (("LF.DAT",), b"first line\nsecond line\n"),
            (("LF.DAT", "--one-line"), b"first line / second line\n"),
            # A word after --short is the collection, not the length.
            (("--short", "LF.DAT"), b"first line\nsecond line\n"),
            (("LF.DAT", "--width", "6"), b"first\nline\nsecond\nline\n"),
            (("LF.DAT", "--count", "3"), b"%\n".join([b"first line\nsecond line\n"] * 3)),
        ]
        for args, expected in cases:
            with self.subTest(args=args):
                self.assertEqual(self.p.run("pick", *args), (0, expected, b""))


def cells(text):
    """Terminal cells of a string, by the C library's table in UTF-8 as the
    terminals count them: wide characters two, combining marks none."""
    locale.setlocale(locale.LC_CTYPE, "C.UTF-8")
    wcwidth = ctypes.CDLL(None).wcwidth
    return sum(max(wcwidth(ctypes.c_wchar(ch)), 0) if ord(ch) >= 0x300 else 1 for ch in text)


class Width(ToolTest):
    QUOTES = ["日本語の 文章は 幅が 二倍に なる。 漢字 と かな",
              "Cafe\u0301 de\u0301ja\u0300 vu, na\u0131\u0308ve re\u0301sume\u0301 e\u0301te\u0301",
              "\U0001F600 smile \U0001F600\U0001F600 grin \U0001F44D\U0001F3FD ok \u2614 rain",
              "한국어 문장도 두 칸씩 차지합니다 그리고 ASCII words",
              "超長単語超長単語超長単語超長単語 short"]

    def test_no_line_takes_more_cells_than_the_width_unless_one_word_does(self):
        self.p.write("W.DAT", crlf([b"Widths"] + [q.encode() for q in self.QUOTES]))
        for width in range(1, 41):
            rc, out, err = self.p.run("find", ".", "W.DAT", "--width", str(width))
            self.assertEqual((rc, err), (0, b""))
            shown = [part.split("\n")[1:] for part in out.decode().split("\n%\n")[:-1]]
            self.assertEqual(len(shown), len(self.QUOTES))
            for quotation, lines in zip(self.QUOTES, shown):
                with self.subTest(width=width, quotation=quotation):
                    # Every word comes back, in order.
                    self.assertEqual(" ".join(lines), quotation)
                    for i, line in enumerate(lines):
                        self.assertTrue(cells(line) <= width or " " not in line,
                                        (line, cells(line)))
                        # Broken only where the next word would not fit.
                        if i + 1 < len(lines):
                            following = lines[i + 1].split(" ")[0]
                            self.assertGreater(cells(line) + 1 + cells(following), width,
                                               (line, following))

    def test_wide_characters_take_two_cells(self):
        self.p.write("W.DAT", crlf([b"Widths"] + [q.encode() for q in self.QUOTES[:3]]))
        cases = [
            ("日本語の", "日本語の\n文章は 幅が\n二倍に\nなる。 漢字\nと かな\n"),
            ("Cafe", "Cafe\u0301 de\u0301ja\u0300\nvu, na\u0131\u0308ve\n"
                     "re\u0301sume\u0301 e\u0301te\u0301\n"),
            ("smile", "\U0001F600 smile\n\U0001F600\U0001F600 grin\n"
                      "\U0001F44D\U0001F3FD ok \u2614\nrain\n"),
        ]
        for match, expected in cases:
            with self.subTest(match=match):
                # The table is the same whatever the user's own locale is.
                self.assertEqual(self.p.run("pick", "W.DAT", "--match", match, "--width", "12",
                                            env={"LC_ALL": "C"}),
                                 (0, expected.encode(), b""))


class Filters(ToolTest):
    QUOTES = [b"aa", b"bbbbbbbbbb", b"cc", b"dddddddddd", b"Apple", b"apricot pie"]

    def test_a_collection_replaced_while_it_is_picked_from(self):
        # Another program replaces the collection again and again (a new file
        # renamed over it) while 300 picks count and then take: every pick
        # gives a quotation of one version or says the collection changed,
        # never an empty line with exit code 0 (68 of 300 did).
        versions = [[b"Many"] + [b"x %d" % i for i in range(50)],
                    [b"Few", b"a line much longer than eight", b"x 1"]]
        for name, form, args in (("SAYINGS.DAT", crlf, ("--match", "^x")),
                                 ("SAYINGS.BIN", binary, ("--short=8",))):
            with self.subTest(collection=name):
                files = [form(lines) for lines in versions]
                quotations = {line for lines in versions for line in lines[1:]
                              if args[0] != "--short=8" or len(line) <= 8}
                self.p.write(name, files[0])
                stop = threading.Event()

                def replace():
                    spare = self.p.path("spare")
                    turn = 0
                    while not stop.is_set():
                        turn += 1
                        with open(spare, "wb") as f:
                            f.write(files[turn % 2])
                        os.replace(spare, self.p.path(name))

                replacer = threading.Thread(target=replace)
                replacer.start()
                outcomes = {"picked": 0, "reported": 0}
                try:
                    for _ in range(300):
                        rc, out, err = self.p.run("pick", name, *args)
                        if rc == 0:
                            self.assertIn(out[:-1], quotations, err)
                            outcomes["picked"] += 1
                        else:
                            self.assertEqual(rc, 1)
                            self.assertIn(b"changed each time it was read", err)
                            outcomes["reported"] += 1
                finally:
                    stop.set()
                    replacer.join()
                self.assertGreater(outcomes["picked"], 0, outcomes)

    def test_every_qualifying_quotation_appears_and_no_other(self):
        self.p.write("F.DAT", crlf([b"Filters"] + self.QUOTES))
        self.assertEqual(self.p.run("convert", "F.DAT")[0], 0)
        cases = [
            (("--short=2",), {b"aa", b"cc"}),
            (("--long=9",), {b"bbbbbbbbbb", b"dddddddddd", b"apricot pie"}),
            (("--match", "^a"), {b"aa", b"apricot pie"}),
            (("--match", "^a", "-i"), {b"aa", b"Apple", b"apricot pie"}),
            (("--match", "p", "--short=5"), {b"Apple"}),
            ((), set(self.QUOTES)),
        ]
        for collection in ("F.DAT", "F.BIN"):
            for args, expected in cases:
                with self.subTest(collection=collection, args=args):
                    rc, out, err = self.p.run("pick", collection, "--count", "150", *args)
                    self.assertEqual((rc, err), (0, b""))
                    seen = set(out.split(b"\n%\n"))
                    seen = {s.rstrip(b"\n") for s in seen}
                    self.assertEqual(seen, expected)

    def test_all_takes_every_collection(self):
        self.p.write("A.DAT", crlf([b"A", b"one"]))
        self.p.write("B.DAT", crlf([b"B", b"two", b"three"]))
        self.assertEqual(self.p.run("convert", "B.DAT")[0], 0)
        os.remove(self.p.path("B.DAT"))
        rc, out, _ = self.p.run("pick", "--all", "--count", "200")
        self.assertEqual(rc, 0)
        self.assertEqual({s.rstrip(b"\n") for s in out.split(b"\n%\n")}, {b"one", b"two", b"three"})

    def test_daily_gives_the_same_quotation_all_day(self):
        self.p.write("MANY.DAT", crlf([b"Many"] + [b"q%d" % i for i in range(1000)]))
        picks = {self.p.run("pick", "MANY.DAT", "--daily")[1] for _ in range(5)}
        self.assertEqual(len(picks), 1)

    def test_case_beyond_ascii_follows_the_users_locale(self):
        # The program may be linked with a static C library; the locale must
        # still load, or "É" and "é" would differ under -i in UTF-8 too.
        self.p.write("L.DAT", crlf([b"Locale", "Élan vital".encode(), b"other"]))
        cases = [("C.UTF-8", (0, "Élan vital\n".encode(), b"")), ("C", None)]
        for locale, expected in cases:
            with self.subTest(locale=locale):
                result = self.p.run("pick", "L.DAT", "--match", "élan", "-i",
                                    env={"LC_ALL": locale})
                if expected is None:
                    self.assertFails(result, 1, "L.DAT")
                else:
                    self.assertEqual(result, expected)


class HostilePatterns(ToolTest):
    # Each crashed regcomp (stack overflow), ran for minutes or took
    # gigabytes; now each is a usage error of one line, before any matching.
    REFUSED = [
        ("(" * 15000 + "a" + ")" * 15000, "too long for the matcher"),
        ("a" + "*" * 100000, "too long for the matcher"),
        ("a" + "*" * 10000, "too long for the matcher"),
        ("(" * 101 + "a" + ")" * 101, "nests groups too deep"),
        ("a" + "*" * 11, "stacks repetitions too deep"),
        ("a" + "+" * 25, "stacks repetitions too deep"),
        ("(a?){32767}", "copied out"),
        ("(){32767}", "choices and repeats"),
        ("(a{300}){300}", "copied out"),
        ("\\b" * 50, "anchors in a row"),
        ("(\\b)*" * 16, "anchors in a row"),
        ("(a??{20}){1,}", "more than 2 seconds to compile"),
        ("(){2,200}{1,}()", "more than 2 seconds to compile"),
    ]

    def setUp(self):
        super().setUp()
        self.p.write("A.DAT", crlf([b"A", b"aaa", b"(()) and \\b"]))

    def test_patterns_the_matcher_cannot_take_are_usage_errors(self):
        for pattern, reason in self.REFUSED:
            for args, option in ((("find", pattern), "REGEX"),
                                 (("pick", "A.DAT", "--match", pattern), "--match")):
                with self.subTest(pattern=pattern[:40], command=args[0]):
                    out, err = self.assertFails(
                        self.p.run(*args, preexec=address_space_at_most(2048)), 2, reason)
                    self.assertEqual(out, b"")
                    first = err.decode().splitlines()[0]
                    self.assertTrue(first.startswith("velmora-tool: %s " % option), first)
                    self.assertLess(len(first), 150)

    def test_patterns_within_the_bounds_still_match(self):
        for pattern, found in (("a{3}", True), ("a{32767}", False), ("(" * 100 + "a)" + ")" * 99,
                               True), ("(a*)\\1", True), ("\\(\\(", True), ("a" + "*" * 10, True),
                               ("\\b" * 12 + "and", True), ("x(", None)):
            with self.subTest(pattern=pattern[:40]):
                rc, out, err = self.p.run("find", pattern)
                if found is None:  # regcomp's own refusal, as before
                    self.assertEqual(rc, 1, err)
                    self.assertIn(b"unmatched (", err.lower())
                else:
                    self.assertEqual(rc, 0 if found else 1, err)


class PickAndFileOutput(ToolTest):
    def test_pick_and_slash_f_agree_on_what_a_collection_holds(self):
        quotes = [b"Know thyself. -- Thales", b"Nothing in excess. -- Solon",
                  b"Well begun is half done. -- Aristotle"]
        for name, data in (("SAYINGS.DAT", crlf([b"Sayings"] + quotes)),):
            self.p.write(name, data)
            self.p.run("convert", name)
        for name in ("SAYINGS.DAT", "SAYINGS.BIN"):
            with self.subTest(collection=name):
                self.p.write("QUOTE.FIL", name.encode() + b"\r\n")
                by_file_output = set()
                for _ in range(40):
                    rc, _, _ = self.p.run("/F", tool="velmora")
                    self.assertEqual(rc, 0)
                    by_file_output.add(self.p.read("quote.out").rstrip(b"\r\n"))
                rc, out, _ = self.p.run("pick", "--count", "40")
                by_pick = {s.rstrip(b"\n") for s in out.split(b"\n%\n")}
                self.assertEqual(by_file_output, set(quotes))
                self.assertEqual(by_pick, set(quotes))


HOSTILE = [b"clear \x1b[2J screen", b"clip \x1b]52;c;ZXZpbA==\x07 board",
           b"csi \xc2\x9b2J in UTF-8", b"bell \x07 and del \x7f and cr \x1b[1A"]


def assert_terminal_safe(test, data):
    text = data.decode("utf-8")  # the output is UTF-8
    for ch in text:
        code = ord(ch)
        test.assertFalse((code < 0x20 and ch not in "\n\t") or 0x7F <= code < 0xA0,
                         "control %r in %r" % (ch, text))


class ControlBytes(ToolTest):
    def setUp(self):
        super().setUp()
        self.p.write("EVIL.DAT", crlf([b"Evil \x1b[31mtitle \xc2\x9b" + b"0m"] + HOSTILE))
        self.p.write("QUOTE.FIL", b"EVIL.DAT\r\n")
        self.p.run("convert", "EVIL.DAT")

    def test_no_control_character_reaches_standard_output(self):
        for args in (("pick", "--count", "40"), ("pick", "EVIL.BIN", "--count", "40"),
                     ("find", "."), ("list",), ("list", "--json"), ("export", "EVIL.DAT")):
            with self.subTest(args=args):
                rc, out, _ = self.p.run(*args)
                self.assertEqual(rc, 0)
                self.assertNotIn(b"\x1b", out)
                assert_terminal_safe(self, out)
        json.loads(self.p.run("list", "--json")[1])

    def test_raw_gives_the_bytes_as_stored(self):
        rc, out, _ = self.p.run("--raw", "pick", "--count", "60")
        self.assertEqual(rc, 0)
        self.assertEqual({s.rstrip(b"\n") for s in out.split(b"\n%\n")}, set(HOSTILE))

    def test_dos_text_is_shown_in_code_page_437(self):
        self.p.write("DOS.DAT", crlf([b"DOS", b"caf\x82 \xc9\xcd\xbb"]))
        self.assertEqual(self.p.run("pick", "DOS.DAT"),
                         (0, "café ╔═╗\n".encode(), b""))


class HostileNamesInMessages(ToolTest):
    """File names made to steer the terminal that shows a message about
    them: every message passes the filter that output passes."""

    NAMES = [b"\x1b]0;pwned\x07\x1b[2J.BIN", b"bell\x07\x9b2J.DAT", b"two\nlines\x1b[H.BIN"]

    def setUp(self):
        super().setUp()
        self.p.write("GOOD.DAT", crlf([b"Good", b"a good line"]))
        for name in self.NAMES:
            # Not a collection its kind can read: each one is reported.
            self.p.write(os.fsdecode(name), b"xx")

    def assert_safe_message(self, err):
        for line in err.splitlines():
            self.assertTrue(line.startswith(b"velmora-tool: "), err)
        assert_terminal_safe(self, err)

    def test_every_message_naming_a_file_is_terminal_safe(self):
        # Each of these reports at least one of the names.
        for args in (("list",), ("pick", "--all"), ("find", "line"),
                     ("extract", os.fsdecode(self.NAMES[0]))):
            with self.subTest(args=args):
                _, out, err = self.p.run(*args)
                # The name's sequences go whole: each shows as one "?".
                self.assertIn(b"??.BIN", err)
                self.assertNotIn(b"pwned", err)
                self.assertNotIn(b"[2J", err)
                self.assert_safe_message(err)
                assert_terminal_safe(self, out)
        for name in self.NAMES:
            for command in ("pick", "extract", "export", "use", "check", "convert"):
                with self.subTest(command=command, name=name):
                    _, out, err = self.p.run(command, os.fsdecode(name))
                    self.assert_safe_message(err)
                    assert_terminal_safe(self, out)

    def test_usage_errors_quoting_an_argument_are_terminal_safe(self):
        for args in (("pick", "--count", "\x1b]0;x\x07"), ("nosuch\x1b[2J",),
                     ("use", "a", "b\x1b[2J\nc")):
            with self.subTest(args=args):
                rc, _, err = self.p.run(*args)
                self.assertEqual(rc, 2)
                first = err.split(b"\n", 1)[0]
                self.assertTrue(first.startswith(b"velmora-tool: "), err)
                assert_terminal_safe(self, first)


class FindListUse(ToolTest):
    def setUp(self):
        super().setUp()
        self.p.write("A.DAT", crlf([b"Alpha", b"the cat sat", b"a dog ran", b"The Cat again"]))
        self.p.write("B.DAT", crlf([b"Beta", b"no match here", b"cat food"]))
        self.p.run("convert", "B.DAT")
        self.p.write("QUOTE.FIL", b"B.BIN\r\n")

    def test_find(self):
        cases = [
            (("cat",), 0, b"(A.DAT, entry 2)\nthe cat sat\n%\n(B.BIN, entry 3)\ncat food\n%\n"
                          b"(B.DAT, entry 3)\ncat food\n%\n"),
            (("-i", "^the cat", "a.dat"), 0,
             b"(A.DAT, entry 2)\nthe cat sat\n%\n(A.DAT, entry 4)\nThe Cat again\n%\n"),
            (("giraffe",), 1, b""),
            (("Alpha",), 1, b""),  # the title is no quotation
        ]
        for args, code, expected in cases:
            with self.subTest(args=args):
                rc, out, err = self.p.run("find", *args)
                self.assertEqual((rc, out), (code, expected), err)

    def test_list(self):
        rc, out, _ = self.p.run("list")
        self.assertEqual(rc, 0)
        self.assertEqual(out.decode().splitlines(), [
            "  A.DAT text   user          3  Alpha",
            "* B.BIN binary user          2  Beta",
            "  B.DAT text   user          2  Beta"])
        rc, out, _ = self.p.run("list", "--json")
        self.assertEqual(json.loads(out)[1], {"name": "B.BIN", "kind": "binary", "from": "user",
                                              "quotations": 2, "title": "Beta", "active": True})
        # A directory named like a subcommand is still the directory.
        os.makedirs(os.path.join(self.p.elsewhere, "pick"))
        with open(os.path.join(self.p.elsewhere, "pick", "C.DAT"), "wb") as f:
            f.write(crlf([b"Gamma", b"one"]))
        for args in (("--dir", "pick", "list"), ("list", "--dir", "pick")):
            with self.subTest(args=args):
                self.assertEqual(self.p.run(*args),
                                 (0, b"  C.DAT text   user          1  Gamma\n", b""))

    def test_list_json_and_names_give_each_name_back_to_pick(self):
        names = [b"caf\x82.DAT", "\u65e5\u672c.DAT".encode(), b'q"\\\x1b\x7f.DAT',
                 b"new\nline.DAT", b"\xff\xfe.DAT", b"mixed\xc3\xa9\xe9.DAT"]
        for name in names:
            self.p.write(os.fsdecode(name), crlf([b"Title", b"from " + name.hex().encode()]))
        rc, out, _ = self.p.run("list", "--json")
        self.assertEqual(rc, 0)
        listed = [os.fsencode(row["name"]) for row in json.loads(out)]
        rc, nul_ended, _ = self.p.run("--raw", "list", "--names")
        self.assertEqual(rc, 0)
        self.assertEqual(nul_ended.split(b"\0")[:-1], listed)
        for name in names:
            with self.subTest(name=name):
                self.assertIn(name, listed)
                rc, out, err = self.p.run("pick", os.fsdecode(name))
                self.assertEqual((rc, out, err), (0, b"from " + name.hex().encode() + b"\n", b""))

    def test_list_shows_each_collection_on_one_row_whatever_its_name(self):
        names = [
            (b"line\nfeed.DAT", "line?feed.DAT"),
            (b"tab\there.DAT", "tab?here.DAT"),
            (b"carriage\rreturn.DAT", "carriage?return.DAT"),
            (b"bell\x07del\x7f.DAT", "bell?del?.DAT"),
            (b"esc\x1b[2Jclear.DAT", "esc?clear.DAT"),
            (b"c1\xc2\x9bcsi.DAT", "c1?si.DAT"),  # CSI c is a sequence whole
            ("日本.DAT".encode(), "日本.DAT"),  # two cells a character
            (b"dos\x82.DAT", "dosé.DAT"),       # code page 437, as the windows show it
        ]
        for name, _ in names:
            self.p.write(name.decode("utf-8", "surrogateescape"), crlf([b"Title", b"one"]))
        self.p.write("TITLE.DAT", crlf([b"A\ttitle\nof two lines", b"one"]))
        rc, out, err = self.p.run("list")
        self.assertEqual((rc, err), (0, b""))
        assert_terminal_safe(self, out)
        rows = out.decode().splitlines()
        expected = {shown: "Title" for _, shown in names}
        expected.update({"A.DAT": "Alpha", "B.BIN": "Beta", "B.DAT": "Beta",
                         "TITLE.DAT": "A?title?of two lines"})
        self.assertEqual(len(rows), len(expected), rows)
        seen, kind_columns = {}, set()
        for row in rows:
            match = re.fullmatch(r"[* ] (.+?) +(text|binary) +user +\d+  (.*)", row)
            self.assertIsNotNone(match, row)
            seen[match.group(1)] = match.group(3)
            kind_columns.add(cells(row[:match.start(2)]))
        self.assertEqual(seen, expected)
        self.assertEqual(len(kind_columns), 1, rows)  # the columns line up

    def test_use_writes_the_pointer_file_as_the_window_does(self):
        self.assertEqual(self.p.run("use", "a.dat"), (0, b"", b""))
        self.assertEqual(self.p.read("QUOTE.FIL"), b"A.DAT\r\n")
        self.assertEqual(self.p.run("pick", "--match", "dog"), (0, b"a dog ran\n", b""))

    def test_use_refuses_and_changes_nothing(self):
        self.p.write("notes.txt", b"x\r\n")
        for name, message in (("MISSING.DAT", "MISSING.DAT: no such collection"),
                              ("notes.txt", "notes.txt: not a collection")):
            with self.subTest(name=name):
                self.assertFails(self.p.run("use", name), 1, message)
                self.assertEqual(self.p.read("QUOTE.FIL"), b"B.BIN\r\n")

    def test_use_refuses_a_name_the_pointer_file_cannot_hold(self):
        # Written as it is, QUOTE.FIL named another file: "CR\rNAME.DAT"
        # reads back as "CR", "EOF\x1aNAME.DAT" as "EOF". The window does
        # not offer these names; use refuses them.
        for name in (b"CR\rNAME.DAT", b"LF\nNAME.DAT", b"EOF\x1aNAME.DAT", b"CRLF\r\nNAME.BIN"):
            with self.subTest(name=name):
                path = os.path.join(os.fsencode(self.p.dir), name)
                with open(path, "wb") as f:
                    f.write(binary([b"Named", b"one"]) if name.endswith(b"BIN")
                            else crlf([b"Named", b"one"]))
                self.assertFails(self.p.run("use", name), 1,
                                 "the pointer file cannot hold this name")
                self.assertEqual(self.p.read("QUOTE.FIL"), b"B.BIN\r\n")
                os.remove(path)
        self.assertEqual(self.p.run("use", "a.dat"), (0, b"", b""))
        self.assertEqual(self.p.read("QUOTE.FIL"), b"A.DAT\r\n")


class UnreadableCollectionInTheDirectory(ToolTest):
    """An empty .BIN (what a crash leaves) or a damaged one among good
    collections stopped find and pick --all for the whole directory; each is
    named in one terminal-safe line, as list names it, the others are read,
    and the exit code is 1, as list's is."""

    def setUp(self):
        super().setUp()
        self.p.write("A.BIN", b"")
        self.p.write("B.DAT", crlf([b"Beta", b"the cat", b"a dog"]))
        # A count that fits, and an entry whose text lies past the end: the
        # lengths read well, the taking of that entry fails.
        damaged = bytearray(binary([b"Cut", b"cat"]))
        damaged[30:34] = struct.pack("<i", 500)
        self.p.write("C.BIN", bytes(damaged))
        with open(os.path.join(os.fsencode(self.p.dir), b"\x1b]0;owned\x07.BIN"), "wb"):
            pass

    def reports(self, err):
        lines = err.decode().splitlines()
        self.assertNotIn("\x1b", err.decode())
        self.assertNotIn("\x07", err.decode())
        return sorted(line.split(": ")[1] for line in lines)

    def test_find_goes_on_past_it(self):
        rc, out, err = self.p.run("find", "cat")
        self.assertEqual((rc, out), (1, b"(B.DAT, entry 2)\nthe cat\n%\n"), err)
        self.assertEqual(self.reports(err), ["?.BIN", "A.BIN", "C.BIN"])
        # Named alone, the collection's failure is the search's.
        self.assertFails(self.p.run("find", "cat", "A.BIN"), 1, "A.BIN: ")

    def test_pick_all_picks_among_the_others(self):
        for args, expected in ((("pick", "--all"), {b"the cat", b"a dog"}),
                               (("pick", "--all", "--match", "cat"), {b"the cat"}),
                               (("pick", "--all", "--short"), {b"the cat", b"a dog"}),
                               (("pick", self.p.dir), {b"the cat", b"a dog"}),
                               (("pick", "-e", self.p.dir), {b"the cat", b"a dog"})):
            with self.subTest(args=args):
                rc, out, err = self.p.run(*args, "--count", "20")
                self.assertEqual(rc, 1, err)
                picks = out.split(b"\n%\n")
                self.assertEqual(len(picks), 20)
                self.assertEqual({pick.rstrip(b"\n") for pick in picks} - expected, set())
                # Each is named once, however many picks pass over it.
                named = self.reports(err)
                self.assertEqual(named[:2], ["?.BIN", "A.BIN"])
                self.assertLessEqual(set(named[2:]), {"C.BIN"})
        rc, out, err = self.p.run("list")
        self.assertEqual(rc, 1)
        self.assertEqual(self.reports(err), ["?.BIN", "A.BIN", "C.BIN"])

    def test_the_shares_and_every_match_pass_over_it(self):
        # fortune's -f and -m read the directory too: the empty ones are named
        # once and the run ends with 1, the others still listed or searched.
        rc, _, err = self.p.run("pick", "--all", "-f")
        self.assertEqual(rc, 1, err)
        lines = err.decode().splitlines()
        self.assertEqual(self.reports("\n".join(lines[:2]).encode()), ["?.BIN", "A.BIN"])
        self.assertIn("B.DAT", lines[-2] + lines[-1])
        rc, out, err = self.p.run("pick", "--all", "-m", "dog")
        self.assertEqual((rc, out), (1, b"a dog\n%\n"), err)
        self.assertIn("(B.DAT)", err.decode())


class PointerFileOutside(ToolTest):
    """A pointer file that someone else can write names a private file of the
    user who runs the programs: neither /F nor velmora-tool reads it."""

    def setUp(self):
        super().setUp()
        self.home = os.path.join(self.p.root, "home")
        os.makedirs(self.home)
        secret = os.path.join(self.home, "SECRET.DAT")
        with open(secret, "wb") as f:
            f.write(crlf([b"Secret Title", b"the secret line"]))
        os.chmod(secret, 0o600)
        self.p.write("DEFAULT.DAT", crlf([b"Default", b"the default line"]))
        self.prefix = []
        if os.geteuid() == 0:
            # The user is nobody: the secret is theirs, and so is quote.out.
            uid, gid = 65534, 65534
            for path in (secret, self.home, self.p.dir):
                os.chown(path, uid, gid)
            os.chmod(self.p.root, 0o755)
            os.chmod(self.p.elsewhere, 0o777)
            self.prefix = ["setpriv", "--reuid=%d" % uid, "--regid=%d" % gid, "--clear-groups"]

    def run_as_user(self, program, *args):
        done = subprocess.run(self.prefix + [self.p.path(program)] + list(args),
                              cwd=self.p.elsewhere, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=60,
                              env={"PATH": "/usr/bin:/bin", "LC_ALL": "C.UTF-8"})
        return done.returncode, done.stdout, done.stderr

    def test_a_name_that_leaves_the_directory_reads_default_dat(self):
        for pointer in [b"../home/SECRET.DAT", b"./../home/SECRET.DAT",
                        self.home.encode() + b"/SECRET.DAT"]:
            with self.subTest(pointer=pointer):
                self.p.write("QUOTE.FIL", pointer + b"\r\n")
                self.assertEqual(self.run_as_user("velmora", "/F"), (0, b"", b""))
                self.assertEqual(self.p.read("quote.out"), b"the default line\r\n")
                self.assertEqual(self.run_as_user("velmora-tool", "pick"),
                                 (0, b"the default line\n", b""))
                rc, out, err = self.run_as_user("velmora-tool", "list")
                self.assertEqual((rc, err), (0, b""))
                self.assertNotIn(b"Secret", out)


class ConvertExtract(ToolTest):
    def test_convert_writes_the_converters_bytes(self):
        self.p.write("T.DAT", b"T\r\nab\r\n\r\n")
        self.assertEqual(self.p.run("convert", "T.DAT"), (0, b"", b""))
        data = self.p.read("T.BIN")
        self.assertEqual(len(data), 45)
        self.assertEqual(data, binary([b"T", b"ab", b""]))
        self.assertEqual(self.p.run("convert", "T.DAT", "X.BIN")[0], 0)
        self.assertEqual(self.p.read("../elsewhere/X.BIN"), data)  # from the current directory

    def test_convert_refusals(self):
        self.p.write("T.DAT", b"T\r\nab\r\n")
        self.p.write("HUGE.DAT", crlf([b"Huge", b"x" * 40000]))
        self.assertFails(self.p.run("convert", "T.DAT", self.p.path("t.dat")), 1, "T.DAT: File already open")
        self.assertFails(self.p.run("convert", "HUGE.DAT"), 1, "HUGE.DAT: Overflow")
        self.assertFalse(os.path.exists(self.p.path("HUGE.BIN")))
        self.assertFails(self.p.run("convert", "NONE.DAT"), 1, "NONE.DAT: no such collection")

    def test_a_collection_without_lines_is_refused_and_a_title_alone_converted(self):
        # The windows' converter writes a file without lines as a header and a
        # count of 0, which list, check and pick all refuse; convert exited 0
        # after writing it. It now refuses, writes nothing and leaves an
        # earlier binary file whole.
        earlier = binary([b"Earlier", b"kept"])
        for name, data in (("EMPTY.DAT", b""), ("MARK.DAT", b"\x1aafter the mark\r\n"),
                           ("NULS.DAT", b"\0\0\0")):
            with self.subTest(name=name):
                self.p.write(name, data)
                self.assertFails(self.p.run("convert", name), 1,
                                 name + ": empty, no title and no quotation: nothing written")
                self.assertFalse(os.path.exists(self.p.path(name[:-3] + "BIN")))
                self.p.write(name[:-3] + "BIN", earlier)
                self.assertFails(self.p.run("convert", name), 1, "nothing written")
                self.assertEqual(self.p.read(name[:-3] + "BIN"), earlier)
                os.remove(self.p.path(name))
                os.remove(self.p.path(name[:-3] + "BIN"))
        # A title alone is converted as it stands: the binary file holds what
        # the text one does, list takes both, and check names one problem in
        # each, the same.
        self.p.write("TITLE.DAT", b"Title only\r\n")
        self.assertEqual(self.p.run("convert", "TITLE.DAT"), (0, b"", b""))
        self.assertEqual(self.p.read("TITLE.BIN"), binary([b"Title only"]))
        rc, out, err = self.p.run("list")
        self.assertEqual((rc, err), (0, b""))
        self.assertIn(b"TITLE.BIN binary user          0  Title only", out)
        self.assertEqual(self.p.run("check", "TITLE.DAT", "TITLE.BIN"),
                         (1, b"TITLE.DAT: a title and no quotation\n"
                             b"TITLE.BIN: a title and no quotation\n", b""))

    def test_a_failure_names_the_file_that_failed(self):
        self.p.write("T.DAT", b"T\r\nab\r\n")
        self.p.write("D.DAT", b"D\r\nab\r\n")
        os.makedirs(self.p.path("D.BIN"))  # the default target, and no file
        cases = [
            (("T.DAT", "/dev/full"), "/dev/full: Path/File access error"),
            (("T.DAT", "/nonexistent/T.BIN"), "/nonexistent/T.BIN: Path not found"),
            (("T.DAT", self.p.elsewhere), self.p.elsewhere + ": Path/File access error"),
            (("D.DAT",), "velmora-tool: D.BIN: Path/File access error"),
            (("NONE.DAT", "/dev/full"), "NONE.DAT: no such collection"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                self.assertFails(self.p.run("convert", *args), 1, message)

    def test_extract_then_convert_gives_the_same_bytes(self):
        rng = random.Random(20261223)
        alphabet = bytes(b for b in range(256) if b not in (0, 10, 13, 26))
        for round_ in range(20):
            lines = [bytes(rng.choice(alphabet) for _ in range(rng.randrange(0, 60)))
                     for _ in range(rng.randrange(2, 80))]
            # Line feeds inside a quotation are data and come back.
            lines = [l[:3] + b"\n" + l[3:] if len(l) > 3 and rng.random() < 0.3 else l
                     for l in lines]
            with self.subTest(round=round_):
                self.p.write("R.BIN", binary(lines))
                self.assertEqual(self.p.run("extract", "R.BIN"), (0, b"", b""))
                self.assertEqual(self.p.read("R.DAT"), crlf(lines))
                # A named target is a path from the current directory.
                self.assertEqual(self.p.run("convert", "R.DAT", self.p.path("R2.BIN"))[0], 0)
                self.assertEqual(self.p.read("R2.BIN"), self.p.read("R.BIN"))

    def test_extract_refuses_a_corrupt_index_and_writes_nothing(self):
        good = bytearray(binary([b"Title", b"one", b"two"]))
        def entry(data, number, position, length):
            data = bytearray(data)
            data[25 + 6 * (number - 1) - 1:25 + 6 * number - 1] = struct.pack("<ih", position,
                                                                               length)
            return bytes(data)
        cases = [
            ("before the data", entry(good, 2, 10, 3), "entry 2: position 10 lies before"),
            ("past the end", entry(good, 3, 50, 30), "entry 3: runs past the end"),
            ("negative length", entry(good, 2, 48, -1), "entry 2: negative length"),
            ("count too big", bytes(good[:22]) + struct.pack("<h", 900) + bytes(good[24:]),
             "count 900: the index does not fit"),
            ("count zero", bytes(good[:22]) + struct.pack("<h", 0), "count 0"),
            ("too short", b"Quote Binary", "too short"),
        ]
        for name, data, message in cases:
            with self.subTest(case=name):
                self.p.write("C.BIN", data)
                self.assertFails(self.p.run("extract", "C.BIN"), 1, "C.BIN: " + message)
                self.assertFalse(os.path.exists(self.p.path("C.DAT")))
                rc, out, _ = self.p.run("check", "C.BIN")
                self.assertEqual(rc, 1)
                self.assertIn(message.encode(), out)
                if name.startswith("count") or name == "too short":
                    # A pick by length trusts no index whose count does not fit.
                    self.assertFails(self.p.run("pick", "C.BIN", "--short"), 1, "C.BIN: " + message)


def sparse_collection(path, lines, line_length, gap):
    """A text collection that takes long to read but little room: every line
    is `line_length` letters and `gap` NUL bytes (which the reader drops) in
    a hole of the file."""
    with open(path, "wb") as f:
        f.write(b"Slow\r\n")
        for _ in range(lines):
            f.write(b"y" * line_length)
            f.seek(gap, os.SEEK_CUR)
            f.write(b"\r\n")


@unittest.skipUnless(tmux_available(), "tmux is not installed")
class ProgressBar(ToolTest):
    """convert's bar in a real terminal: fitted to a narrow one, and gone
    before anything else is written to the screen."""

    def setUp(self):
        super().setUp()
        # About a second of reading at memory speed: the bar shows after a
        # moment, and stays long enough to be redrawn many times.
        sparse_collection(self.p.path("SLOW.DAT"), 1000, 2000, 1_000_000)
        self.full = os.path.join(self.p.root, "full")
        os.makedirs(self.full)

    @staticmethod
    def shown(rows):
        """The rows that hold something, the shell's prompt left out."""
        return [row for row in rows if row.strip() not in ("", "$", "#")]

    def convert_in_tmux(self, cols, before=""):
        with TmuxSession(rows=20, cols=cols) as tmux:
            tmux.start_output_capture()
            script = "%s echo before; %s --dir %s convert SLOW.DAT %s; echo after $?" % (
                before, self.p.path("velmora-tool"), self.p.dir,
                os.path.join(self.full, "SLOW.BIN") if before else "")
            tmux.run_in_shell(["sh", "-c", script])
            tmux.wait_for_exit(timeout=120)
            tmux.wait_output_settled()
            return tmux.screen(), tmux.output().decode("utf-8", errors="replace")

    def assert_bar_was_drawn_within(self, output, cols):
        bars = [part.rstrip(" ") for part in output.split("\r") if part.startswith("[")]
        self.assertGreater(len(bars), 10, "the bar never showed: %r" % output[:400])
        for bar in bars:
            self.assertRegex(bar, r"^\[#* *\] +\d+%$")
            self.assertLess(len(bar), cols, bar)  # the last column stays free

    def test_the_bar_fits_the_terminal_and_leaves_no_line_behind(self):
        # Other widths are the unit tests' (tool_test.cpp).
        rows, output = self.convert_in_tmux(30)
        self.assert_bar_was_drawn_within(output, 30)
        self.assertEqual(self.shown(rows), ["before", "after 0"], rows)
        self.assertEqual(self.p.run("check", self.p.path("SLOW.BIN")), (0, b"", b""))

    def assert_message_on_a_line_of_its_own(self, rows, message):
        shown = self.shown(rows)
        self.assertEqual(shown[0], "before", rows)
        self.assertTrue(shown[1].startswith("velmora-tool: "), rows)
        # A 30-column pane wraps the message; joined again, it is all there.
        self.assertEqual("".join(shown[1:-1]), message, rows)
        self.assertEqual(shown[-1], "after 1", rows)

    def test_a_failure_is_written_on_a_line_of_its_own(self):
        target = os.path.join(self.full, "SLOW.BIN")
        # A limit on file size, its signal ignored as a shell's trap leaves it.
        rows, output = self.convert_in_tmux(30, before="trap '' XFSZ; ulimit -f 512;")
        self.assert_bar_was_drawn_within(output, 30)
        self.assert_message_on_a_line_of_its_own(rows, "velmora-tool: %s: File too large"
                                                 % target)

    @unittest.skipUnless(os.geteuid() == 0 and shutil.which("unshare"),
                         "a file system of its own needs root")
    def test_a_full_disk_is_written_on_a_line_of_its_own(self):
        target = os.path.join(self.full, "SLOW.BIN")
        # A small file system, mounted in a mount namespace of the command's
        # own, so that it goes away with it.
        mount = "mount -t tmpfs -o size=256k velmora-full %s &&" % self.full
        with TmuxSession(rows=20, cols=30) as tmux:
            tmux.start_output_capture()
            script = "echo before; %s %s --dir %s convert SLOW.DAT %s; echo after $?" % (
                mount, self.p.path("velmora-tool"), self.p.dir, target)
            tmux.run_in_shell(["unshare", "-m", "sh", "-c", script])
            tmux.wait_for_exit(timeout=120)
            tmux.wait_output_settled()
            rows, output = tmux.screen(), tmux.output().decode("utf-8", errors="replace")
        self.assert_bar_was_drawn_within(output, 30)
        self.assert_message_on_a_line_of_its_own(rows, "velmora-tool: %s: Disk full" % target)


class ClosedPipe(ToolTest):
    """A reader that goes away (velmora-tool find x | head -1) ends the
    subcommand quietly with exit code 1, as grep ends quietly."""

    def run_into_a_closed_pipe(self, *args):
        done = subprocess.Popen([self.p.path("velmora-tool")] + list(args), cwd=self.p.elsewhere,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)
        first = done.stdout.readline()
        # More than a pipe holds is still to come: the next write meets a
        # pipe without a reader.
        done.stdout.close()
        errors = done.stderr.read()
        done.stderr.close()
        return done.wait(timeout=60), first, errors

    def test_every_subcommand_that_writes_standard_output_stops_quietly(self):
        many = [b"quotation %d %s" % (i, b"x" * 80) for i in range(5000)]
        self.p.write("MANY.DAT", crlf([b"Many"] + many))
        for i in range(4):
            self.p.write("LONG%d.DAT" % i, crlf([b"t" * 30000, b"one"]))
        # check reports each problem of a file once: many files, long names.
        bad = ["B%s%03d.DAT" % ("x" * 200, i) for i in range(400)]
        for name in bad:
            self.p.write(name, b"Unix line ends\n")
        cases = [
            (("pick", "MANY.DAT", "--count", "3000"), b"quotation "),
            (("find", "quotation", "MANY.DAT"), b"(MANY.DAT, entry 2)\n"),
            (("list",), b"  B" + b"x" * 200),
            (("export", "MANY.DAT"), b"quotation 0 "),
            (("check",) + tuple(bad), bad[0].encode() + b": line 1: "),
        ]
        for args, first in cases:
            with self.subTest(args=args):
                rc, line, errors = self.run_into_a_closed_pipe(*args)
                self.assertTrue(line.startswith(first), line[:80])
                self.assertEqual((rc, errors), (1, b""))


class Check(ToolTest):
    def test_reports_every_problem_with_its_place(self):
        cases = [
            ("CLEAN.DAT", crlf([b"T", b"a", b"b"]), 0, []),
            ("UNIX.DAT", b"T\na\nb\n", 1, ["line 1: line feeds only", "a title and no quotation"]),
            ("TITLE.DAT", crlf([b"T"]), 1, ["a title and no quotation"]),
            ("EMPTY.DAT", b"", 1, ["empty: no title"]),
            ("NUL.DAT", b"T\r\na\r\nb\x00c\r\n", 1, ["line 3: NUL byte"]),
            ("EOF.DAT", b"T\r\na\r\n\x1a\r\nlost\r\n", 1, ["line 3: end-of-file mark"]),
            ("LONG.DAT", crlf([b"T", b"a", b"x" * 33000]), 1, ["line 3: 33000 bytes"]),
            ("CLEAN.BIN", binary([b"T", b"a", b"b"]), 0, []),
            ("TITLE.BIN", binary([b"T"]), 1, ["a title and no quotation"]),
        ]
        overlap = bytearray(binary([b"T", b"abc", b"de"]))
        overlap[25 + 12 - 1:25 + 12 + 3] = struct.pack("<i", 44)  # entry 3 inside entry 2
        cases.append(("OVERLAP.BIN", bytes(overlap), 1, ["entry 3: overlaps"]))
        gap = bytearray(binary([b"T", b"abc", b"de"]))
        gap[25 + 12 - 1:25 + 12 + 3] = struct.pack("<i", 48)
        cases.append(("GAP.BIN", bytes(gap) + b"zz", 1, ["entry 3: a gap of 1 bytes"]))
        for name, data, code, problems in cases:
            with self.subTest(file=name):
                self.p.write(name, data)
                rc, out, err = self.p.run("check", name)
                self.assertEqual(rc, code, (out, err))
                lines = out.decode().splitlines()
                self.assertEqual(len(lines), len(problems), lines)
                for line, problem in zip(lines, problems):
                    self.assertTrue(line.startswith(name + ": " + problem), line)
        self.assertFails(self.p.run("check", "CLEAN.DAT", "MISSING.BIN"), 1,
                         "MISSING.BIN: no such collection")


class ImportExport(ToolTest):
    COOKIES = (b"A first cookie.\n%\nA cookie\nof two lines.\n%\n"
               b"\tIndented, with a \"quote\".\n\t\t-- Anonymous\n%\n")

    def write_elsewhere(self, name, data):
        path = os.path.join(self.p.elsewhere, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def test_import_convert_extract_export_gives_the_cookies_back(self):
        self.write_elsewhere("sayings", self.COOKIES)
        self.assertEqual(self.p.run("import", "sayings"), (0, b"", b""))
        self.assertEqual(self.p.read("sayings.DAT"), crlf([b"sayings", b"A first cookie.",
                                                          b"A cookie\nof two lines.",
                                                          b"\tIndented, with a \"quote\".\n\t\t-- Anonymous"]))
        for step in (("convert", "sayings.DAT"), ("extract", "sayings.BIN", "back.DAT"),
                     ("export", "back.DAT", "-o", "back")):
            self.assertEqual(self.p.run(*step), (0, b"", b""), step)
        with open(os.path.join(self.p.elsewhere, "back"), "rb") as f:
            self.assertEqual(f.read(), self.COOKIES)
        rc, out, _ = self.p.run("export", "sayings.BIN")
        self.assertEqual((rc, out), (0, self.COOKIES))

    def test_import_forms(self):
        a = self.write_elsewhere("a.txt", b"line one\n\nline two\r\n")
        b = self.write_elsewhere("b", b"Uryyb.\n%\n")
        c = self.write_elsewhere("c", b"Uryyb.\n%\n")
        # strfile -x's index: the rot13 flag, and the offsets of the cookie and the end.
        self.write_elsewhere("c.dat", struct.pack(">IIIIIcxxxII", 2, 1, 6, 6, 4, b"%", 0, 9))
        cases = [
            (("--lines", a), "a.DAT", [b"a.txt", b"line one", b"line two"]),
            (("--rot13", b), "b.DAT", [b"b", b"Hello."]),
            ((c,), "c.DAT", [b"c", b"Hello."]),
            # A bare name with -o is a collection of the directory too.
            (("--lines", a, "-o", "M.DAT", "--title", "Merged"), "M.DAT",
             [b"Merged", b"line one", b"line two"]),
        ]
        for args, name, lines in cases:
            with self.subTest(args=args):
                self.assertEqual(self.p.run("import", *args), (0, b"", b""))
                self.assertEqual(self.p.read(name), crlf(lines))

    def test_import_writes_into_the_directory_with_or_without_o_and_a_path_where_it_says(self):
        # One rule: a collection import makes goes into the collection
        # directory, under the name it makes or the bare name -o gives; a
        # target with a "/" in it is a path from the current directory.
        cookies = self.write_elsewhere("sayings", b"Said once.\n%\n")
        other = os.path.join(self.p.root, "other")
        os.makedirs(other)
        cases = [
            (("import", cookies), self.p.path("sayings.DAT")),
            (("import", "-o", "ALL.DAT", cookies), self.p.path("ALL.DAT")),
            (("--dir", other, "import", "-o", "ALL.DAT", cookies), os.path.join(other, "ALL.DAT")),
            (("import", "-o", "./HERE.DAT", cookies), os.path.join(self.p.elsewhere, "HERE.DAT")),
            (("import", "-o", "../other/THERE.DAT", cookies), os.path.join(other, "THERE.DAT")),
        ]
        for args, written in cases:
            with self.subTest(args=args):
                self.assertEqual(self.p.run(*args), (0, b"", b""))
                with open(written, "rb") as f:
                    self.assertEqual(f.read().split(b"\r\n")[1], b"Said once.")
        self.assertEqual(sorted(os.listdir(self.p.elsewhere)), ["HERE.DAT", "sayings"])
        # What import -o made is a collection to use and pick by its name.
        self.assertEqual(self.p.run("use", "ALL.DAT"), (0, b"", b""))
        self.assertEqual(self.p.run("pick"), (0, b"Said once.\n", b""))
        # In the directory the name keeps the spelling already there, so that
        # it never holds two spellings of one collection.
        self.p.write("mixed.dat", crlf([b"Old", b"old"]))
        self.assertEqual(self.p.run("import", "-o", "MIXED.DAT", cookies), (0, b"", b""))
        self.assertNotIn("MIXED.DAT", os.listdir(self.p.dir))
        self.assertEqual(self.p.read("mixed.dat"), crlf([b"MIXED", b"Said once."]))

    def test_a_missing_file_is_named_with_the_reason(self):
        self.assertFails(self.p.run("import", "/nonexistent/cookies"), 1,
                         "velmora-tool: /nonexistent/cookies: No such file or directory")

    def test_a_quotation_that_cannot_be_stored_is_named_and_left_out(self):
        path = self.write_elsewhere("odd", b"fine\n%\nbad \r here\n%\n" + b"y" * 40000 +
                                    b"\n%\nalso fine\n%\n")
        rc, out, err = self.p.run("import", path)
        self.assertEqual(rc, 1)
        lines = err.decode().splitlines()
        self.assertEqual(len(lines), 2, lines)
        self.assertIn("quotation 2 holds a carriage return", lines[0])
        self.assertIn("quotation 3 is 40000 bytes long", lines[1])
        self.assertEqual(self.p.read("odd.DAT"), crlf([b"odd", b"fine", b"also fine"]))


class ExportForms(ToolTest):
    """export writes one form wherever it writes: standard output and -o FILE
    get the same bytes, as pick shows them, or with --raw as stored."""

    STORED = [b"plain, with a\ttab", "caf\u00e9 in UTF-8".encode(), b"caf\x82 in code page 437",
              b"a line\nbreak", b"red \x1b[31mtext\x1b[0m and a bell \x07"]
    SHOWN = [b"plain, with a\ttab", "caf\u00e9 in UTF-8".encode(), "caf\u00e9 in code page 437".encode(),
             b"a line\nbreak"]

    def setUp(self):
        super().setUp()
        self.p.write("MIXED.DAT", crlf([b"Mixed"] + self.STORED))
        self.assertEqual(self.p.run("convert", "MIXED.DAT")[0], 0)

    def exported(self, *args):
        """What export gives on standard output and in a file, for `args`."""
        rc, out, err = self.p.run(*args, "export", "MIXED.BIN")
        self.assertEqual((rc, err), (0, b""))
        target = os.path.join(self.p.elsewhere, "cookies")
        self.assertEqual(self.p.run(*args, "export", "MIXED.BIN", "-o", target), (0, b"", b""))
        with open(target, "rb") as f:
            written = f.read()
        os.remove(target)
        return out, written

    def test_standard_output_and_a_file_get_the_same_bytes(self):
        out, written = self.exported()
        self.assertEqual(out, written)
        cookies = out.split(b"\n%\n")
        self.assertEqual(cookies[-1], b"")
        self.assertEqual(cookies[:4], self.SHOWN)
        # The escape sequence and the bell are gone, not shown as text.
        assert_terminal_safe(self, out)
        self.assertIn(b"red ", cookies[4])

    def test_raw_gives_the_bytes_as_stored_both_ways_and_import_takes_them_back(self):
        for args in ((("--raw",), ()), ((), ("--raw",))):
            before, after = args
            with self.subTest(raw="before" if before else "after"):
                rc, out, err = self.p.run(*before, "export", "MIXED.BIN", *after)
                self.assertEqual((rc, err), (0, b""))
                self.assertEqual(out, b"".join(q + b"\n%\n" for q in self.STORED))
        out, written = self.exported("--raw")
        self.assertEqual(out, written)
        with open(os.path.join(self.p.elsewhere, "back"), "wb") as f:
            f.write(written)
        self.assertEqual(self.p.run("import", "--title", "Mixed", os.path.join(self.p.elsewhere,
                                                                           "back")), (0, b"", b""))
        self.assertEqual(self.p.read("back.DAT"), self.p.read("MIXED.DAT"))


def strfile_index(count, flags=0):
    """fortune's index of a cookie file as strfile writes it: a big-endian
    header (version 2), then the offsets."""
    return struct.pack(">IIIIIcxxx", 2, count, 40, 4, flags, b"%") + b"\0" * 4 * (count + 1)


class Targets(ToolTest):
    """Where export, extract, convert and import write, and what they never
    write over."""

    def setUp(self):
        super().setUp()
        self.p.write("POETS.DAT", crlf([b"Poets", b"one", b"two"]))
        self.p.write("P.BIN", binary([b"P", b"uno", b"dos"]))

    def contents(self):
        found = {}
        for top, _, names in os.walk(self.p.root):
            for name in names:
                if name not in ("velmora", "velmora-tool"):
                    with open(os.path.join(top, name), "rb") as f:
                        found[os.path.relpath(os.path.join(top, name), self.p.root)] = f.read()
        return found

    def test_a_target_that_names_its_source_is_refused_and_nothing_changes(self):
        os.link(self.p.path("POETS.DAT"), self.p.path("LINKED.DAT"))
        os.symlink("P.BIN", self.p.path("POINTER.BIN"))
        cases = [
            # A name that differs from the source's only in case is the source's.
            (("export", "POETS.DAT", "-o", "poets.dat"), "POETS.DAT: File already open"),
            (("export", "POETS.DAT", "-o", "./Poets.Dat"), "POETS.DAT: File already open"),
            (("extract", "P.BIN", "p.bin"), "P.BIN: File already open"),
            (("convert", "POETS.DAT", "../program/poets.dat"), "POETS.DAT: File already open"),
            # Another name of the same file.
            (("export", "POETS.DAT", "-o", "LINKED.DAT"), "POETS.DAT: File already open"),
            (("extract", "P.BIN", "POINTER.BIN"), "P.BIN: File already open"),
            (("import", "--lines", "POETS.DAT", "-o", "poets.DAT"),
             "POETS.DAT: File already open"),
        ]
        before = self.contents()
        for args, message in cases:
            with self.subTest(args=args):
                self.assertFails(self.p.run(*args, cwd=self.p.dir), 1, message)
                self.assertEqual(self.contents(), before)

    def test_a_named_target_is_written_under_the_name_given(self):
        docs = os.path.join(self.p.elsewhere, "docs")
        os.makedirs(docs)
        for name in ("REPORT", "Quotes.dat", "Poets.bin"):
            with open(os.path.join(docs, name), "wb") as f:
                f.write(b"someone else's\n")
        cases = [
            (("export", "POETS.DAT", "-o", "docs/report"), "report", b"one\n%\ntwo\n%\n"),
            (("extract", "P.BIN", "docs/quotes.DAT"), "quotes.DAT", crlf([b"P", b"uno", b"dos"])),
            (("convert", "POETS.DAT", "docs/POETS.BIN"), "POETS.BIN",
             binary([b"Poets", b"one", b"two"])),
        ]
        for args, name, data in cases:
            with self.subTest(args=args):
                self.assertEqual(self.p.run(*args), (0, b"", b""))
                with open(os.path.join(docs, name), "rb") as f:
                    self.assertEqual(f.read(), data)
        for name in ("REPORT", "Quotes.dat", "Poets.bin"):
            with open(os.path.join(docs, name), "rb") as f:
                self.assertEqual(f.read(), b"someone else's\n", name)

    def test_a_name_the_tool_makes_keeps_the_directorys_spelling(self):
        # The directory never gets two spellings of one collection.
        self.p.write("p.dat", crlf([b"Old", b"old"]))
        self.p.write("sayings.dat", crlf([b"Old", b"old"]))
        with open(os.path.join(self.p.elsewhere, "SAYINGS"), "wb") as f:
            f.write(b"Said.\n%\n")
        self.assertEqual(self.p.run("extract", "P.BIN"), (0, b"", b""))
        self.assertEqual(self.p.run("import", "SAYINGS"), (0, b"", b""))
        names = sorted(os.listdir(self.p.dir))
        self.assertEqual(names, ["P.BIN", "POETS.DAT", "p.dat", "sayings.dat", "velmora",
                                 "velmora-tool"])
        self.assertEqual(self.p.read("p.dat"), crlf([b"P", b"uno", b"dos"]))
        self.assertEqual(self.p.read("sayings.dat"), crlf([b"SAYINGS", b"Said."]))

    def test_text_is_never_written_over_binary_data(self):
        index = strfile_index(2)
        self.p.write("mine", b"one\n%\ntwo\n%\n")
        self.p.write("mine.dat", index)
        self.p.write("Q.BIN", binary([b"Q", b"a"]))
        cases = [
            # fortune's own index beside its cookie file, of the name import makes.
            (("import", "mine"), "mine.dat: holds binary data"),
            (("import", "mine", "-o", "Q.BIN"), "Q.BIN: holds binary data"),
            (("extract", "P.BIN", "Q.BIN"), "Q.BIN: holds binary data"),
            (("export", "POETS.DAT", "-o", "mine.dat"), "mine.dat: holds binary data"),
        ]
        before = self.contents()
        for args, message in cases:
            with self.subTest(args=args):
                self.assertFails(self.p.run(*args, cwd=self.p.dir), 1, message)
                self.assertEqual(self.contents(), before)
        # An empty file, what a crash may leave, holds nothing to lose.
        self.p.write("mine.DAT", b"")
        os.remove(self.p.path("mine.dat"))
        self.assertEqual(self.p.run("import", "mine", cwd=self.p.dir), (0, b"", b""))
        self.assertEqual(self.p.read("mine.DAT"), crlf([b"mine", b"one", b"two"]))

    def test_a_target_in_a_directory_the_user_cannot_write_is_never_rewritten_in_place(self):
        # The target may be written, its directory not: the writer could only
        # rewrite it where it stands, and a job that fails half-way would leave
        # it mixed. Root writes every directory, so the runs go as nobody.
        as_root = os.geteuid() == 0
        user = pwd.getpwnam("nobody") if as_root else None
        for top in (self.p.root, self.p.dir, self.p.elsewhere):
            os.chmod(top, 0o755)
        locked = os.path.join(self.p.root, "locked")
        os.makedirs(locked)
        old = crlf([b"Old", b"kept whole"])
        many = b"".join(b"cookie %d\n%%\n" % i for i in range(40000))
        with open(os.path.join(self.p.elsewhere, "many"), "wb") as f:
            f.write(many)
        # More than the writer buffers comes before the bad entry.
        fine = [b"fine line %d " % i + b"." * 60 for i in range(2000)]
        self.p.write("CR.BIN", binary([b"CR"] + fine + [b"bad\rline", b"fine too"]))
        cases = [
            # 40,000 cookies: more than a binary file holds, known only at the end.
            (("import", "many", "-o", "../locked/T.DAT"), "T.DAT"),
            # An entry that a text line cannot hold, found half-way.
            (("extract", "CR.BIN", "../locked/T.DAT"), "T.DAT"),
            (("export", "POETS.DAT", "-o", "../locked/T.DAT"), "T.DAT"),
            (("convert", "POETS.DAT", "../locked/T.BIN"), "T.BIN"),
        ]
        for args, name in cases:
            with self.subTest(args=args):
                target = os.path.join(locked, name)
                os.chmod(locked, 0o755)
                for earlier in os.listdir(locked):
                    os.remove(os.path.join(locked, earlier))
                with open(target, "wb") as f:
                    f.write(old)
                if as_root:
                    os.chown(target, user.pw_uid, user.pw_gid)
                os.chmod(locked, 0o555)
                command = [self.p.path("velmora-tool")] + list(args)
                if as_root:
                    command = ["setpriv", "--reuid=%d" % user.pw_uid,
                               "--regid=%d" % user.pw_gid, "--clear-groups"] + command
                done = subprocess.run(command, cwd=self.p.elsewhere, stdin=subprocess.DEVNULL,
                                      capture_output=True, timeout=120)
                os.chmod(locked, 0o755)
                self.assertEqual(done.returncode, 1, done.stderr)
                self.assertNotIn(b"nothing written", done.stderr)
                with open(target, "rb") as f:
                    self.assertEqual(f.read(), old)
                self.assertEqual(sorted(os.listdir(locked)), [name])


class ImportSources(ToolTest):
    def write_elsewhere(self, name, data):
        path = os.path.join(self.p.elsewhere, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def test_a_source_that_cannot_be_read_whole_writes_nothing(self):
        # A directory of cookie files is no cookie file; /proc/self/mem fails
        # its first read with EIO, which is no end of file.
        fortunes = os.path.join(self.p.elsewhere, "fortunes")
        os.makedirs(fortunes)
        with open(os.path.join(fortunes, "wisdom"), "wb") as f:
            f.write(b"Wise.\n%\n")
        good = self.write_elsewhere("good", b"Good.\n%\n")
        old = crlf([b"Mine", b"my own"])
        cases = [
            (("import", "fortunes"), "fortunes: Is a directory"),
            (("import", "good", "fortunes"), "fortunes: Is a directory"),
            (("import", "fortunes", "-o", self.p.path("fortunes.DAT")), "Is a directory"),
            (("import", "/proc/self/mem"), "/proc/self/mem: Input/output error"),
            (("import", good, "/proc/self/mem", "-o", self.p.path("mem.DAT")),
             "/proc/self/mem: Input/output error"),
            (("import", "good", "missing"), "missing: No such file or directory"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                self.p.write("fortunes.DAT", old)
                self.p.write("mem.DAT", old)
                self.assertFails(self.p.run(*args), 1, message)
                self.assertEqual(self.p.read("fortunes.DAT"), old)
                self.assertEqual(self.p.read("mem.DAT"), old)
                self.assertFalse(os.path.exists(self.p.path("good.DAT")))

    def test_a_long_quotation_is_measured_not_kept(self):
        # 256 MB of NUL bytes without a line feed, as a sparse file: one
        # cookie, named with its length and left out, in little memory.
        path = os.path.join(self.p.elsewhere, "sparse")
        hole = 256 * 1024 * 1024
        with open(path, "wb") as f:
            f.write(b"first\n%\n")
            f.seek(8 + hole)
            f.write(b"\n%\nlast\n%\n")
        for args, name, lines in ((("import", path), "sparse.DAT", [b"sparse", b"first", b"last"]),
                                  (("import", "--lines", path), "sparse.DAT",
                                   [b"sparse", b"first", b"%", b"%", b"last", b"%"])):
            with self.subTest(args=args):
                rc, err, peak = self.run_measured(*args)
                self.assertEqual(rc, 1, err)
                self.assertIn(b"is %d bytes long, more than a binary file holds; left out" % hole,
                              err)
                self.assertEqual(self.p.read(name), crlf(lines))
                # The old reader held the line and the cookie: over 512 MB.
                # AddressSanitizer's shadow and quarantine add their own, still
                # far below the 256 MB line.
                self.assertLess(peak, (160 if sanitized() else 64) * 1024 * 1024)

    def run_measured(self, *args):
        """Exit code, standard error and peak memory in bytes of one run."""
        with tempfile.TemporaryFile() as err:
            child = subprocess.Popen([self.p.path("velmora-tool")] + list(args),
                                     cwd=self.p.elsewhere, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=err)
            _, status, usage = os.wait4(child.pid, 0)
            child.returncode = os.waitstatus_to_exitcode(status)
            err.seek(0)
            return child.returncode, err.read(), usage.ru_maxrss * 1024

    def test_a_title_is_checked_as_a_line(self):
        cookies = self.write_elsewhere("c", b"One.\n%\n")
        cases = [
            (b"two\r\nlines", "holds a carriage return"),
            (b"hidden\x1a", "holds an end-of-file mark"),
            (b"ends\n", "ends with a line feed"),
            (b"t" * 40000, "is 40000 bytes long"),
        ]
        for title, message in cases:
            with self.subTest(title=title[:20]):
                out, err = self.assertFails(self.p.run("import", cookies, "--title", title), 2,
                                            "--title " + message)
                self.assertIn(b"Usage:", err)
                self.assertFalse(os.path.exists(self.p.path("c.DAT")))
        # A title taken from the file's name is checked as well.
        odd = self.write_elsewhere("odd\x1aname", b"One.\n%\n")
        self.assertFails(self.p.run("import", odd), 1, "the title holds an end-of-file mark")
        self.assertEqual(sorted(os.listdir(self.p.dir)), ["velmora", "velmora-tool"])
        # One line feed inside a title is data, as in a quotation.
        self.assertEqual(self.p.run("import", cookies, "--title", "two\nparts"), (0, b"", b""))
        self.assertEqual(self.p.read("c.DAT"), crlf([b"two\nparts", b"One."]))


class Init(ToolTest):
    def test_init_copies_the_shipped_collections_and_never_overwrites(self):
        for sample in glob.glob(os.path.join(SAMPLES, "*.DAT")):
            shutil.copy(sample, self.p.dir)
        target = os.path.join(self.p.root, "user", "velmora")
        os.makedirs(target)
        with open(os.path.join(target, "default.dat"), "wb") as f:
            f.write(b"Mine\r\nmy own\r\n")
        # VELMORA_HOME does not change where the shipped files come from.
        rc, out, err = self.p.run("init", target, env={"VELMORA_HOME": self.p.elsewhere})
        self.assertEqual((rc, err), (0, b""))
        self.assertIn(("export VELMORA_HOME='%s'" % target).encode(), out)
        names = sorted(os.listdir(target))
        self.assertEqual(names, sorted(["default.dat", "POETS.DAT", "PROVERBS.DAT", "QUOTE.FIL"]))
        with open(os.path.join(target, "default.dat"), "rb") as f:
            self.assertEqual(f.read(), b"Mine\r\nmy own\r\n")
        with open(os.path.join(target, "QUOTE.FIL"), "rb") as f:
            self.assertEqual(f.read(), b"DEFAULT.DAT\r\n")
        self.assertEqual(self.p.run("pick", env={"VELMORA_HOME": target}), (0, b"my own\n", b""))

    def test_default_directory(self):
        data = os.path.join(self.p.root, "data")
        rc, out, _ = self.p.run("init", env={"XDG_DATA_HOME": data})
        self.assertEqual(rc, 0)
        self.assertTrue(os.path.exists(os.path.join(data, "velmora", "QUOTE.FIL")))
        home = os.path.join(self.p.root, "home")
        rc, out, _ = self.p.run("init", env={"XDG_DATA_HOME": "", "HOME": home})
        self.assertEqual(rc, 0)
        self.assertTrue(os.path.exists(os.path.join(home, ".local/share/velmora/QUOTE.FIL")))


    def shipped(self):
        for sample in glob.glob(os.path.join(SAMPLES, "*.DAT")):
            shutil.copy(sample, self.p.dir)
        return sorted(os.path.basename(name) for name in glob.glob(os.path.join(SAMPLES, "*.DAT")))

    def test_a_relative_directory_is_made_and_printed_from_the_root(self):
        made = self.shipped() + ["QUOTE.FIL"]
        # After "--", a name that starts with "-" is a directory, not options.
        for args, name in ((["quotes"], "quotes"), (["--", "-rf"], "-rf"),
                           (["sub/dir/"], "sub/dir")):
            with self.subTest(args=args):
                rc, out, err = self.p.run("init", *args)
                self.assertEqual((rc, err), (0, b""))
                path = os.path.join(os.path.realpath(self.p.elsewhere), name)
                self.assertTrue(out.endswith(("\nexport VELMORA_HOME='%s'\n" % path).encode()), out)
                self.assertEqual(sorted(os.listdir(path)), made)

    def test_an_empty_directory_is_filled_and_what_a_killed_init_left_is_removed(self):
        made = self.shipped() + ["QUOTE.FIL"]
        parent = os.path.join(self.p.root, "share")
        target = os.path.join(parent, "velmora")
        os.makedirs(target)
        os.chmod(target, 0o750)
        # An init killed half-way leaves its unfinished directory beside the target.
        leftover = os.path.join(parent, ".velmora-init-Ab12Cd")
        os.makedirs(leftover)
        with open(os.path.join(leftover, "DEFAULT.DAT"), "wb") as f:
            f.write(b"half")
        # What only looks like one is not touched: a link to someone's files.
        kept = os.path.join(self.p.root, "kept")
        os.makedirs(kept)
        with open(os.path.join(kept, "MINE.DAT"), "wb") as f:
            f.write(b"Mine\r\nmine\r\n")
        os.symlink(kept, os.path.join(parent, ".velmora-init-link"))
        rc, out, err = self.p.run("init", target)
        self.assertEqual((rc, err), (0, b""))
        self.assertEqual(sorted(os.listdir(target)), made)
        self.assertEqual(os.stat(target).st_mode & 0o777, 0o750)
        self.assertEqual(sorted(os.listdir(parent)), [".velmora-init-link", "velmora"])
        self.assertEqual(os.listdir(kept), ["MINE.DAT"])

    def test_an_empty_directory_in_a_directory_the_user_cannot_write_is_filled_where_it_stands(self):
        made = self.shipped() + ["QUOTE.FIL"]
        parent = os.path.join(self.p.root, "shut")
        target = os.path.join(parent, "velmora")
        os.makedirs(target)
        command = [os.path.join(self.p.dir, "velmora-tool"), "init", target]
        if os.geteuid() == 0:
            # Root writes anywhere: the user is nobody, who owns only the target.
            import pwd
            nobody = pwd.getpwnam("nobody")
            os.chmod(self.p.root, 0o755)
            os.chown(target, nobody.pw_uid, nobody.pw_gid)
            command = ["setpriv", "--reuid=%d" % nobody.pw_uid, "--regid=%d" % nobody.pw_gid,
                       "--clear-groups", "--"] + command
        os.chmod(parent, 0o555)
        self.addCleanup(os.chmod, parent, 0o755)
        done = subprocess.run(command, cwd=self.p.elsewhere, stdin=subprocess.DEVNULL,
                              capture_output=True)
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        self.assertEqual(sorted(os.listdir(target)), made)
        self.assertEqual(os.listdir(parent), ["velmora"])

    def test_a_link_to_an_empty_directory_is_filled_through_and_stays_a_link(self):
        made = self.shipped() + ["QUOTE.FIL"]
        real = os.path.join(self.p.root, "real")
        os.makedirs(real)
        link = os.path.join(self.p.root, "link")
        os.symlink(real, link)
        self.assertEqual(self.p.run("init", link)[0], 0)
        self.assertTrue(os.path.islink(link))
        self.assertEqual(sorted(os.listdir(real)), made)

    def test_what_is_no_directory_is_named_and_left_alone(self):
        self.shipped()
        target = os.path.join(self.p.root, "file")
        with open(target, "wb") as f:
            f.write(b"a file")
        out, _ = self.assertFails(self.p.run("init", target), 1, "%s: Not a directory" % target)
        self.assertEqual(out, b"")
        with open(target, "rb") as f:
            self.assertEqual(f.read(), b"a file")

    def test_without_a_home_of_its_own_the_default_directory_is_not_made(self):
        self.shipped()
        if not os.path.exists("/nonexistent"):
            # Should the tool make it after all (run as root, it could), the
            # machine gets it back as it was.
            self.addCleanup(shutil.rmtree, "/nonexistent", True)
        for home in ("/nonexistent", "/nonexistent/", "relative", "-rf", ""):
            with self.subTest(HOME=home):
                out, _ = self.assertFails(self.p.run("init", env={"XDG_DATA_HOME": "", "HOME": home}),
                                          1, "neither XDG_DATA_HOME nor HOME names a directory")
                self.assertEqual(out, b"")
        self.assertEqual(os.listdir(self.p.elsewhere), [])
        self.assertFalse(os.path.exists("/nonexistent/.local"))


class ReadOnly(ToolTest):
    """VELMORA_READ_ONLY, which the launchers set for a user without a home:
    the collections are read where they lie, and nothing is written beside
    them, even where the user could."""

    def setUp(self):
        super().setUp()
        self.p.write("QUOTE.FIL", b"ONE.DAT\r\n")
        self.p.write("ONE.DAT", crlf([b"One", b"the only quotation"]))
        self.p.write("TWO.DAT", crlf([b"Two", b"another"]))
        self.env = {"VELMORA_READ_ONLY": "1"}

    def test_reading_works_and_writing_beside_the_collections_is_refused(self):
        names = sorted(os.listdir(self.p.dir))
        self.assertEqual(self.p.run("pick", env=self.env), (0, b"the only quotation\n", b""))
        for args, name in ((["use", "TWO.DAT"], "QUOTE.FIL"), (["convert", "ONE.DAT"], "ONE.BIN"),
                           (["export", "ONE.DAT", "-o", self.p.path("one")], "one")):
            with self.subTest(args=args):
                self.assertFails(self.p.run(*args, env=self.env), 1,
                                 "%s: Path/File access error" % name)
        rc, out, err = self.p.run("/F", env=self.env, tool="velmora")
        self.assertEqual(rc, 255)
        self.assertRegex(err, rb"^\r\nPath/File access error in module STARTUP  at address "
                              rb"0001:[0-9A-F]{4}\r\n$")
        self.assertEqual(sorted(os.listdir(self.p.dir)), names)
        self.assertEqual(self.p.read("QUOTE.FIL"), b"ONE.DAT\r\n")

    def test_files_elsewhere_are_written_as_ever(self):
        target = os.path.join(self.p.elsewhere, "one")
        rc, _, err = self.p.run("export", "ONE.DAT", "-o", target, env=self.env)
        self.assertEqual((rc, err), (0, b""))
        with open(target, "rb") as f:
            self.assertEqual(f.read(), b"the only quotation\n%\n")
        # Empty, it asks for nothing.
        self.assertEqual(self.p.run("use", "TWO.DAT", env={"VELMORA_READ_ONLY": ""}),
                         (0, b"", b""))
        self.assertEqual(self.p.read("QUOTE.FIL"), b"TWO.DAT\r\n")


def strfile(path, *options):
    """fortune's own index of a cookie file, written beside it by strfile."""
    subprocess.run(["strfile", "-s"] + list(options) + [path], check=True,
                   stdout=subprocess.DEVNULL)


def rot13(data):
    return data.translate(bytes.maketrans(
        b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz",
        b"NOPQRSTUVWXYZABCDEFGHIJKLMnopqrstuvwxyzabcdefghijklm"))


def picks(out):
    """The quotations of pick --count, between the lines holding %."""
    return out[:-1].split(b"\n%\n") if out else []


class CookieFiles(ToolTest):
    """fortune's cookie files read where they lie, with strfile's index
    beside them or without, alone or as a directory."""

    WISDOM = [b"Look before you leap.", b"Two lines,\n  the second indented.", b"",
              b"\tA tab, and a blank line after:\n"]

    def setUp(self):
        super().setUp()
        self.fortunes = os.path.join(self.p.elsewhere, "fortunes")
        os.makedirs(self.fortunes)
        self.wisdom = self.cookie_file("wisdom", self.WISDOM)
        strfile(self.wisdom)
        os.symlink("wisdom", os.path.join(self.fortunes, "wisdom.u8"))
        self.cookie_file("plain", [b"No index beside me.", b"Nor here."])
        rotated = self.cookie_file("rotated", [rot13(b"Hidden in rot13."), rot13(b"Me too.")])
        strfile(rotated, "-x")
        self.write("notes.txt", b"a line of notes\nanother\n")
        self.write("ALSO.DAT", crlf([b"Also", b"a text collection beside them"]))

    def write(self, name, data):
        path = os.path.join(self.fortunes, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def cookie_file(self, name, cookies):
        return self.write(name, b"".join(c + b"\n%\n" for c in cookies))

    def every_pick(self, *args, n):
        """n picks in one run, each quotation of the collections once."""
        rc, out, err = self.p.run("--raw", "pick", "--count", str(n), *args)
        self.assertEqual((rc, err), (0, b""))
        return sorted(picks(out))

    def test_a_cookie_file_is_read_in_place_with_or_without_its_index(self):
        cases = [
            ((self.wisdom,), self.WISDOM),
            ((os.path.join(self.fortunes, "plain"),), [b"No index beside me.", b"Nor here."]),
            # The index's flag says rot13: the cookies come decoded.
            ((os.path.join(self.fortunes, "rotated"),), [b"Hidden in rot13.", b"Me too."]),
            # strfile's index named directly stands for its cookie file.
            ((self.wisdom + ".dat",), self.WISDOM),
        ]
        for args, cookies in cases:
            with self.subTest(args=args):
                self.assertEqual(self.every_pick(*args, n=len(cookies)), sorted(cookies))
        rc, out, err = self.p.run("pick", self.wisdom)
        self.assertEqual((rc, err), (0, b""))
        self.assertIn(out[:-1], self.WISDOM)

    def test_an_index_without_its_cookie_file_is_refused_in_one_line(self):
        orphan = self.write("orphan.dat", self.p_read(self.wisdom + ".dat"))
        for command in ("pick", "find x", "check", "export", "list"):
            words = command.split()
            with self.subTest(command=command):
                rc, out, err = self.p.run(*words, orphan)
                self.assertEqual((rc, out), (1, b""))
                self.assertEqual(err, b"velmora-tool: %s: strfile's index, not a collection, and "
                                      b"its cookie file is missing\n" % orphan.encode())

    def p_read(self, path):
        with open(path, "rb") as f:
            return f.read()

    def test_a_directory_means_every_collection_and_cookie_file_in_it(self):
        rc, out, err = self.p.run("list", self.fortunes)
        self.assertEqual((rc, err), (0, b""))
        rows = [line.split()[:3] for line in out.decode().splitlines()]
        # No index, no second name of a file, no text that is not a
        # collection, and, as fortune takes a directory, no cookie file
        # without its index.
        self.assertEqual(rows, [["ALSO.DAT", "text", "path"], ["rotated", "cookie", "path"],
                                ["wisdom", "cookie", "path"]])
        every = sorted(self.WISDOM + [b"Hidden in rot13.", b"Me too.",
                                      b"a text collection beside them"])
        self.assertEqual(self.every_pick(self.fortunes, n=len(every)), every)
        rc, out, err = self.p.run("find", "-i", "hidden|also", self.fortunes)
        self.assertEqual((rc, err), (0, b""))
        self.assertEqual(out, b"(rotated, entry 2)\nHidden in rot13.\n%\n")
        self.assertEqual(self.p.run("check", self.fortunes), (0, b"", b""))
        empty = os.path.join(self.p.elsewhere, "empty")
        os.makedirs(empty)
        self.assertFails(self.p.run("pick", empty), 1, "%s: no collection in this directory" % empty)
        self.assertFails(self.p.run("export", self.fortunes), 1,
                         "%s: a directory: name one of its collections" % self.fortunes)

    def test_which_names_are_cookie_files_is_told_by_their_contents(self):
        cases = [
            ("notes.txt", 1, b"not a collection"),
            ("crlf", 1, b"not a collection"),  # "%\r\n" divides nothing for strfile either
            ("no-percent", 1, b"not a collection"),
            ("one", 0, b""),
        ]
        self.write("crlf", b"one\r\n%\r\ntwo\r\n")
        self.write("no-percent", b"one cookie and no line of %\n")
        self.write("one", b"%\na single cookie\n")
        for name, code, message in cases:
            with self.subTest(name=name):
                rc, out, err = self.p.run("pick", os.path.join(self.fortunes, name))
                self.assertEqual(rc, code, err)
                self.assertIn(message, err)

    def test_check_reports_an_index_the_file_has_outgrown_and_pick_reads_on(self):
        with open(self.wisdom, "ab") as f:
            f.write(b"A new cookie.\n%\n")
        rc, out, err = self.p.run("check", self.wisdom)
        self.assertEqual((rc, err), (1, b""))
        self.assertIn(b"wisdom.dat counts 4 cookies, the file holds 5 (run strfile again)", out)
        self.assertEqual(self.every_pick(self.wisdom, n=5), sorted(self.WISDOM + [b"A new cookie."]))

    def test_import_refuses_an_index_and_reads_its_cookie_file(self):
        self.assertFails(self.p.run("import", self.wisdom + ".dat"), 1,
                         "wisdom.dat: strfile's index, not a cookie file")
        self.assertFalse(os.path.exists(self.p.path("wisdom.DAT")))
        self.assertEqual(self.p.run("import", self.wisdom), (0, b"", b""))
        # Import stores no blank line at a cookie's end, and no cookie that
        # is blank.
        self.assertEqual(self.every_pick("wisdom.DAT", n=3),
                         sorted([b"Look before you leap.", b"Two lines,\n  the second indented.",
                                 b"\tA tab, and a blank line after:"]))

    def test_find_and_export_read_cookie_files(self):
        rc, out, err = self.p.run("find", "second", self.wisdom)
        self.assertEqual((rc, err, out),
                         (0, b"", b"(%s, entry 3)\nTwo lines,\n  the second indented.\n%%\n"
                          % self.wisdom.encode()))
        target = os.path.join(self.p.elsewhere, "copy")
        self.assertEqual(self.p.run("export", self.wisdom, "-o", target), (0, b"", b""))
        self.assertEqual(self.p_read(target), self.p_read(self.wisdom))


class SearchPath(ToolTest):
    """The user's directory, then the shipped collections beside the
    program, read where they lie; --dir names one directory alone."""

    def setUp(self):
        super().setUp()
        self.home = os.path.join(self.p.root, "home")
        os.makedirs(self.home)
        self.p.write("SHIPPED.DAT", crlf([b"Shipped", b"from the package"]))
        self.p.write("COMMON.DAT", crlf([b"Common", b"the package's common"]))
        self.p.write("DEFAULT.DAT", crlf([b"Default", b"the package's default"]))
        for name, lines in (("COMMON.DAT", [b"Mine", b"my common"]),
                            ("DEFAULT.DAT", [b"My default", b"my default"])):
            with open(os.path.join(self.home, name), "wb") as f:
                f.write(crlf(lines))
        with open(os.path.join(self.home, "QUOTE.FIL"), "wb") as f:
            f.write(b"DEFAULT.DAT\r\n")
        self.env = {"VELMORA_HOME": self.home}

    def test_list_shows_where_each_comes_from(self):
        rc, out, err = self.p.run("list", env=self.env)
        self.assertEqual((rc, err), (0, b""))
        self.assertEqual(out.decode().splitlines(), [
            "  COMMON.DAT  text   user          1  Mine",
            "* DEFAULT.DAT text   user          1  My default",
            "  SHIPPED.DAT text   shipped       1  Shipped"])
        rows = json.loads(self.p.run("list", "--json", env=self.env)[1])
        self.assertEqual([(r["name"], r["from"]) for r in rows],
                         [("COMMON.DAT", "user"), ("DEFAULT.DAT", "user"),
                          ("SHIPPED.DAT", "shipped")])
        # --dir is that directory alone.
        rc, out, _ = self.p.run("--dir", self.home, "list", env=self.env)
        self.assertNotIn(b"SHIPPED", out)

    def test_a_bare_name_is_looked_up_in_order(self):
        cases = [(("pick", "common.dat"), b"my common\n"),
                 (("pick", "SHIPPED.DAT"), b"from the package\n"),
                 (("pick",), b"my default\n"),
                 (("find", "package"), b"(SHIPPED.DAT, entry 2)\nfrom the package\n%\n")]
        for args, expected in cases:
            with self.subTest(args=args):
                self.assertEqual(self.p.run(*args, env=self.env), (0, expected, b""))
        rc, out, _ = self.p.run("pick", "--all", "--count", "3", env=self.env)
        self.assertEqual(sorted(picks(out)), [b"from the package", b"my common", b"my default"])
        self.assertFails(self.p.run("--dir", self.home, "pick", "SHIPPED.DAT", env=self.env), 1,
                         "SHIPPED.DAT: no such collection")

    def test_use_of_a_shipped_collection_links_it_and_the_windows_read_it(self):
        self.assertEqual(self.p.run("use", "shipped.dat", env=self.env), (0, b"", b""))
        link = os.path.join(self.home, "SHIPPED.DAT")
        self.assertTrue(os.path.islink(link))
        self.assertEqual(os.readlink(link), self.p.path("SHIPPED.DAT"))
        with open(os.path.join(self.home, "QUOTE.FIL"), "rb") as f:
            self.assertEqual(f.read(), b"SHIPPED.DAT\r\n")
        rc, out, _ = self.p.run("list", env=self.env)
        self.assertIn(b"* SHIPPED.DAT text   shipped ", out)

        def slash_f():
            self.assertEqual(self.p.run("/F", env=self.env, tool="velmora"), (0, b"", b""))
            with open(os.path.join(self.home, "quote.out"), "rb") as f:
                return f.read()

        self.assertEqual(slash_f(), b"from the package\r\n")
        self.assertEqual(self.p.run("pick", env=self.env), (0, b"from the package\n", b""))
        # No copy: a later package's collection is the one read.
        self.p.write("SHIPPED.DAT", crlf([b"Shipped", b"from a later package"]))
        self.assertEqual(slash_f(), b"from a later package\r\n")
        # A package that drops it leaves a link to nothing: DEFAULT.DAT stands in.
        os.remove(self.p.path("SHIPPED.DAT"))
        self.assertEqual(slash_f(), b"my default\r\n")
        self.assertEqual(self.p.run("pick", env=self.env), (0, b"my default\n", b""))
        # Shipped again where the old link does not lead (a package that
        # moved its directory): the link is made again over the one that led
        # nowhere.
        os.remove(link)
        os.symlink(os.path.join(self.p.root, "gone", "SHIPPED.DAT"), link)
        self.p.write("SHIPPED.DAT", crlf([b"Shipped", b"back again"]))
        self.assertEqual(self.p.run("use", "SHIPPED.DAT", env=self.env), (0, b"", b""))
        self.assertEqual(os.readlink(link), self.p.path("SHIPPED.DAT"))
        self.assertEqual(slash_f(), b"back again\r\n")
        # A collection of the user's own is named as ever, and nothing is linked.
        self.assertEqual(self.p.run("use", "COMMON.DAT", env=self.env), (0, b"", b""))
        self.assertFalse(os.path.islink(os.path.join(self.home, "COMMON.DAT")))


class FortuneOptions(ToolTest):
    """fortune's options on pick, with fortune's spellings and streams."""

    def setUp(self):
        super().setUp()
        self.dir = os.path.join(self.p.elsewhere, "fortunes")
        os.makedirs(self.dir)
        # Cookies of 3, 4, 5 and 6 bytes; with the line end fortune counts,
        # one more.
        self.sizes = self.cookies("sizes", [b"abc", b"abcd", b"abcde", b"abcdef"])
        self.other = self.cookies("other", [b"other one", b"other two"])

    def cookies(self, name, cookies):
        path = os.path.join(self.dir, name)
        with open(path, "wb") as f:
            f.write(b"".join(c + b"\n%\n" for c in cookies))
        strfile(path)
        return path

    def test_short_and_long_count_the_line_end_as_fortune_does(self):
        cases = [(("-s", "-n", "5"), [b"abc", b"abcd"]),
                 (("-l", "-n", "5"), [b"abcde", b"abcdef"]),
                 (("-s",), [b"abc", b"abcd", b"abcde", b"abcdef"]),
                 (("--short=4",), [b"abc", b"abcd"]),
                 (("-s", "-n", "5", "--long=3"), [b"abcd"])]
        for options, expected in cases:
            with self.subTest(options=options):
                rc, out, err = self.p.run("pick", "--count", str(len(expected)), *options,
                                          self.sizes)
                self.assertEqual((rc, err), (0, b""))
                self.assertEqual(sorted(picks(out)), expected)
        self.assertFails(self.p.run("pick", "-s", "-n", "0", self.sizes), 1,
                         "no quotation qualifies")

    def test_dash_f_lists_the_shares_on_standard_error_and_picks_nothing(self):
        rc, out, err = self.p.run("pick", "-f", "25%", self.sizes, self.dir)
        self.assertEqual((rc, out), (0, b""))
        self.assertEqual(err.decode(), f"25.00% {self.sizes}\n75.00% {self.dir}\n"
                                       "    25.00% other\n    50.00% sizes\n")
        rc, out, err = self.p.run("pick", "-f", "-e", self.sizes, self.other)
        self.assertEqual(err.decode(), f"50.00% {self.sizes}\n50.00% {self.other}\n")

    def test_shares_that_cannot_be_are_refused_in_one_line(self):
        for words, message in ((("60%", self.sizes, "50%", self.other), "add up to 110%"),
                               (("30%", self.sizes), "70% is left to no collection"),
                               (("2.5%", self.sizes), "a percentage is a whole number"),
                               ((self.sizes, "40%"), "40%: a percentage needs a collection")):
            with self.subTest(words=words):
                out, err = self.assertFails(self.p.run("pick", *words), 1, message)
                self.assertEqual((out, len(err.splitlines())), (b"", 1))

    def test_dash_c_and_dash_m_name_collections_on_standard_error(self):
        rc, out, err = self.p.run("pick", "-c", self.other)
        self.assertEqual(rc, 0)
        self.assertIn(out, (b"other one\n", b"other two\n"))
        self.assertEqual(err, b"(%s)\n%%\n" % self.other.encode())
        # -m takes a basic regular expression: \| and \( \) as grep's.
        rc, out, err = self.p.run("pick", "-m", r"\(abcd\|two\)$", self.dir)
        self.assertEqual((rc, out, err), (0, b"other two\n%\nabcd\n%\n",
                                          b"(other)\n%\n(sizes)\n%\n"))
        rc, out, err = self.p.run("pick", "-i", "-m", "OTHER", self.dir)
        self.assertEqual(out, b"other one\n%\nother two\n%\n")
        self.assertFails(self.p.run("pick", "-m", "nothing", self.dir), 1,
                         "no quotation matches the pattern")

    def test_json_gives_each_quotation_its_collection_and_entry(self):
        rc, out, err = self.p.run("pick", "--json", "--count", "6", self.dir)
        self.assertEqual((rc, err), (0, b""))
        objects = [json.loads(line) for line in out.splitlines()]
        self.assertEqual(sorted((o["collection"], o["entry"], o["text"]) for o in objects), [
            ("other", 2, "other one"), ("other", 3, "other two"), ("sizes", 2, "abc"),
            ("sizes", 3, "abcd"), ("sizes", 4, "abcde"), ("sizes", 5, "abcdef")])

    def test_dash_w_waits_after_the_quotation_is_out(self):
        child = subprocess.Popen([self.p.path("velmora-tool"), "pick", "-w", self.other],
                                 stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE)
        try:
            line = child.stdout.readline()
            self.assertIn(line, (b"other one\n", b"other two\n"))
            # The quotation is out, and the wait of six seconds goes on.
            with self.assertRaises(subprocess.TimeoutExpired):
                child.wait(timeout=2)
        finally:
            child.kill()
            child.communicate()


class TerminalOutput(ToolTest):
    def test_on_a_terminal_quotations_wrap_to_its_width(self):
        import fcntl
        import termios
        words = b" ".join(b"word%02d" % i for i in range(30))
        self.p.write("LONG.DAT", crlf([b"Long", words]))
        for columns, args in ((20, ()), (40, ()), (20, ("--width", "30"))):
            with self.subTest(columns=columns, args=args):
                master, slave = os.openpty()
                attributes = termios.tcgetattr(slave)
                attributes[1] &= ~termios.OPOST  # the bytes as written
                termios.tcsetattr(slave, termios.TCSANOW, attributes)
                fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))
                done = subprocess.run([self.p.path("velmora-tool"), "pick", "LONG.DAT", *args],
                                      stdin=subprocess.DEVNULL, stdout=slave,
                                      stderr=subprocess.PIPE, timeout=60)
                os.close(slave)
                shown = b""
                while True:
                    try:
                        chunk = os.read(master, 4096)
                    except OSError:
                        break
                    if not chunk:
                        break
                    shown += chunk
                os.close(master)
                self.assertEqual(done.returncode, 0, done.stderr)
                width = int(args[1]) if args else columns
                lines = shown.decode().splitlines()
                self.assertEqual(" ".join(lines).encode(), words)
                self.assertTrue(all(len(line) <= width for line in lines), lines)
                self.assertTrue(any(len(line) > width - 7 for line in lines), lines)
        # Not on a terminal: one line, as stored.
        self.assertEqual(self.p.run("pick", "LONG.DAT"), (0, words + b"\n", b""))

    def test_escape_sequences_leave_no_tail(self):
        self.p.write("ESC.DAT", crlf([b"Esc", b"\x1b[32mgreen\x1b[0m, \x1b]0;title\x07titled, "
                                                b"\x1b(Bcharset"]))
        for args in (("pick", "ESC.DAT"), ("find", "green", "ESC.DAT"), ("export", "ESC.DAT")):
            with self.subTest(args=args):
                rc, out, _ = self.p.run(*args)
                self.assertEqual(rc, 0)
                self.assertIn(b"green, titled, charset\n", out)
                for tail in (b"[32m", b"[0m", b"]0;", b";title", b"(B"):
                    self.assertNotIn(tail, out)


class DebianFortunes(ToolTest):
    def test_every_file_is_read_in_place(self):
        # Debian's fortunes and fortunes-min, and fortunes-de for a language
        # of its own; the CI installs them all.
        for directory in (FORTUNES, os.path.join(FORTUNES, "de")):
            files = sorted(f[:-4] for f in glob.glob(os.path.join(directory, "*.dat")))
            self.assertGreater(len(files), 10, directory)
            rc, out, err = self.p.run("check", directory)
            self.assertEqual((rc, out, err), (0, b"", b""))
            rc, out, err = self.p.run("list", "--json", directory)
            self.assertEqual((rc, err), (0, b""))
            self.assertEqual(sorted(os.path.join(directory, r["name"]) for r in json.loads(out)),
                             files)
            for path in files:
                with self.subTest(file=path):
                    for args in ((path,), (path + ".dat",), ("--match", ".", path)):
                        rc, out, err = self.p.run("pick", *args)
                        self.assertEqual((rc, err), (0, b""))
                        self.assertTrue(out)
                        assert_terminal_safe(self, out)
            for args in ((), ("-s",), ("-e", "-l")):
                rc, out, err = self.p.run("pick", "--count", "20", *args, directory)
                self.assertEqual((rc, err), (0, b""))
                self.assertEqual(len(set(picks(out))), 20)

    def test_every_file_imports_converts_checks_clean_and_picks(self):
        files = sorted(f[:-4] for f in glob.glob(os.path.join(FORTUNES, "*.dat")) +
                       glob.glob(os.path.join(FORTUNES, "de", "*.dat")))
        # fortunes, fortunes-min and fortunes-de: the CI installs them, so none
        # may be missing.
        self.assertIn(os.path.join(FORTUNES, "fortunes"), files)
        self.assertGreater(len(files), 30)
        rc, out, err = self.p.run("import", *files)
        self.assertEqual((rc, err), (0, b""))
        for path in files:
            name = os.path.basename(path) + ".DAT"
            with self.subTest(file=name):
                self.assertEqual(self.p.run("convert", name), (0, b"", b""))
                binary_name = name[:-3] + "BIN"
                self.assertEqual(self.p.run("check", name, binary_name), (0, b"", b""))
                rc, out, err = self.p.run("pick", binary_name)
                self.assertEqual((rc, err), (0, b""))
                assert_terminal_safe(self, out)


if __name__ == "__main__":
    TOOL, VELMORA, SAMPLES = (os.path.abspath(a) for a in sys.argv[1:4])
    del sys.argv[1:4]
    unittest.main(verbosity=1)
