"""velmora-tool pick beside fortune itself, on the same cookie files read in
place: for each of fortune's options, what velmora-tool prints is what
fortune could print, and the shares of the picks (the default weighting, -e
and percentages) are fortune's within a chi-square test of the two samples.

    test_fortune.py VELMORA_TOOL
"""

import concurrent.futures
import math
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

TOOL = None
FORTUNE = "/usr/games/fortune"
FORTUNES = "/usr/share/games/fortunes"
# Debian's own files for the listings: multi-line cookies, tabs, long ones.
DEBIAN = [os.path.join(FORTUNES, name) for name in ("wisdom", "goedel", "kids", "love")]
# Picks of each program for one chi-square test.
SAMPLE = 700
# The test fails by chance once in 10,000 runs.
ALPHA_QUANTILE = 3.719  # the standard normal's upper 0.0001 point


def cookies_of(data):
    """The cookies of a file as strfile splits it: at each line that is "%"
    and a line feed, none empty; each with its line feeds, as fortune
    prints it."""
    cookies, current = [], b""
    for line in data.splitlines(keepends=True):
        if line == b"%\n":
            if current:
                cookies.append(current)
            current = b""
        else:
            current += line
    if current:
        cookies.append(current)
    return cookies


def run(command):
    done = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
    return done.returncode, done.stdout, done.stderr


def sample(command, n):
    """The outputs of n runs, several at a time."""
    with concurrent.futures.ThreadPoolExecutor(max_workers=6) as pool:
        results = list(pool.map(lambda _: run(command), range(n)))
    for rc, _, err in results:
        assert rc == 0, (command, err)
    return [out for _, out, _ in results]


def chi_square_limit(df):
    """The chi-square distribution's upper point at the test's level, by the
    Wilson-Hilferty approximation."""
    h = 2.0 / (9.0 * df)
    return df * (1.0 - h + ALPHA_QUANTILE * math.sqrt(h)) ** 3


def homogeneity(first, second):
    """Pearson's statistic of two samples of categories, and its degrees of
    freedom."""
    keys = sorted(set(first) | set(second))
    n1, n2 = len(first), len(second)
    statistic = 0.0
    for key in keys:
        a, b = first.count(key), second.count(key)
        total = a + b
        for observed, n in ((a, n1), (b, n2)):
            expected = total * n / (n1 + n2)
            statistic += (observed - expected) ** 2 / expected
    return statistic, len(keys) - 1


