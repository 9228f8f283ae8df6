"""Power cuts on a real ext4 file system: a small image file on a loop device,
the real programs writing into it, then a copy of the image taken without
sync, replayed by e2fsck and mounted read-only on a second loop device. Every
file a write replaced must hold its old contents or its new ones, never an
empty or a partial file; a file that the program made durable (everything but
quote.out) must hold the new contents.

Two cuts after the same writes:

- at once: the copy is taken as soon as the last program has ended, before
  the journal's next commit (the mount's commit interval is five minutes, so
  none comes on its own). What the programs did not commit themselves is
  lost here.
- after a journal commit: an unrelated file is written and fsynced, which
  makes ext4 commit everything the journal holds (the renames included), as
  its periodic commit a few seconds after a write does, without writing out
  the data still waiting for delayed allocation. This is the cut after which
  an unsynced replacement comes back as a file of 0 bytes.

The copy is read from the image's backing file, which holds exactly what the
file system sent to the loop device; /dev/loopN itself would also show
metadata that is still dirty in memory. A fresh file written without fsync
just before the cut shows that the copy is a real cut: absent at once, empty
after the commit.

Needs root, loop devices, mkfs.ext4 and e2fsck (e2fsprogs); skipped with the
reason otherwise. The mounts live in a private mount namespace where unshare
allows one, so that they go away with the test even when it is killed.

    test_power_cut.py VELMORA VELMORA_TOOL DRIVER SAMPLES_DIR
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

VELMORA = VELMORA_TOOL = DRIVER = SAMPLES = None
IMAGE_BYTES = 64 * 1024 * 1024
START_VALUE = 90
# Delayed allocation and the flush when a file is renamed over another are
# ext4's defaults, named here because the cut depends on them; the commit
# interval is long so that only the programs' own syncs and the test's
# deliberate commit reach the device.
MOUNT_OPTIONS = "loop,data=ordered,delalloc,auto_da_alloc,commit=300"


def crlf(lines):
    return b"".join(line + b"\r\n" for line in lines)


def binary(lines):
    """A binary collection as the converter writes it."""
    out = bytearray(b"Quote Binary File 1.20" + struct.pack("<h", len(lines)))
    position = 25 + 6 * len(lines)
    for line in lines:
        out += struct.pack("<ih", position, len(line))
        position += len(line)
    for line in lines:
        k = START_VALUE
        for p in line:
            out.append((p + k) % 256)
            k = p
    return bytes(out)


def proverbs(title, count):
    return [title] + [b"%s %d: a stitch in time saves nine." % (title, i) for i in range(1, count)]


MAXIMS = [b"Delphic maxims", b"Know thyself.", b"Nothing in excess.", b"Know your opportunity."]
# Large enough that the converter writes in several blocks.
OTHER = proverbs(b"Other proverbs", 3000)
FRESH = proverbs(b"Fresh proverbs", 500)
SOURCE_OLD = proverbs(b"Source, first edition", 40)
SOURCE_NEW = proverbs(b"Source, second edition", 60)


def run(command, **options):
    return subprocess.run(command, capture_output=True, **options)


def why_not_runnable():
    """The reason this machine cannot simulate a cut, or None."""
    if os.geteuid() != 0:
        return "needs root to attach loop devices and mount (CI runs as root)"
    for tool in ("mkfs.ext4", "e2fsck", "losetup", "mount", "umount"):
        if shutil.which(tool) is None:
            return "%s is missing (apt-get install e2fsprogs mount)" % tool
    if not os.path.exists("/dev/loop-control") and not os.path.exists("/dev/loop0"):
        return "no loop devices on this machine (/dev/loop-control is missing)"
    probe = run(["losetup", "--find"])
    if probe.returncode != 0:
        return "no free loop device: " + probe.stderr.decode(errors="replace").strip()
    return None


class Layout:
    """The files laid out before the writes, the writes, and what each file
    may hold after a cut: the old contents (None: no such file before) and
    the new, read back from the live mount once the writes are done."""

    def __init__(self, mount, scratch):
        self.mount = mount
        self.scratch = scratch
        self.old = {}
        self.new = {}
        self.durable = set()

    def path(self, name):
        return os.path.join(self.mount, name)

    def put(self, name, data):
        os.makedirs(os.path.dirname(self.path(name)), exist_ok=True)
        with open(self.path(name), "wb") as f:
            f.write(data)

    def target(self, name, old, durable=True):
        """A file a write replaces (or makes, when `old` is None)."""
        self.old[name] = old
        if old is not None:
            self.put(name, old)
        if durable:
            self.durable.add(name)

    def prepare(self):
        # velmora-tool and /F in one collection directory.
        self.put("tool/MAXIMS.DAT", crlf(MAXIMS))
        self.put("tool/OTHER.DAT", crlf(OTHER))
        self.put("tool/FRESH.DAT", crlf(FRESH))
        self.put("tool/SOURCE.BIN", binary(SOURCE_NEW))
        self.target("tool/QUOTE.FIL", b"MAXIMS.DAT\r\n")
        # quote.out is rewritten on every /F and not synced (see README).
        self.target("tool/quote.out", b"Before the cut.\r\n", durable=False)
        self.target("tool/OTHER.BIN", binary(MAXIMS))
        self.target("tool/FRESH.BIN", None)
        self.target("tool/IMPORTED.DAT", crlf([b"imported", b"An earlier import."]))
        self.target("tool/SOURCE.DAT", crlf(SOURCE_OLD))
        self.target("tool/maxims.cookies", b"An earlier export.\n%\n")
        # What the windows write, through the driver.
        self.put("window/OTHER.DAT", crlf(OTHER))
        self.put("window/FRESH.DAT", crlf(FRESH))
        self.put("window/MAXIMS.DAT", crlf(MAXIMS))
        self.target("window/QUOTE.FIL", b"MAXIMS.DAT\r\n")
        self.target("window/OTHER.BIN", binary(MAXIMS))
        self.target("window/FRESH.BIN", None)
        # init makes a directory of its own and copies the shipped collections.
        shipped = os.listdir(SAMPLES)
        for name in sorted(n for n in shipped if n.upper().endswith((".DAT", ".BIN"))):
            self.target("home/velmora/" + name, None)
        self.target("home/velmora/QUOTE.FIL", None)
        # The cookie file to import comes from outside the image.
        self.cookies = os.path.join(self.scratch, "imported")
        with open(self.cookies, "wb") as f:
            f.write(b"Waste not, want not.\n%\nA penny saved is a penny earned.\n%\n")
        # The programs as installed: velmora-tool's directory holds the
        # shipped collections that init copies.
        self.install = os.path.join(self.scratch, "install")
        os.makedirs(self.install)
        shutil.copy(VELMORA_TOOL, self.install)
        for name in shipped:
            shutil.copy(os.path.join(SAMPLES, name), self.install)

    def write(self, test):
        tool = os.path.join(self.install, os.path.basename(VELMORA_TOOL))
        home = self.path("tool")
        environment = {k: v for k, v in os.environ.items() if k != "VELMORA_HOME"}
        environment["VELMORA_HOME"] = home
        commands = [
            [tool, "use", "OTHER.DAT"],
            [tool, "convert", "OTHER.DAT"],
            [tool, "convert", "FRESH.DAT"],
            [tool, "import", self.cookies],
            [tool, "extract", "SOURCE.BIN"],
            [tool, "export", "MAXIMS.DAT", "-o", self.path("tool/maxims.cookies")],
            [tool, "init", self.path("home/velmora")],
            [DRIVER, "pointer", self.path("window"), "OTHER.DAT"],
            [DRIVER, "convert", self.path("window/OTHER.DAT"), self.path("window/OTHER.BIN")],
            [DRIVER, "convert", self.path("window/FRESH.DAT"), self.path("window/FRESH.BIN")],
            # Last, so that no other program's sync commits its rename.
            [VELMORA, "/F"],
        ]
        for command in commands:
            result = run(command, env=environment, cwd=self.scratch)
            test.assertEqual(result.returncode, 0, "%s: %r" % (command, result.stderr))
        for name in self.old:
            with open(self.path(name), "rb") as f:
                self.new[name] = f.read()
            test.assertNotEqual(self.new[name], self.old[name], name + " was not rewritten")
            test.assertTrue(self.new[name], name + " was written empty")


def describe(data, old, new):
    if data is None:
        return "missing" if old is not None else "absent (as before)"
    if data == new:
        return "new"
    if data == old:
        return "old"
    if not data:
        return "EMPTY"
    if new.startswith(data) or (old is not None and old.startswith(data)):
        return "PARTIAL (%d bytes)" % len(data)
    if not data.strip(b"\0"):
        return "ZEROS (%d bytes)" % len(data)
    return "OTHER (%d bytes)" % len(data)


class PowerCut(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        reason = why_not_runnable()
        if reason:
            raise unittest.SkipTest(reason)

    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="velmora-power-cut-")
        self.addCleanup(shutil.rmtree, self.scratch, True)
        self.image = os.path.join(self.scratch, "live.img")
        with open(self.image, "wb") as f:
            f.truncate(IMAGE_BYTES)
        made = run(["mkfs.ext4", "-q", "-F", "-b", "4096", "-E",
                    "lazy_itable_init=0,lazy_journal_init=0", self.image])
        self.assertEqual(made.returncode, 0, made.stderr)
        self.live = self.mount(self.image, "live", MOUNT_OPTIONS)

    def mount(self, image, name, options):
        point = os.path.join(self.scratch, name)
        os.mkdir(point)
        mounted = run(["mount", "-t", "ext4", "-o", options, image, point])
        if mounted.returncode != 0:
            self.fail("mount %s: %s" % (image, mounted.stderr.decode(errors="replace").strip()))
        # A loop device attached by mount -o loop is let go when it is
        # unmounted.
        self.addCleanup(self.unmount, point)
        return point

    def unmount(self, point):
        if run(["umount", point]).returncode != 0:
            run(["umount", "-l", point])

    def cut(self, name):
        """A copy of what reached the device, replayed and mounted read-only."""
        copy = os.path.join(self.scratch, name + ".img")
        with open(self.image, "rb") as source, open(copy, "wb") as target:
            shutil.copyfileobj(source, target, 1 << 20)
        # 0: clean, 1: errors corrected (the journal replayed, orphans freed).
        checked = run(["e2fsck", "-f", "-y", copy])
        self.assertLess(checked.returncode, 4,
                        "e2fsck after the %s cut: %s" % (name, checked.stdout.decode(errors="replace")))
        return self.mount(copy, name, "loop,ro")

    def test_every_file_holds_its_old_or_its_new_contents_after_a_cut(self):
        layout = Layout(self.live, self.scratch)
        layout.prepare()
        # The state before the writes is on the device, as after any quiet
        # time (syncfs of the image's file system alone).
        synced = run(["sync", "--file-system", self.live])
        self.assertEqual(synced.returncode, 0, synced.stderr)
        layout.write(self)
        canary = os.path.join(self.live, "unsynced")
        with open(canary, "wb") as f:
            f.write(b"written after the programs, never synced\n")
        cuts = [("at once", self.cut("at-once"))]
        # Any fsync makes ext4 commit its whole journal transaction.
        with open(os.path.join(self.live, "commit"), "wb") as f:
            f.write(b"commit\n")
            f.flush()
            os.fsync(f.fileno())
        cuts.append(("after a journal commit", self.cut("after-commit")))

        failures = []
        print("\n%-28s %-22s %-22s" % ("file", cuts[0][0], cuts[1][0]))
        for name in sorted(layout.old):
            old, new = layout.old[name], layout.new[name]
            states = []
            for when, point in cuts:
                try:
                    with open(os.path.join(point, name), "rb") as f:
                        data = f.read()
                except FileNotFoundError:
                    data = None
                state = describe(data, old, new)
                states.append(state)
                allowed = {"new"} if name in layout.durable else {"new", "old", "absent (as before)"}
                if state not in allowed:
                    failures.append("%s after the cut %s: %s (wanted %s)"
                                    % (name, when, state, " or ".join(sorted(allowed))))
            print("%-28s %-22s %-22s" % (name, *states))

        # The copies are real cuts: the file written last and never synced is
        # not there at once, and only its empty shell after the commit.
        at_once = os.path.join(cuts[0][1], "unsynced")
        after = os.path.join(cuts[1][1], "unsynced")
        self.assertFalse(os.path.exists(at_once),
                         "the copy at once holds a file nothing committed: it is no power cut")
        self.assertTrue(os.path.exists(after),
                        "the journal commit did not reach the copy: the cut shows nothing")
        self.assertEqual(os.path.getsize(after), 0,
                         "the copy holds data nothing flushed: it is no power cut")
        self.assertEqual(failures, [], "\n".join(failures))


def main():
    global VELMORA, VELMORA_TOOL, DRIVER, SAMPLES
    if len(sys.argv) < 5:
        print(__doc__, file=sys.stderr)
        return 2
    VELMORA, VELMORA_TOOL, DRIVER, SAMPLES = (os.path.abspath(a) for a in sys.argv[1:5])
    # A private mount namespace: the mounts end with the test, however it ends.
    if os.environ.get("VELMORA_POWER_CUT_NAMESPACE") != "1" and os.geteuid() == 0 \
            and shutil.which("unshare"):
        environment = dict(os.environ, VELMORA_POWER_CUT_NAMESPACE="1")
        inner = ["unshare", "--mount", "--propagation", "private", sys.executable,
                 os.path.abspath(__file__), *sys.argv[1:]]
        if run(["unshare", "--mount", "--propagation", "private", "true"]).returncode == 0:
            return subprocess.call(inner, env=environment)
    unittest.main(argv=[sys.argv[0]] + sys.argv[5:], verbosity=2)


if __name__ == "__main__":
    sys.exit(main())
