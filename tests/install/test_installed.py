"""An installed Velmora as its users meet it: a tree made by cmake --install
or unpacked from the Debian package with dpkg-deb -x, run through the
launchers in its bin/ by a user who cannot write to that tree (nobody, through
setpriv, when the tests run as root; otherwise the tree is made read-only),
with a HOME of that user's own. The quote files must land in the user's own
directory and nowhere else.

Environment: VELMORA_TREE_KIND (install or package), VELMORA_TREE (the
installed prefix, or the .deb), VELMORA_PROGRAM_DIR (where the programs lie,
relative to the prefix), VELMORA_SOURCE (the source tree: samples/, man/).
"""

import gzip
import os
import pty
import pwd
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e", "terminal"))
from tmux_session import TmuxSession  # noqa: E402

KIND = os.environ.get("VELMORA_TREE_KIND", "")
TREE = os.environ.get("VELMORA_TREE", "")
PROGRAM_DIR = os.environ.get("VELMORA_PROGRAM_DIR", "")
SOURCE = os.environ.get("VELMORA_SOURCE", "")
AS_ROOT = os.geteuid() == 0
COLLECTIONS = ["DEFAULT.DAT", "POETS.DAT", "PROVERBS.DAT"]


def crlf_lines(data):
    lines = data.decode("utf-8").split("\r\n")
    assert lines[-1] == "", "the last line has no CR LF"
    return lines[:-1]


def snapshot(root):
    """Every entry under root with what a write would change."""
    entries = {}
    for directory, names, files in os.walk(root):
        for name in names + files:
            path = os.path.join(directory, name)
            info = os.lstat(path)
            entries[os.path.relpath(path, root)] = (info.st_mode, info.st_size, info.st_mtime_ns)
    return entries


def make_own_directory(owner):
    path = tempfile.mkdtemp(prefix="velmora-user-")
    if owner is not None:
        os.chown(path, owner.pw_uid, owner.pw_gid)
    return path


class InstalledTree(unittest.TestCase):
    """A fresh copy of the installed tree and a user of its own per test."""

    def setUp(self):
        self.assertIn(KIND, ("install", "package"))
        self.assertTrue(os.path.exists(TREE), "VELMORA_TREE names nothing: %r" % TREE)
        self.root = tempfile.mkdtemp(prefix="velmora-root-")
        os.chmod(self.root, 0o755)
        self.addCleanup(self.remove, self.root)
        if KIND == "package":
            subprocess.run(["dpkg-deb", "-x", TREE, self.root], check=True)
            self.prefix = os.path.join(self.root, "usr")
        else:
            self.prefix = os.path.join(self.root, "prefix")
            shutil.copytree(TREE, self.prefix, symlinks=True)
        self.programs = os.path.join(self.prefix, PROGRAM_DIR)
        self.user = pwd.getpwnam("nobody") if AS_ROOT else None
        self.home = make_own_directory(self.user)
        self.addCleanup(self.remove, self.home)
        self.elsewhere = make_own_directory(self.user)
        self.addCleanup(self.remove, self.elsewhere)

    def remove(self, path):
        for directory, _, _ in os.walk(path):
            os.chmod(directory, 0o755)
        shutil.rmtree(path, ignore_errors=True)

    def shut_the_tree(self):
        """Leaves the tree as a shared install is: not the user's to write."""
        if AS_ROOT:
            return  # nobody cannot write to root's files
        for directory, names, files in os.walk(self.root):
            for name in files:
                path = os.path.join(directory, name)
                if not os.path.islink(path):
                    os.chmod(path, os.stat(path).st_mode & ~0o222)
        for directory, _, _ in sorted(os.walk(self.root), reverse=True):
            os.chmod(directory, 0o555)

    def user_command(self, argv, env=None, as_user=True):
        """argv as the other user (when root), with only the given environment
        (a value of None leaves that variable out)."""
        environment = {"HOME": self.home, "PATH": "/usr/bin:/bin", "LANG": "C.UTF-8"}
        environment.update(env or {})
        assignments = ["%s=%s" % item for item in environment.items() if item[1] is not None]
        command = ["env", "-i", *assignments, *argv]
        if AS_ROOT and as_user:
            command = ["setpriv", "--reuid=%d" % self.user.pw_uid, "--regid=%d" % self.user.pw_gid,
                       "--clear-groups", "--", *command]
        return command

    def run_launcher(self, name, args, env=None, as_user=True):
        argv = [os.path.join(self.prefix, "bin", name), *args]
        return subprocess.run(self.user_command(argv, env, as_user), cwd=self.elsewhere,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE)

    def per_user_directory(self):
        return os.path.join(self.home, ".local", "share", "velmora")

    def assert_a_quotation_of(self, directory, collection, quote_out):
        lines = crlf_lines(quote_out)
        self.assertEqual(len(lines), 1, quote_out)
        with open(os.path.join(directory, collection), "rb") as f:
            quotations = crlf_lines(f.read())[1:]
        self.assertIn(lines[0], quotations)

    def assert_a_pick_of(self, directory, collection, result):
        """velmora-tool pick's output: one quotation of the collection, LF-ended."""
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertTrue(result.stdout.endswith(b"\n"), result.stdout)
        with open(os.path.join(directory, collection), "rb") as f:
            quotations = crlf_lines(f.read())[1:]
        self.assertIn(result.stdout[:-1].decode("utf-8"), quotations)

    def entries(self, directory):
        return sorted(os.listdir(directory))

    def change_the_tree(self, change):
        """Runs change() on the program directory, then shuts the tree again."""
        os.chmod(self.programs, 0o755)
        change()
        self.shut_the_tree()
        self.before = snapshot(self.root)

    def programs_running(self):
        """The processes that run a program of this tree."""
        programs = os.path.realpath(self.programs) + os.sep
        found = []
        for entry in os.listdir("/proc"):
            try:
                if entry.isdigit() and \
                        os.path.realpath("/proc/%s/exe" % entry).startswith(programs):
                    found.append(int(entry))
            except OSError:
                pass
        return found

    def assert_no_home_no_writes(self, env):
        """With no directory of the user's own: velmora-tool picks from the
        shipped collections where they lie, and what would write there is
        refused before anything is written."""
        self.assert_a_pick_of(self.programs, "DEFAULT.DAT",
                              self.run_launcher("velmora-tool", ["pick"], env))
        result = self.run_launcher("velmora", ["/F"], env)
        self.assertEqual(result.returncode, 255, result.stderr)
        self.assertRegex(result.stderr, rb"^\r\nPath/File access error in module STARTUP  at "
                                        rb"address 0001:[0-9A-F]{4}\r\n$")
        result = self.run_launcher("velmora-tool", ["use", "POETS.DAT"], env)
        self.assertEqual((result.returncode, result.stdout), (1, b""))
        self.assertEqual(result.stderr, b"velmora-tool: QUOTE.FIL: Path/File access error\n")
        self.assertNotIn("quote.out", self.entries(self.programs))
        with open(os.path.join(self.programs, "QUOTE.FIL"), "rb") as f:
            self.assertEqual(f.read(), b"DEFAULT.DAT\r\n")


