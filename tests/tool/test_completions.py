"""The zsh and fish completions of velmora-tool, each in its own shell, held
to the bash completion's standard: the words they offer are the program's
(its subcommands, and each subcommand's options as its usage shows them), the
collection names come from the directory the command line names, before or
after the subcommand, and names that would be code to a shell complete to
themselves in an interactive shell in tmux, where Enter then runs the command
line the completion made and nothing a name holds runs.

    test_completions.py SOURCE_DIR VELMORA_TOOL
"""

import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e", "terminal"))
from tmux_session import TmuxSession, tmux_available  # noqa: E402

SOURCE = TOOL = None

# Collection names that would be code to a shell, each a file of that name
# whose one quotation is "from NAME".
HOSTILE = ["$(touch PWNED).DAT", "`touch PWNED`.DAT", "a b.DAT", "it's \"q\".DAT",
           "new\nline.DAT", "*.DAT", "t\tab;x|y&z>w.DAT"]


def usage(tool, *args):
    return subprocess.run([tool, *args, "--help"], stdout=subprocess.PIPE, check=True,
                          text=True).stdout


def usage_subcommands(tool):
    section = usage(tool).split("\nSubcommands:\n", 1)[1]
    return sorted(line.split()[0] for line in section.splitlines() if line.startswith("  "))


def usage_options(tool, subcommand):
    """Each option of the subcommand's usage as the set of its spellings."""
    section = usage(tool, subcommand).split("\nOptions:\n", 1)[1]
    return [set(line.split()[0].split(",")) for line in section.splitlines()
            if line.startswith("  -")]


