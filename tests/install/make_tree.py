"""Makes the installed trees that test_installed.py runs the programs from.

    make_tree.py install BUILD_DIR OUT_DIR PROGRAM_DIR
                                             cmake --install BUILD_DIR into
        OUT_DIR/prefix, then checks that the install manifest names every
        installed file and nothing else
    make_tree.py package SOURCE_DIR OUT_DIR  make package into OUT_DIR (its
        own build directory there), which fails on a lintian error

Exits non-zero, saying why, when either goes wrong.
"""

import glob
import os
import shutil
import subprocess
import sys


def installed_files(prefix):
    found = set()
    for directory, _, names in os.walk(prefix):
        for name in names:
            found.add(os.path.join(directory, name))
    return found


def make_install_tree(build, out, program_dir):
    shutil.rmtree(out, ignore_errors=True)
    prefix = os.path.join(out, "prefix")
    subprocess.run(["cmake", "--install", build, "--prefix", prefix], check=True,
                   stdout=subprocess.DEVNULL)
    with open(os.path.join(build, "install_manifest.txt")) as f:
        manifest = {line.strip() for line in f if line.strip()}
    found = installed_files(prefix)
    if manifest != found:
        print("installed but not in the manifest: %s" % sorted(found - manifest))
        print("in the manifest but not installed: %s" % sorted(manifest - found))
        return 1
    expected = ["bin/velmora", "bin/velmora-tool", program_dir + "/velmora",
                program_dir + "/velmora-tool", program_dir + "/DEFAULT.DAT",
                program_dir + "/QUOTE.FIL", "share/bash-completion/completions/velmora-tool",
                "share/zsh/vendor-completions/_velmora-tool",
                "share/fish/vendor_completions.d/velmora-tool.fish",
                "share/velmora/update-motd.d/60-velmora",
                "share/systemd/user/velmora-quote.service",
                "share/systemd/user/velmora-quote.timer",
                "share/man/man1/velmora.1.gz", "share/man/man1/velmora-tool.1.gz",
                "share/man/man5/velmora-files.5.gz"]
    for name in expected:
        if os.path.join(prefix, name) not in found:
            print("%s was not installed; the manifest holds %s" % (name, sorted(manifest)))
            return 1
    print("installed %d files, each in the manifest" % len(found))
    return 0


def make_package(source, out):
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    environment = {k: v for k, v in os.environ.items()
                   if k not in ("MAKEFLAGS", "MFLAGS", "MAKELEVEL", "VELMORA_HOME")}
    subprocess.run(["make", "-C", source, "package", "JOBS=4",
                    "PACKAGE_BUILD=" + os.path.join(out, "build"), "PACKAGE_OUT=" + out],
                   check=True, env=environment)
    packages = glob.glob(os.path.join(out, "velmora_*.deb"))
    if len(packages) != 1:
        print("make package left %r" % packages)
        return 1
    return 0


def main():
    kind, where, out = sys.argv[1:4]
    if kind == "install":
        return make_install_tree(where, out, sys.argv[4])
    return make_package(where, out)


if __name__ == "__main__":
    sys.exit(main())