class SharedInstall(InstalledTree):
    def setUp(self):
        super().setUp()
        self.shut_the_tree()
        self.before = snapshot(self.root)

    def tearDown(self):
        self.assertEqual(snapshot(self.root), self.before, "the installed tree changed")
        self.assertEqual(os.listdir(self.elsewhere), [], "a file landed in the current directory")

    def test_file_output_fills_the_users_own_directory_on_first_use(self):
        result = self.run_launcher("velmora", ["/F"])
        self.assertEqual(result.returncode, 0, result.stderr)
        home = self.per_user_directory()
        self.assertEqual(self.entries(home), COLLECTIONS + ["QUOTE.FIL", "quote.out"])
        self.assertEqual(self.entries(self.home), [".local"])
        with open(os.path.join(home, "QUOTE.FIL"), "rb") as f:
            self.assertEqual(f.read(), b"DEFAULT.DAT\r\n")
        for name in COLLECTIONS:
            with open(os.path.join(home, name), "rb") as mine, \
                    open(os.path.join(self.programs, name), "rb") as shipped:
                self.assertEqual(mine.read(), shipped.read(), name)
            if AS_ROOT:
                self.assertEqual(os.stat(os.path.join(home, name)).st_uid, self.user.pw_uid)
        with open(os.path.join(home, "quote.out"), "rb") as f:
            self.assert_a_quotation_of(home, "DEFAULT.DAT", f.read())

    def test_xdg_data_home_is_followed_and_a_relative_one_ignored(self):
        data = os.path.join(self.home, "data")
        for value, directory in ((data, os.path.join(data, "velmora")),
                                 ("relative/data", self.per_user_directory())):
            result = self.run_launcher("velmora", ["/F"], {"XDG_DATA_HOME": value})
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertIn("quote.out", self.entries(directory), value)
        self.assertEqual(self.entries(self.home), [".local", "data"])

    def test_a_velmora_home_of_the_users_own_is_used_as_it_is(self):
        mine = os.path.join(self.home, "mine")
        result = self.run_launcher("velmora", ["/F"], {"VELMORA_HOME": mine})
        # Not made by the launcher: the program reports the missing directory.
        self.assertEqual(result.returncode, 255)
        self.assertEqual(result.stderr,
                         b"\r\nPath not found in module STARTUP  at address 0001:0011\r\n")
        self.assertEqual(self.entries(self.home), [])
        self.assertEqual(subprocess.run(self.user_command(["mkdir", mine])).returncode, 0)
        with OwnedByTheUser(self.user, os.path.join(mine, "OWN.DAT")) as f:
            f.write(b"Own\r\nmy own quotation\r\n")
        result = self.run_launcher("velmora", ["/F"], {"VELMORA_HOME": mine})
        self.assertEqual(result.returncode, 0, result.stderr)
        # No pointer file there: the message, and nothing copied in.
        self.assertEqual(self.entries(mine), ["OWN.DAT", "quote.out"])
        with open(os.path.join(mine, "quote.out"), "rb") as f:
            self.assertEqual(f.read(), b"No Quote File! Choose 'File' then 'New Quote File' "
                                       b"to continue.\r\n")

    def test_the_users_choice_survives_later_runs(self):
        self.assertEqual(self.run_launcher("velmora", ["/F"]).returncode, 0)
        home = self.per_user_directory()
        with OwnedByTheUser(self.user, os.path.join(home, "QUOTE.FIL")) as f:
            f.write(b"PROVERBS.DAT\r\n")
        os.remove(os.path.join(home, "POETS.DAT"))
        result = self.run_launcher("velmora", ["/F"])
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(os.path.join(home, "QUOTE.FIL"), "rb") as f:
            self.assertEqual(f.read(), b"PROVERBS.DAT\r\n")
        self.assertNotIn("POETS.DAT", self.entries(home))
        with open(os.path.join(home, "quote.out"), "rb") as f:
            self.assert_a_quotation_of(home, "PROVERBS.DAT", f.read())

    def test_a_directory_that_cannot_be_made_is_named(self):
        os.chmod(self.home, 0o555)
        result = self.run_launcher("velmora", ["/F"])
        self.assertEqual(result.returncode, 1)
        self.assertIn(("velmora: cannot make %s" % self.per_user_directory()).encode(),
                      result.stderr)
        self.assertEqual(self.entries(self.home), [])

    def test_without_velmora_tool_the_launcher_names_it_and_makes_nothing(self):
        os.chmod(self.programs, 0o755)
        os.remove(os.path.join(self.programs, "velmora-tool"))
        self.shut_the_tree()
        self.before = snapshot(self.root)
        result = self.run_launcher("velmora", ["/F"])
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr,
                         ("velmora: %s/velmora-tool is missing: it makes %s on first use\n"
                          % (os.path.realpath(self.programs), self.per_user_directory())).encode())
        self.assertEqual(self.entries(self.home), [])

    def test_without_a_home_of_its_own_the_shipped_collections_are_read_where_they_lie(self):
        # A motd script under env -i has no HOME; a relative one (-rf, which
        # init would read as options) names no directory of the user's own;
        # Debian's /nonexistent must never be made.
        existed = os.path.exists("/nonexistent")
        for home in (None, "", "-rf", "relative/home", "/nonexistent", "/nonexistent/"):
            with self.subTest(HOME=home):
                self.assert_no_home_no_writes({"HOME": home})
        self.assertEqual(os.path.exists("/nonexistent"), existed)
        self.assertEqual(self.entries(self.home), [])

    def test_twelve_first_runs_at_once_each_find_the_directory_whole(self):
        launchers = [os.path.join(self.prefix, "bin", name) for name in ("velmora-tool", "velmora")]
        for round_number in range(3):
            with self.subTest(round=round_number):
                home = make_own_directory(self.user)
                self.addCleanup(self.remove, home)
                # Half ask velmora-tool for a pick, half velmora /F for quote.out.
                commands = [[launchers[i % 2], "pick" if i % 2 == 0 else "/F"] for i in range(12)]
                runs = [subprocess.Popen(self.user_command(argv, {"HOME": home}),
                                         cwd=self.elsewhere, stdin=subprocess.DEVNULL,
                                         stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                        for argv in commands]
                outputs = [run.communicate() for run in runs]
                results = [subprocess.CompletedProcess(run.args, run.returncode, *output)
                           for run, output in zip(runs, outputs)]
                directory = os.path.join(home, ".local", "share", "velmora")
                for argv, result in zip(commands, results):
                    if argv[1] == "pick":
                        self.assert_a_pick_of(directory, "DEFAULT.DAT", result)
                    else:
                        self.assertEqual((result.returncode, result.stderr), (0, b""))
                with open(os.path.join(directory, "quote.out"), "rb") as f:
                    self.assert_a_quotation_of(directory, "DEFAULT.DAT", f.read())
                self.assertEqual(self.entries(directory), COLLECTIONS + ["QUOTE.FIL", "quote.out"])
                self.assertEqual(self.entries(os.path.dirname(directory)), ["velmora"])

    def test_a_first_run_interrupted_in_the_middle_of_init_leaves_no_half_made_directory(self):
        # A big shipped collection keeps init copying long enough to be caught at it.
        big = os.path.join(self.programs, "BIG.DAT")

        def add_big():
            with open(big, "wb") as f:
                f.write(b"Big\r\none quotation\r\n")
                f.truncate(96 << 20)

        self.change_the_tree(add_big)
        shipped = sorted(["BIG.DAT"] + COLLECTIONS + ["QUOTE.FIL"])
        share = os.path.join(self.home, ".local", "share")
        directory = self.per_user_directory()
        launcher = os.path.join(self.prefix, "bin", "velmora-tool")
        for sig in (signal.SIGKILL, signal.SIGINT, signal.SIGTERM):
            with self.subTest(signal=sig.name):
                shutil.rmtree(os.path.join(self.home, ".local"), ignore_errors=True)
                run = subprocess.Popen(self.user_command([launcher, "pick"]), cwd=self.elsewhere,
                                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL, start_new_session=True)
                # The first trace of the first run in the data directory is
                # the moment to strike: init has begun, and is far from done.
                while not (os.path.isdir(share) and os.listdir(share)):
                    self.assertIsNone(run.poll(), "the first run ended before it could be caught")
                    time.sleep(0.001)
                os.killpg(run.pid, sig)
                run.wait()
                while self.programs_running():
                    time.sleep(0.01)
                print("%s: after it, %s holds %s" % (sig.name, share, self.entries(share)))
                # Whole or not there at all; then the next run is a good one.
                if os.path.exists(directory):
                    self.assertEqual(self.entries(directory), shipped)
                result = self.run_launcher("velmora-tool", ["pick"])
                self.assert_a_pick_of(directory, "DEFAULT.DAT", result)
                self.assertEqual(self.entries(directory), shipped)
                self.assertEqual(self.entries(share), ["velmora"])

    def test_a_directory_an_earlier_first_run_left_empty_is_filled(self):
        directory = self.per_user_directory()
        self.assertEqual(subprocess.run(self.user_command(["mkdir", "-p", directory])).returncode, 0)
        self.assert_a_pick_of(directory, "DEFAULT.DAT", self.run_launcher("velmora-tool", ["pick"]))
        self.assertEqual(self.entries(directory), COLLECTIONS + ["QUOTE.FIL"])

    def test_velmora_tool_picks_and_chooses_in_the_users_own_directory(self):
        # The first use is velmora-tool's: its launcher makes the directory.
        result = self.run_launcher("velmora-tool", ["pick"])
        home = self.per_user_directory()
        self.assertEqual(self.entries(home), COLLECTIONS + ["QUOTE.FIL"])
        self.assert_a_pick_of(home, "DEFAULT.DAT", result)
        result = self.run_launcher("velmora-tool", ["use", "proverbs.dat"])
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, b"", b""))
        with open(os.path.join(home, "QUOTE.FIL"), "rb") as f:
            self.assertEqual(f.read(), b"PROVERBS.DAT\r\n")
        # Both programs follow the user's choice.
        self.assert_a_pick_of(home, "PROVERBS.DAT", self.run_launcher("velmora-tool", ["pick"]))
        result = self.run_launcher("velmora", ["/F"])
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(os.path.join(home, "quote.out"), "rb") as f:
            self.assert_a_quotation_of(home, "PROVERBS.DAT", f.read())

    def test_fortunes_files_are_picked_in_place_through_the_launcher(self):
        # fortune's own files, read where the fortune packages put them, with
        # fortune's options; nothing is copied for them.
        fortunes = "/usr/share/games/fortunes"
        with open(os.path.join(fortunes, "wisdom"), "rb") as f:
            wisdom = [c for c in f.read().split(b"\n%\n") if c.strip(b"\n%")]
        # --raw: the bytes as stored, since one of wisdom's cookies overstrikes
        # with backspaces, which a plain pick leaves out.
        result = self.run_launcher("velmora-tool",
                                   ["--raw", "pick", os.path.join(fortunes, "wisdom")])
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertIn(result.stdout.rstrip(b"\n"), [c.strip(b"\n%") for c in wisdom])
        # Its index named instead: the cookie file's quotation, never the index.
        result = self.run_launcher("velmora-tool",
                                   ["--raw", "pick", "-c", os.path.join(fortunes, "wisdom.dat")])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(result.stdout.rstrip(b"\n"), [c.strip(b"\n%") for c in wisdom])
        self.assertTrue(result.stderr.startswith(b"(" + fortunes.encode()), result.stderr)
        # A directory with fortune's shares, then -f's lines for it.
        result = self.run_launcher("velmora-tool", ["pick", "-f", "-e", fortunes])
        self.assertEqual(result.returncode, 0, result.stderr)
        lines = result.stderr.decode().splitlines()
        self.assertEqual(lines[0], "100.00% " + fortunes)
        self.assertIn("wisdom", [line.split()[-1] for line in lines[1:]])
        home = self.per_user_directory()
        self.assertEqual(self.entries(home), COLLECTIONS + ["QUOTE.FIL"])

    def test_without_a_pointer_file_pick_says_what_to_run_and_file_output_says_so(self):
        self.assertEqual(self.run_launcher("velmora-tool", ["list"]).returncode, 0)
        home = self.per_user_directory()
        os.remove(os.path.join(home, "QUOTE.FIL"))
        result = self.run_launcher("velmora-tool", ["pick"])
        self.assertEqual((result.returncode, result.stdout, result.stderr),
                         (1, b"", b"velmora-tool: no active collection: run velmora-tool use NAME\n"))
        # The directory is the user's now: the launcher does not put the file back.
        self.assertNotIn("QUOTE.FIL", self.entries(home))
        result = self.run_launcher("velmora", ["/F"])
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(os.path.join(home, "quote.out"), "rb") as f:
            self.assertEqual(f.read(), b"No Quote File! Choose 'File' then 'New Quote File' "
                                       b"to continue.\r\n")

    def on_a_terminal(self, argv, env=None):
        """argv as the user with its standard output a terminal of its own
        (a pseudo-terminal), as a login shell has; what it wrote there, with
        the terminal's CR LF as LF, and its standard error."""
        primary, secondary = pty.openpty()
        try:
            run = subprocess.Popen(self.user_command(argv, env), cwd=self.elsewhere,
                                   stdin=subprocess.DEVNULL, stdout=secondary,
                                   stderr=subprocess.PIPE)
        finally:
            os.close(secondary)
        out = b""
        try:
            while True:
                try:
                    chunk = os.read(primary, 4096)
                except OSError:  # EIO: the program and its children are done
                    break
                if not chunk:
                    break
                out += chunk
        finally:
            os.close(primary)
        err = run.stderr.read()
        run.stderr.close()
        return run.wait(), out.replace(b"\r\n", b"\n"), err

    def test_the_readmes_shell_lines_work_through_the_launchers(self):
        with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
            section = f.read().split("## Use it in your shell\n", 1)[1].split("\n## ", 1)[0]
        path = {"PATH": os.path.join(self.prefix, "bin") + ":/usr/bin:/bin"}
        home = self.per_user_directory()

        def shell(line, env=None):
            self.assertIn(line, section)
            result = subprocess.run(self.user_command(["sh", "-c", line], {**path, **(env or {})}),
                                    cwd=self.elsewhere, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            self.assertEqual((result.returncode, result.stderr), (0, b""), line)
            return result.stdout.decode("utf-8")

        def on_a_terminal(line, env=None):
            self.assertIn(line, section)
            code, out, err = self.on_a_terminal(["/bin/sh", "-c", line], {**path, **(env or {})})
            self.assertEqual((code, err), (0, b""), line)
            return out.decode("utf-8")

        def quotations(collection, directory=home):
            with open(os.path.join(directory, collection), "rb") as f:
                return crlf_lines(f.read())[1:]

        def assert_wrapped(out, width, candidates):
            self.assertTrue(all(len(line) <= width for line in out.splitlines()), out)
            self.assertIn(out.split(), [q.split() for q in candidates])

        guard = "if [ -t 1 ] && command -v velmora-tool >/dev/null; then %s; fi"
        bashrc = guard % 'velmora-tool pick --width "${COLUMNS:-80}"'
        login = guard % "velmora-tool pick --daily --short=200 --width 72"
        # Without a terminal (a script that logs in, ssh host command) both
        # stay quiet and end well, and run nothing: not even the first use
        # makes the user's directory.
        for line in (bashrc, login):
            self.assertEqual(shell(line), "")
        self.assertEqual(self.entries(self.home), [])
        # With the package gone, quiet on a terminal too.
        gone = tempfile.mkdtemp(prefix="velmora-no-package-")
        self.addCleanup(self.remove, gone)
        os.chmod(gone, 0o755)
        for line in (bashrc, login):
            self.assertEqual(on_a_terminal(line, {"PATH": gone}), "")
        self.assertEqual(self.entries(self.home), [])
        # .bashrc on a terminal, the first use: the launcher makes the
        # user's directory.
        assert_wrapped(on_a_terminal(bashrc), 80, quotations("DEFAULT.DAT"))
        message = on_a_terminal(login)
        assert_wrapped(message, 72, [q for q in quotations("DEFAULT.DAT") if len(q.encode()) <= 200])
        self.assertEqual(on_a_terminal(login), message)
        status = shell("velmora-tool pick --short --one-line")
        self.assertIn(status[:-1], [q for q in quotations("DEFAULT.DAT") if len(q.encode()) <= 160])
        # cron: the crontab names the directory; /F writes quote.out there.
        self.assertIn("\n0 * * * * velmora /F\n", section)
        shell("velmora /F", {"VELMORA_HOME": home})
        with open(os.path.join(home, "quote.out"), "rb") as f:
            self.assert_a_quotation_of(home, "DEFAULT.DAT", f.read())
        with OwnedByTheUser(self.user, os.path.join(self.home, "my-fortunes")) as f:
            f.write(b"A cookie of my own.\n%\nAnother one.\n%\n")
        shell("velmora-tool import ~/my-fortunes && velmora-tool use my-fortunes.DAT")
        with open(os.path.join(home, "QUOTE.FIL"), "rb") as f:
            self.assertEqual(f.read(), b"my-fortunes.DAT\r\n")
        self.assertIn(shell("velmora-tool pick"), ["A cookie of my own.\n", "Another one.\n"])

    def test_the_login_message_script_under_env_i_reads_the_shipped_collections(self):
        script = os.path.join(self.prefix, "share", "velmora", "update-motd.d", "60-velmora")
        self.assertTrue(os.access(script, os.X_OK), script)
        with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
            self.assertIn("sudo ln -s /usr/share/velmora/update-motd.d/60-velmora "
                          "/etc/update-motd.d/60-velmora\n", f.read())
        # As pam_motd runs it: linked into update-motd.d, run by run-parts.
        motd = tempfile.mkdtemp(prefix="velmora-update-motd.d-")
        self.addCleanup(self.remove, motd)
        os.chmod(motd, 0o755)
        os.symlink(script, os.path.join(motd, "60-velmora"))
        run_parts = shutil.which("run-parts")
        with open(os.path.join(self.programs, "DEFAULT.DAT"), "rb") as f:
            shipped = [q for q in crlf_lines(f.read())[1:] if len(q.encode()) <= 200]
        nothing = {"HOME": None, "PATH": None, "LANG": None}
        # No environment at all (env -i), as the user and as root; then with
        # a HOME, an XDG_DATA_HOME and a VELMORA_HOME that would make or name
        # a directory: the message still comes from the shipped collections.
        for env, as_user in ((nothing, True), (nothing, False),
                             ({"XDG_DATA_HOME": os.path.join(self.home, "data"),
                               "VELMORA_HOME": self.home}, True)):
            with self.subTest(env=env, as_user=as_user):
                result = subprocess.run(
                    self.user_command([run_parts, "--lsbsysinit", motd], env, as_user),
                    cwd=self.elsewhere, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                    stderr=subprocess.PIPE)
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                out = result.stdout.decode("utf-8")
                self.assertTrue(all(len(line) <= 72 for line in out.splitlines()), out)
                self.assertIn(out.split(), [q.split() for q in shipped])
        self.assertEqual(self.entries(self.home), [])
        # A copy left behind once the package is gone prints nothing.
        copy = os.path.join(motd, "copy")
        shutil.copy(script, copy)
        result = subprocess.run(self.user_command([copy], nothing), cwd=self.elsewhere,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, b"", b""))

    def test_the_user_service_and_timer_pass_systemd_and_write_quote_out(self):
        analyze = shutil.which("systemd-analyze")
        self.assertIsNotNone(analyze, "systemd-analyze is missing (scripts/install-deps: systemd)")
        units = os.path.join(self.prefix, "lib" if KIND == "package" else "share",
                             "systemd", "user")
        with open(os.path.join(units, "velmora-quote.service")) as f:
            service = f.read()
        with open(os.path.join(units, "velmora-quote.timer")) as f:
            timer = f.read()
        # The service names the launcher under the prefix it was installed
        # into; here that tree lies elsewhere.
        installed = "/usr" if KIND == "package" else TREE
        command = "%s/bin/velmora /F" % installed
        self.assertIn("\nExecStart=%s\n" % command, service)
        for line in ("\nOnCalendar=hourly\n", "\nPersistent=true\n", "\nWantedBy=timers.target\n"):
            self.assertIn(line, timer)
        with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
            self.assertIn("\nsystemctl --user enable --now velmora-quote.timer\n", f.read())
        here = tempfile.mkdtemp(prefix="velmora-units-")
        self.addCleanup(self.remove, here)
        runtime = os.path.join(here, "runtime")
        os.makedirs(runtime)
        launcher = os.path.join(self.prefix, "bin", "velmora")

        def verify(exec_start):
            folder = tempfile.mkdtemp(dir=here)
            for name, text in (("velmora-quote.service",
                                service.replace("ExecStart=" + command, "ExecStart=" + exec_start)),
                               ("velmora-quote.timer", timer)):
                with open(os.path.join(folder, name), "w") as f:
                    f.write(text)
            # The Documentation= page is looked up among the installed ones.
            return subprocess.run(
                [analyze, "--user", "verify", os.path.join(folder, "velmora-quote.service"),
                 os.path.join(folder, "velmora-quote.timer")],
                env={"PATH": "/usr/bin:/bin", "XDG_RUNTIME_DIR": runtime,
                     "MANPATH": os.path.join(self.prefix, "share", "man")},
                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)

        result = verify(launcher + " /F")
        self.assertEqual((result.returncode, result.stdout), (0, ""))
        # The check can fail: a command that is not there.
        result = verify(launcher + "-missing /F")
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("velmora-missing", result.stdout)
        # The service's command as the user manager runs it: as the user, with
        # HOME and the manager's PATH and nothing else.
        result = subprocess.run(
            self.user_command([launcher, "/F"],
                              {"PATH": "/usr/local/bin:/usr/bin:/bin", "LANG": None}),
            cwd="/", stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, b"", b""))
        home = self.per_user_directory()
        with open(os.path.join(home, "quote.out"), "rb") as f:
            self.assert_a_quotation_of(home, "DEFAULT.DAT", f.read())

    def test_the_completion_offers_the_users_collections(self):
        completion = os.path.join(self.prefix, "share", "bash-completion", "completions",
                                  "velmora-tool")
        script = ('source "$1" && COMP_WORDS=(velmora-tool use P) && COMP_CWORD=2 && '
                  '_velmora_tool && printf "%s\\n" "${COMPREPLY[@]}"')
        path = {"PATH": os.path.join(self.prefix, "bin") + ":/usr/bin:/bin"}
        self.assertEqual(self.run_launcher("velmora", ["/F"]).returncode, 0)
        home = self.per_user_directory()
        with OwnedByTheUser(self.user, os.path.join(home, "PLAYS.DAT")) as f:
            f.write(b"Plays\r\nAll the world's a stage.\r\n")
        result = subprocess.run(self.user_command(["bash", "-c", script, "-", completion], path),
                                cwd=self.elsewhere, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertEqual(sorted(result.stdout.split()),
                         [b"PLAYS.DAT", b"POETS.DAT", b"PROVERBS.DAT"])

    def test_each_shell_finds_its_completion_and_offers_the_users_collections(self):
        # Each shell finds the installed file by its own search, as it finds
        # /usr/share: bash-completion and fish through XDG_DATA_DIRS, zsh
        # through its fpath.
        share = os.path.join(self.prefix, "share")
        env = {"PATH": os.path.join(self.prefix, "bin") + ":/usr/bin:/bin",
               "XDG_DATA_DIRS": share}
        self.assertEqual(self.run_launcher("velmora", ["/F"]).returncode, 0)
        home = self.per_user_directory()
        with OwnedByTheUser(self.user, os.path.join(home, "PLAYS.DAT")) as f:
            f.write(b"Plays\r\nAll the world's a stage.\r\n")
        expected = ["PLAYS.DAT", "POETS.DAT", "PROVERBS.DAT"]

        def run(argv):
            result = subprocess.run(self.user_command(argv, env), cwd=self.elsewhere,
                                    stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE, text=True)
            self.assertEqual((result.returncode, result.stderr), (0, ""), argv)
            return result.stdout

        bash = ("source /usr/share/bash-completion/bash_completion && "
                "__load_completion velmora-tool && COMP_WORDS=(velmora-tool use P) && "
                'COMP_CWORD=2 && _velmora_tool && printf "%s\\n" "${COMPREPLY[@]}"')
        self.assertEqual(sorted(run(["bash", "-c", bash]).split()), expected)
        fish = run(["fish", "-c", 'complete -C "velmora-tool use P"'])
        self.assertEqual(sorted(row.split("\t")[0] for row in fish.splitlines()), expected)
        # zsh completes only in an interactive shell: one in tmux, as the
        # user, with the installed directory on its fpath; Tab lists the three.
        with OwnedByTheUser(self.user, os.path.join(self.home, ".zshrc")) as f:
            f.write(("PS1='$ '\nfpath=(%s $fpath)\nautoload -Uz compinit && "
                     "compinit -u -d ~/.zcompdump\n"
                     % os.path.join(share, "zsh", "vendor-completions")).encode())
        with TmuxSession(term="tmux-256color", rows=25, cols=100) as tmux:
            tmux.run_in_shell(self.user_command(["zsh", "-i"], {**env, "ZDOTDIR": self.home,
                                                                "TERM": "tmux-256color"}))
            tmux.wait_for(lambda: tmux.screen()[0] == "$", what="the zsh prompt")
            tmux.send_text("velmora-tool use P")
            tmux.send_keys("Tab")
            tmux.wait_for(lambda: sorted(" ".join(tmux.screen()[1:]).split()) == expected,
                          what="the three collections listed")
            tmux.send_keys("C-u")
            tmux.send_text("exit")
            tmux.send_keys("Enter")
            self.assertEqual(tmux.wait_for_exit(), 0)

    def test_new_quote_file_in_a_terminal_records_the_choice_in_the_users_directory(self):
        with TmuxSession(term="tmux-256color", rows=25, cols=80) as tmux:
            launcher = os.path.join(self.prefix, "bin", "velmora")
            tmux.run_in_shell(self.user_command([launcher], {"TERM": "tmux-256color"}))
            tmux.wait_for(lambda: "Another One..." in tmux.screen_text(), what="the main window")
            tmux.send_keys("M-f", "n")
            tmux.wait_for(lambda: "Choose Quote File" in tmux.screen_text(), what="the list")
            tmux.send_keys("End")  # the last entry: PROVERBS.DAT
            tmux.wait_for(lambda: "PROVERBS.DAT" in tmux.screen()[6], what="the name in the box")
            tmux.send_keys("Enter")
            tmux.wait_for(lambda: "Old Proverbs" in tmux.screen_text(), what="the new title")
            tmux.send_keys("M-f", "x")
            self.assertEqual(tmux.wait_for_exit(), 0)
        home = self.per_user_directory()
        with open(os.path.join(home, "QUOTE.FIL"), "rb") as f:
            self.assertEqual(f.read(), b"PROVERBS.DAT\r\n")
        self.assertEqual(self.entries(home), COLLECTIONS + ["QUOTE.FIL"])


class OwnedByTheUser:
    """Opens a file for writing as the test's other user would own it."""

    def __init__(self, user, path):
        self.user, self.path = user, path

    def __enter__(self):
        self.file = open(self.path, "wb")
        return self.file

    def __exit__(self, *exc):
        self.file.close()
        if self.user is not None:
            os.chown(self.path, self.user.pw_uid, self.user.pw_gid)
        return False


class OwnPrefix(InstalledTree):
    """An install into a prefix of the user's own keeps every file beside the
    program, as a build directory does."""

    def test_file_output_writes_beside_the_program(self):
        before = self.entries(self.programs)
        result = self.run_launcher("velmora", ["/F"], as_user=False)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.entries(self.programs), sorted(before + ["quote.out"]))
        with open(os.path.join(self.programs, "quote.out"), "rb") as f:
            self.assert_a_quotation_of(self.programs, "DEFAULT.DAT", f.read())
        self.assertEqual(self.entries(self.home), [])

    def test_velmora_tool_chooses_beside_the_program(self):
        result = self.run_launcher("velmora-tool", ["use", "POETS.DAT"], as_user=False)
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        with open(os.path.join(self.programs, "QUOTE.FIL"), "rb") as f:
            self.assertEqual(f.read(), b"POETS.DAT\r\n")
        result = self.run_launcher("velmora-tool", ["pick"], as_user=False)
        self.assert_a_pick_of(self.programs, "POETS.DAT", result)
        self.assertEqual(self.entries(self.home), [])


