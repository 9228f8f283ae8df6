#!/usr/bin/env python3
"""Builds the benchmark collections from Debian's fortune cookies.

usage: corpora.py FORTUNE_DIR OUT_DIR [--huge]

Writes into OUT_DIR:
  cookies.dat        a Velmora text collection: a title line, then every cookie
                     as one quotation per CR LF line; the cookie's own line
                     breaks stay inside the line as bare LF
  cookies-25m.dat    the same title, the cookies repeated to about 25 MB
  cookies-100m.dat   the same title, the cookies repeated to about 100 MB
  cookies-32k.dat    the same title and 32,766 quotations, the cookies over
                     again from the first: the most a binary collection holds
  cookies-1g.dat     (only with --huge) the cookies repeated to about 1 GB
  fortune/cookies    the same cookies in fortune's own format ("%" lines)
  fortune/cookies-100m  those repeated like cookies-100m.dat
  fortune/cookies-32k   the quotations of cookies-32k.dat
A summary line per file goes to standard output.
"""

import os
import sys

TITLE = b"Debian fortune cookies (benchmark corpus)"
MB = 1000 * 1000
# The quotations a binary collection holds at most: 32,767 entries, the title
# one of them.
MOST_QUOTATIONS = 32766


def read_cookies(fortune_dir):
    """Every non-empty cookie of every collection, in file name order."""
    cookies = []
    for name in sorted(os.listdir(fortune_dir)):
        path = os.path.join(fortune_dir, name)
        # The collections are the plain names; NAME.dat is strfile's index and
        # NAME.u8 a link to the same text.
        if "." in name or not os.path.isfile(path) or os.path.islink(path):
            continue
        with open(path, "rb") as f:
            lines = f.read().split(b"\n")
        current = []
        for line in lines:
            if line == b"%":
                if current and any(current):
                    cookies.append(b"\n".join(current).rstrip(b"\n"))
                current = []
            else:
                current.append(line)
        if current and any(current):
            cookies.append(b"\n".join(current).rstrip(b"\n"))
    for cookie in cookies:
        # A CR, NUL or byte 26 inside a cookie would change the line structure
        # of the text collection; the Debian data holds none.
        if b"\r" in cookie or b"\0" in cookie or b"\x1a" in cookie:
            raise SystemExit("a cookie holds CR, NUL or byte 26; the corpus would be wrong")
    return cookies


def write_repeated(path, head, body, target_bytes):
    """head once, then body as often as it takes to reach target_bytes."""
    copies = max(1, -(-(target_bytes - len(head)) // len(body)))
    with open(path, "wb") as f:
        f.write(head)
        for _ in range(copies):
            f.write(body)
    return copies


def report(path, lines, copies=1):
    print(f"{os.path.basename(path)}: {os.path.getsize(path)} bytes, {lines * copies} quotations")


def main():
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    fortune_dir, out_dir = sys.argv[1], sys.argv[2]
    huge = "--huge" in sys.argv[3:]
    os.makedirs(os.path.join(out_dir, "fortune"), exist_ok=True)
    cookies = read_cookies(fortune_dir)

    head = TITLE + b"\r\n"
    body = b"".join(c + b"\r\n" for c in cookies)
    fortune_body = b"".join(c + b"\n%\n" for c in cookies)

    if huge:
        path = os.path.join(out_dir, "cookies-1g.dat")
        report(path, len(cookies), write_repeated(path, head, body, 1000 * MB))
        return

    path = os.path.join(out_dir, "cookies.dat")
    report(path, len(cookies), write_repeated(path, head, body, 0))
    path = os.path.join(out_dir, "cookies-25m.dat")
    report(path, len(cookies), write_repeated(path, head, body, 25 * MB))
    path = os.path.join(out_dir, "cookies-100m.dat")
    report(path, len(cookies), write_repeated(path, head, body, 100 * MB))
    most = [cookies[i % len(cookies)] for i in range(MOST_QUOTATIONS)]
    path = os.path.join(out_dir, "cookies-32k.dat")
    with open(path, "wb") as f:
        f.write(head + b"".join(c + b"\r\n" for c in most))
    report(path, len(most))
    path = os.path.join(out_dir, "fortune", "cookies")
    report(path, len(cookies), write_repeated(path, b"", fortune_body, 0))
    path = os.path.join(out_dir, "fortune", "cookies-100m")
    report(path, len(cookies), write_repeated(path, b"", fortune_body, 100 * MB))
    path = os.path.join(out_dir, "fortune", "cookies-32k")
    with open(path, "wb") as f:
        f.write(b"".join(c + b"\n%\n" for c in most))
    report(path, len(most))


if __name__ == "__main__":
    main()
