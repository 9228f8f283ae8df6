"""The real velmora-tool, copied into a temporary program directory and run
from another, empty current directory: every subcommand's main paths, its
errors and exit codes, the round trips between the file forms, the filters
over many picks with the real generator, pick beside velmora /F, output that
cannot steer the terminal, and Debian's fortune files.

    test_tool.py VELMORA_TOOL VELMORA SAMPLES_DIR
"""

import glob
import json
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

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

    def run(self, *args, env=None, cwd=None, tool="velmora-tool"):
        environment = {k: v for k, v in os.environ.items() if k != "VELMORA_HOME"}
        environment.update(env or {})
        done = subprocess.run([os.path.join(self.dir, tool)] + list(args),
                              cwd=cwd or self.elsewhere, env=environment, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=120)
        return done.returncode, done.stdout, done.stderr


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
        refused = [("--short=" + v, "0 to 9223372036854775807")
                   for v in ("99999999999999999999", "9223372036854775808", "12abc", "1e5",
                             "0x10", "50.9", "-5", "+5", "5 ", "\u0665", "9" * 400)]
        refused += [("--long=abc", "0 to 9223372036854775807")]
        refused += [("--count=" + v, "1 to 9223372036854775807")
                    for v in ("0", "1e3", "0x10", "-1", "2.5", "99999999999999999999")]
        refused += [("--width=" + v, "1 to 2147483647")
                    for v in ("0", "0x10", "2147483648", "1.5")]
        for argument, range_text in refused:
            with self.subTest(argument=argument):
                out, err = self.assertFails(self.p.run("pick", "A.DAT", argument), 2,
                                            "is not a whole number from " + range_text)
                self.assertEqual(out, b"")
                lines = err.decode(errors="replace").splitlines()
                option = argument.split("=")[0]
                self.assertTrue(lines[0].startswith("velmora-tool: %s: \"" % option), lines[0])
                # One line a reader takes in at a glance, then the usage.
                self.assertLess(len(lines[0]), 120, lines[0])
                self.assertIn("Usage:", lines[1] + lines[2])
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

    def test_every_subcommand_has_help_on_standard_output(self):
        for command in ("pick", "find", "list", "use", "convert", "extract", "check", "import",
                        "export", "init"):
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


class Filters(ToolTest):
    QUOTES = [b"aa", b"bbbbbbbbbb", b"cc", b"dddddddddd", b"Apple", b"apricot pie"]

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
            "  A.DAT text         3  Alpha",
            "* B.BIN binary       2  Beta",
            "  B.DAT text         2  Beta"])
        rc, out, _ = self.p.run("list", "--json")
        self.assertEqual(json.loads(out)[1], {"name": "B.BIN", "kind": "binary",
                                              "quotations": 2, "title": "Beta", "active": True})
        # A directory named like a subcommand is still the directory.
        os.makedirs(os.path.join(self.p.elsewhere, "pick"))
        with open(os.path.join(self.p.elsewhere, "pick", "C.DAT"), "wb") as f:
            f.write(crlf([b"Gamma", b"one"]))
        for args in (("--dir", "pick", "list"), ("list", "--dir", "pick")):
            with self.subTest(args=args):
                self.assertEqual(self.p.run(*args), (0, b"  C.DAT text         1  Gamma\n", b""))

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
        self.write_elsewhere("c.dat", struct.pack(">IIIIIcxxx", 2, 1, 6, 6, 4, b"%"))
        cases = [
            (("--lines", a), "a.DAT", [b"a.txt", b"line one", b"line two"]),
            (("--rot13", b), "b.DAT", [b"b", b"Hello."]),
            ((c,), "c.DAT", [b"c", b"Hello."]),
            (("--lines", a, "-o", "M.DAT", "--title", "Merged"), "../elsewhere/M.DAT",
             [b"Merged", b"line one", b"line two"]),
        ]
        for args, name, lines in cases:
            with self.subTest(args=args):
                self.assertEqual(self.p.run("import", *args), (0, b"", b""))
                self.assertEqual(self.p.read(name), crlf(lines))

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


class DebianFortunes(ToolTest):
    def test_every_file_imports_converts_checks_clean_and_picks(self):
        files = sorted(f[:-4] for f in glob.glob(os.path.join(FORTUNES, "*.dat")))
        # fortunes and fortunes-min: the CI installs both, so none may be missing.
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