class PackageForItsOwner(InstalledTree):
    """The package's launchers give every user, root too, a directory of
    their own: nothing is ever written under /usr."""

    def test_file_output_as_the_owner_of_the_files_still_writes_to_home(self):
        before = snapshot(self.root)
        result = self.run_launcher("velmora", ["/F"], as_user=False)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(snapshot(self.root), before)
        self.assertIn("quote.out", self.entries(self.per_user_directory()))

    def test_without_a_home_the_owner_of_the_files_writes_nothing_into_them_either(self):
        # A motd script runs as root, under env -i: root may write anything.
        before = snapshot(self.root)
        self.run_launcher = lambda name, args, env=None: InstalledTree.run_launcher(
            self, name, args, env, as_user=False)
        self.assert_no_home_no_writes({"HOME": None})
        self.assertEqual(snapshot(self.root), before)
        self.assertEqual(self.entries(self.home), [])


class Package(unittest.TestCase):
    """What the package says about itself and holds."""

    def field(self, name):
        return subprocess.run(["dpkg-deb", "-f", TREE, name], check=True, stdout=subprocess.PIPE,
                              text=True).stdout.strip()

    def contents(self):
        listing = subprocess.run(["dpkg-deb", "-c", TREE], check=True, stdout=subprocess.PIPE,
                                 text=True).stdout
        return {line.split()[5].lstrip(".") for line in listing.splitlines()}

    def test_its_name_and_dependencies_come_from_the_system(self):
        arch = subprocess.run(["dpkg", "--print-architecture"], check=True,
                              stdout=subprocess.PIPE, text=True).stdout.strip()
        self.assertEqual(os.path.basename(TREE),
                         "velmora_%s_%s.deb" % (self.field("Version"), arch))
        depends = [d.split()[0] for d in self.field("Depends").split(", ")]
        # ncursesw is linked dynamically, so its security updates reach the program.
        self.assertIn("libncursesw6", depends)
        self.assertIn("libc6", depends)

    def test_it_holds_both_programs_the_collections_the_copyright_and_the_completions(self):
        files = self.contents()
        for name in COLLECTIONS + ["velmora", "velmora-tool"]:
            self.assertIn("/usr/%s/%s" % (PROGRAM_DIR, name), files)
        for name in ("/usr/bin/velmora", "/usr/bin/velmora-tool",
                     "/usr/share/doc/velmora/copyright",
                     "/usr/share/bash-completion/completions/velmora-tool",
                     "/usr/share/zsh/vendor-completions/_velmora-tool",
                     "/usr/share/fish/vendor_completions.d/velmora-tool.fish"):
            self.assertIn(name, files)

    def test_its_section_is_fortunes_and_it_recommends_bash_completion(self):
        # Where fortune lives, so that a search of that section finds it.
        fortune = subprocess.run(["dpkg-query", "-W", "-f", "${Section}", "fortune-mod"],
                                 stdout=subprocess.PIPE, check=True, text=True).stdout
        self.assertEqual(fortune, "games")
        self.assertEqual(self.field("Section"), "games")
        self.assertEqual(self.field("Recommends"), "bash-completion")
        files = self.contents()
        for name in ("/usr/share/velmora/update-motd.d/60-velmora",
                     "/usr/lib/systemd/user/velmora-quote.service",
                     "/usr/lib/systemd/user/velmora-quote.timer"):
            self.assertIn(name, files)

    def test_its_completions_lie_where_each_shell_looks(self):
        # The directories bash-completion, zsh and fish search as Debian
        # builds them.
        with open("/usr/share/pkgconfig/bash-completion.pc") as f:
            self.assertIn("completionsdir=${datadir}/bash-completion/completions\n", f.read())
        fpath = subprocess.run(["zsh", "-fc", "print -rl -- $fpath"], check=True,
                               stdout=subprocess.PIPE, text=True).stdout.split("\n")
        self.assertIn("/usr/share/zsh/vendor-completions", fpath)
        with tempfile.TemporaryDirectory() as home:
            environment = {"HOME": home, "PATH": "/usr/bin:/bin"}
            fish = subprocess.run(["fish", "-c", "printf '%s\\n' $fish_complete_path"],
                                  check=True, env=environment, stdout=subprocess.PIPE,
                                  text=True).stdout.split("\n")
        self.assertIn("/usr/share/fish/vendor_completions.d", fish)

    def test_its_manual_pages_are_the_scdoc_sources_compressed(self):
        man = os.path.join(SOURCE, "man")
        sources = sorted(name for name in os.listdir(man) if name.endswith(".scd"))
        self.assertEqual(sources, ["velmora-files.5.scd", "velmora-tool.1.scd", "velmora.1.scd"])
        with tempfile.TemporaryDirectory() as root:
            subprocess.run(["dpkg-deb", "-x", TREE, root], check=True)
            for source in sources:
                page = source[:-len(".scd")]
                with open(os.path.join(man, source), "rb") as f:
                    roff = subprocess.run(["scdoc"], stdin=f, check=True,
                                          stdout=subprocess.PIPE).stdout
                installed = os.path.join(root, "usr/share/man/man%s/%s.gz" % (page[-1], page))
                with gzip.open(installed) as f:
                    self.assertEqual(f.read(), roff, page)

    def test_the_copyright_file_names_the_sources_of_the_collections(self):
        with tempfile.TemporaryDirectory() as root:
            subprocess.run(["dpkg-deb", "-x", TREE, root], check=True)
            with open(os.path.join(root, "usr/share/doc/velmora/copyright")) as f:
                copyright_text = f.read()
        with open(os.path.join(SOURCE, "samples", "SOURCES.md")) as f:
            self.assertIn(f.read(), copyright_text)


if __name__ == "__main__":
    unittest.main()