class AgainstFortune(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="velmora-fortune-test-")
        cls.d = os.path.join(cls.root, "D")
        os.makedirs(cls.d)

        def cookies(path, texts):
            with open(path, "wb") as f:
                f.write(b"".join(t + b"\n%\n" for t in texts))
            subprocess.run(["strfile", "-s", path], check=True, stdout=subprocess.DEVNULL)
            return path

        # One cookie, three, and a directory of two files (two and one), each
        # cookie told from every other by its text.
        cls.a = cookies(os.path.join(cls.root, "A"), [b"alpha"])
        cls.b = cookies(os.path.join(cls.root, "B"), [b"beta one", b"beta two\n  indented"])
        with open(cls.b, "ab") as f:
            f.write(b"beta three\n%\n")
        subprocess.run(["strfile", "-s", cls.b], check=True, stdout=subprocess.DEVNULL)
        cookies(os.path.join(cls.d, "x"), [b"ex one", b"ex two"])
        cookies(os.path.join(cls.d, "y"), [b"why"])
        # Debian's files with a delimiter after their last cookie: fortune -m
        # never reports a last cookie that has none (velmora-tool does).
        cls.debian = []
        os.makedirs(os.path.join(cls.root, "debian"))
        for path in DEBIAN:
            with open(path, "rb") as f:
                data = f.read()
            copy = os.path.join(cls.root, "debian", os.path.basename(path))
            with open(copy, "wb") as f:
                f.write(data if data.endswith(b"\n%\n") else data + b"%\n")
            subprocess.run(["strfile", "-s", copy], check=True, stdout=subprocess.DEVNULL)
            cls.debian.append(copy)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def test_the_shares_are_fortunes(self):
        cases = [
            [self.a, self.b, self.d],                  # each quotation alike
            ["-e", self.a, self.b, self.d],            # each file alike
            ["50%", self.a, self.b, self.d],           # the rest by size
            ["-e", "50%", self.d, self.a, self.b],     # the rest and the directory alike
            ["20%", self.a, "80%", self.d],
            ["10%" + self.b, self.d],                  # a percentage joined to its file
        ]
        for args in cases:
            with self.subTest(args=args):
                theirs = sample([FORTUNE] + args, SAMPLE)
                ours = sample([TOOL, "--raw", "pick"] + args, SAMPLE)
                # Every quotation ours printed is one theirs could print.
                self.assertLessEqual(set(ours), set(theirs))
                statistic, df = homogeneity(theirs, ours)
                self.assertLess(statistic, chi_square_limit(df),
                                "fortune %s, velmora-tool %s" %
                                ({k: theirs.count(k) for k in set(theirs)},
                                 {k: ours.count(k) for k in set(ours)}))

    def test_every_quotation_of_an_option_is_one_fortune_could_print(self):
        # fortune's rule for -s and -l: a cookie with its last line feed is
        # short at most -n's bytes long (160). fortune's own picks show the
        # rule holds; pick --count of as many never repeats one, so it gives
        # every quotation the rule allows, and no other.
        every = []
        for path in DEBIAN:
            with open(path, "rb") as f:
                every += cookies_of(f.read())
        for options, allows in ((["-s"], lambda n: n <= 160), (["-l"], lambda n: n > 160),
                                (["-s", "-n", "100"], lambda n: n <= 100),
                                (["-l", "-n", "300"], lambda n: n > 300),
                                (["-n", "80"], lambda n: True)):
            with self.subTest(options=options):
                allowed = {c[:-1] if c.endswith(b"\n") else c for c in every if allows(len(c))}
                theirs = sample([FORTUNE] + options + DEBIAN, 200)
                self.assertLessEqual({out[:-1] for out in theirs}, allowed)
                rc, out, err = run([TOOL, "--raw", "pick", "--count", str(len(allowed))] +
                                   options + DEBIAN)
                self.assertEqual((rc, err), (0, b""))
                self.assertEqual(set(out[:-1].split(b"\n%\n")), allowed)

    def test_dash_m_prints_what_fortune_prints(self):
        # A basic regular expression, ^ and $ at every line's start and end.
        for args in (["-m", "love"], ["-i", "-m", "LOVE"], ["-m", r"^A\|ing\.$"],
                     ["-m", r"^\(Love\|Man\)"], ["-s", "-m", "the"], ["-l", "-m", "a.e"],
                     ["-m", "[Ww]oman"]):
            with self.subTest(args=args):
                # fortune -m ends with 1 when it found something, velmora-tool
                # with 0, as grep and find do.
                _, *theirs = run([FORTUNE] + args + self.debian)
                rc, *ours = run([TOOL, "--raw", "pick"] + args + self.debian)
                self.assertEqual(rc, 0)
                self.assertEqual(ours, theirs)
        # The last cookie of wisdom has no delimiter after it: fortune -m
        # passes it by, velmora-tool finds it.
        self.assertEqual(run([FORTUNE, "-m", "Steve Jobs", DEBIAN[0]])[1].count(b"%\n"), 1)
        self.assertEqual(run([TOOL, "pick", "-m", "Steve Jobs", DEBIAN[0]])[1].count(b"%\n"), 2)
        # A directory: fortune lists its files in the order the directory
        # holds them, velmora-tool in the order of their names.
        theirs = run([FORTUNE, "-m", "e"] + [self.d])
        ours = run([TOOL, "--raw", "pick", "-m", "e", self.d])
        self.assertEqual(sorted(ours[1].split(b"%\n")), sorted(theirs[1].split(b"%\n")))
        self.assertEqual(sorted(ours[2].splitlines()), sorted(theirs[2].splitlines()))

    def test_dash_f_and_dash_c_print_what_fortune_prints(self):
        for args in (DEBIAN, ["30%"] + DEBIAN, [self.a, "40%", self.b],
                     ["25%", self.a, self.d, self.b]):
            with self.subTest(args=args):
                theirs = run([FORTUNE, "-f"] + args)
                ours = run([TOOL, "pick", "-f"] + args)
                self.assertEqual(ours[:2], theirs[:2])
                self.assertEqual(sorted(ours[2].splitlines()), sorted(theirs[2].splitlines()))
        for path in (self.a, DEBIAN[1]):
            with self.subTest(path=path):
                rc, out, err = run([TOOL, "--raw", "pick", "-c", path])
                self.assertEqual((rc, err), (0, b"(%s)\n%%\n" % path.encode()))
                self.assertEqual(run([FORTUNE, "-c", "-m", ""] + [path])[2], err)
                self.assertIn(out[:-1], run([FORTUNE, "-m", "", path])[1][:-3].split(b"\n%\n"))


if __name__ == "__main__":
    TOOL = os.path.abspath(sys.argv[1])
    del sys.argv[1]
    if not (os.access(FORTUNE, os.X_OK) and shutil.which("strfile")):
        print("fortune-mod is missing (scripts/install-deps installs it)")
        sys.exit(1)
    unittest.main(verbosity=1)