class Sandbox:
    """A home holding a collection directory whose name has a blank in it, a
    directory of hostile names, and velmora-tool on PATH."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="velmora-completions-")
        self.home = os.path.join(self.root, "home")
        self.collections = os.path.join(self.home, "my quotes")
        self.hostile = os.path.join(self.root, "hostile")
        self.bin = os.path.join(self.root, "bin")
        for folder in (self.collections, self.hostile, self.bin):
            os.makedirs(folder)
        shutil.copy(TOOL, os.path.join(self.bin, "velmora-tool"))
        for name in ("SAYINGS.DAT", "SONGS.DAT", "PROVERBS.DAT"):
            with open(os.path.join(self.collections, name), "wb") as f:
                f.write(b"Title\r\none\r\n")
        for name in HOSTILE:
            with open(os.path.join(self.hostile, name), "wb") as f:
                f.write(b"Title\r\nfrom " + name.encode() + b"\r\n")
        self.env = {"HOME": self.home, "PATH": self.bin + ":/usr/bin:/bin",
                    "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", "TERM": "tmux-256color"}

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def nothing_ran(self):
        return not any("PWNED" in names for _, _, names in os.walk(self.root))


class Zsh:
    """An interactive zsh with the completion on its fpath and compinit run.
    compadd is wrapped to record every word the completion offers for the
    word under the cursor (after zsh's own matching), NUL-ended, in a file."""

    name = "zsh"
    command = "zsh"
    # Typed before Tab, as a user quotes the start of each hostile name.
    prefixes = ["\\$", "\\`", "a", "it", "new", "\\*", "t"]

    def __init__(self, sandbox):
        self.sandbox = sandbox
        self.rc = os.path.join(sandbox.root, "zdotdir")
        os.makedirs(self.rc)
        self.words = os.path.join(sandbox.root, "zsh-words")
        with open(os.path.join(self.rc, ".zshrc"), "w") as f:
            f.write("""PS1='$ '
fpath=(%(completion)s $fpath)
autoload -Uz compinit && compinit -u -d %(rc)s/.zcompdump
compadd() {
  local -a offered
  if (( ${@[(I)-[OAD]*]} )); then builtin compadd "$@"; return; fi
  builtin compadd -O offered "$@"
  (( $#offered )) && print -rn -- "${(pj:\\0:)offered}"$'\\0' >> %(words)s
  builtin compadd "$@"
}
""" % {"completion": shlex.quote(os.path.join(SOURCE, "completion", "zsh")),
       "rc": shlex.quote(self.rc), "words": shlex.quote(self.words)})

    def start_line(self):
        return "exec env ZDOTDIR=%s zsh -i" % shlex.quote(self.rc)


class Fish:
    """An interactive fish without the user's configuration, the completion
    sourced."""

    name = "fish"
    command = "fish"
    # fish reads a star in the typed word as a wildcard even when it is
    # escaped, and then offers the word itself: "\*." reaches "*.DAT".
    prefixes = ["\\$", "`", "a", "it", "new", "\\*.", None]

    def __init__(self, sandbox):
        self.sandbox = sandbox
        self.config = os.path.join(sandbox.root, "config.fish")
        self.completion = os.path.join(SOURCE, "completion", "fish", "velmora-tool.fish")
        with open(self.config, "w") as f:
            f.write("function fish_prompt; printf '$ '; end\n"
                    "function fish_greeting; end\n"
                    "source %s\n" % shlex.quote(self.completion))

    def start_line(self):
        return "exec fish --no-config -i -C %s" % shlex.quote("source " + self.config)


class Completion:
    """The tests, for each shell."""

    shell = None

    def setUp(self):
        if shutil.which(self.shell.command) is None:
            self.fail("%s is missing (scripts/install-deps installs it)" % self.shell.command)
        if not tmux_available():
            self.fail("tmux is missing (scripts/install-deps installs it)")
        self.sandbox = Sandbox()
        self.addCleanup(self.sandbox.close)
        self.driver = self.shell(self.sandbox)
        self.tmux = TmuxSession(rows=50, cols=200, env=self.sandbox.env)
        self.tmux.__enter__()
        self.addCleanup(self.tmux.close)
        self.tmux.send_text("export HOME=%s PATH=%s && cd %s && %s" % (
            shlex.quote(self.sandbox.home), shlex.quote(self.sandbox.env["PATH"]),
            shlex.quote(self.sandbox.collections), self.driver.start_line()))
        self.tmux.send_keys("Enter")
        self.sync_count = 0
        self.sync()

    def sync(self):
        """Waits until the shell has done everything typed so far."""
        self.sync_count += 1
        marker = os.path.join(self.sandbox.root, "sync")
        self.tmux.send_keys("C-u")
        self.tmux.send_text("echo %d > %s" % (self.sync_count, shlex.quote(marker)))
        self.tmux.send_keys("Enter")

        def done():
            try:
                with open(marker) as f:
                    return f.read().strip() == str(self.sync_count)
            except OSError:
                return False
        self.tmux.wait_for(done, what="the shell to take what was typed")
        self.tmux.send_keys("C-l")

    def offered(self, line):
        """The words the completion offers at the end of `line`."""
        if self.shell is Fish:
            done = subprocess.run(
                ["fish", "--no-config", "-c", 'source $argv[1]; complete -C $argv[2]',
                 self.driver.completion, line],
                cwd=self.sandbox.collections, env=self.sandbox.env, stdout=subprocess.PIPE,
                stderr=subprocess.PIPE, text=True, timeout=60)
            self.assertEqual(done.stderr, "")
            return sorted({row.split("\t")[0] for row in done.stdout.splitlines()})
        if os.path.exists(self.driver.words):
            os.remove(self.driver.words)
        self.tmux.send_text(line)
        self.tmux.send_keys("Tab")
        self.sync()
        if not os.path.exists(self.driver.words):
            return []
        with open(self.driver.words, "rb") as f:
            words = f.read().decode().split("\0")[:-1]
        # An option that takes its value after "=" is offered with it.
        return sorted({word.rstrip("=") for word in words})

    def test_the_subcommands_offered_are_the_programs(self):
        offered = [w for w in self.offered("velmora-tool ") if not w.startswith("-")]
        self.assertEqual(offered, usage_subcommands(TOOL))

    def test_each_subcommand_offers_the_options_its_usage_shows(self):
        for subcommand in usage_subcommands(TOOL):
            with self.subTest(subcommand=subcommand):
                options = usage_options(TOOL, subcommand)
                offered = set(self.offered("velmora-tool %s -" % subcommand))
                for spellings in options:
                    self.assertTrue(spellings & offered, "none of %s offered" % spellings)
                shown = set().union(*options) | {"--dir", "--raw"}
                self.assertEqual(offered - shown, set())
                self.assertTrue({"--dir", "--raw"} <= offered, offered)

    def test_the_collections_of_the_directory_named_before_or_after_the_subcommand(self):
        quoted = "'%s'" % self.sandbox.collections
        cases = [
            ("velmora-tool --dir %s use S" % quoted, ["SAYINGS.DAT", "SONGS.DAT"]),
            ("velmora-tool use --dir %s SO" % quoted, ["SONGS.DAT"]),
            ("velmora-tool --dir ~/my\\ quotes use P", ["PROVERBS.DAT"]),
            ("velmora-tool --raw --dir \"%s\" export SA" % self.sandbox.collections,
             ["SAYINGS.DAT"]),
            # The program's own directory holds no collection.
            ("velmora-tool use S", []),
        ]
        for line, expected in cases:
            with self.subTest(line=line):
                self.assertEqual(self.offered(line), expected)

    def test_hostile_names_complete_to_themselves_and_nothing_runs(self):
        # From an empty directory, so that only the collections of --dir
        # are offered, not the files of the current directory.
        elsewhere = os.path.join(self.sandbox.root, "elsewhere")
        os.makedirs(elsewhere)
        self.tmux.send_text("cd %s" % shlex.quote(elsewhere))
        self.tmux.send_keys("Enter")
        self.sync()
        for name, prefix in zip(HOSTILE, self.shell.prefixes):
            if prefix is None:
                continue
            with self.subTest(name=name):
                typed = "velmora-tool --dir ../hostile pick " + prefix
                self.tmux.send_text(typed)
                self.tmux.send_keys("Tab")
                # The completion has written the name into the line.
                self.tmux.wait_for(lambda: not self.tmux.screen_text().rstrip().endswith(typed),
                                   what="the completion of " + prefix)
                self.tmux.send_keys("Enter")
                # What the pick prints last: the name after its last tab or line feed.
                expected = name.replace("\t", "\n").split("\n")[-1]
                self.tmux.wait_for(
                    lambda: any(expected in row and "velmora-tool" not in row
                                for row in self.tmux.screen()),
                    what="the pick from " + repr(name))
                self.sync()
        self.assertTrue(self.sandbox.nothing_ran(), "a name ran as code")
        self.assertEqual(os.listdir(elsewhere), [])


class ZshCompletion(Completion, unittest.TestCase):
    shell = Zsh


class FishCompletion(Completion, unittest.TestCase):
    shell = Fish

    def test_a_name_holding_a_tab_is_never_offered_cut_short(self):
        # fish takes a tab in a completion for the start of its description.
        done = subprocess.run(
            ["fish", "--no-config", "-c", "source $argv[1]; complete -C $argv[2]",
             self.driver.completion, "velmora-tool --dir . use t"],
            cwd=self.sandbox.hostile, env=self.sandbox.env, stdout=subprocess.PIPE, text=True,
            timeout=60)
        offered = {row.split("\t")[0] for row in done.stdout.splitlines()}
        self.assertNotIn("t", offered)
        self.assertTrue(offered, "fish offered nothing at all")


if __name__ == "__main__":
    SOURCE, TOOL = (os.path.abspath(a) for a in sys.argv[1:3])
    unittest.main(argv=sys.argv[:1] + sys.argv[3:])
