"""Checks that the README's package list is the one scripts/install-deps
installs: the lines between its two markers must be what
`scripts/install-deps --readme` prints.

    readme_packages.py SOURCE_DIR
"""

import os
import subprocess
import sys

BEGIN = "<!-- the package list: scripts/install-deps --readme prints it -->"
END = "<!-- end of the package list -->"


def main():
    source = sys.argv[1]
    with open(os.path.join(source, "README.md")) as f:
        readme = f.read()
    if BEGIN not in readme or END not in readme:
        print("README.md lacks the markers around its package list")
        return 1
    shown = readme.split(BEGIN, 1)[1].split(END, 1)[0].strip("\n")
    wanted = subprocess.run(["bash", os.path.join(source, "scripts", "install-deps"), "--readme"],
                            check=True, stdout=subprocess.PIPE, text=True).stdout.strip("\n")
    if shown != wanted:
        print("README.md lists:\n%s\nscripts/install-deps installs:\n%s" % (shown, wanted))
        print("put the second between the markers in README.md")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
