#!/usr/bin/env python3
"""usage: check_pick.py COLLECTION QUOTE_OUT [--lf]

Fails unless QUOTE_OUT holds exactly one CR LF line (with --lf: one
quotation ended by one LF, as velmora-tool prints it) that is one of the
quotations of the text collection COLLECTION (never its title). The benchmark
runs this before it times a case, so a fast run that picks nothing cannot pass.
"""

import sys


def main():
    collection, quote_out = sys.argv[1], sys.argv[2]
    end = b"\n" if "--lf" in sys.argv[3:] else b"\r\n"
    with open(collection, "rb") as f:
        # The corpora hold no NUL, byte 26 or bare CR, so a split at CR LF
        # gives exactly the lines the program reads.
        lines = f.read().split(b"\r\n")
    if lines and lines[-1] == b"":
        lines.pop()
    quotations = set(lines[1:])
    with open(quote_out, "rb") as f:
        out = f.read()
    if not out.endswith(end) or b"\r" in out[:-len(end)]:
        raise SystemExit(f"{quote_out}: not one line ended by {end!r}")
    if out[:-len(end)] not in quotations:
        raise SystemExit(f"{quote_out}: not a quotation of {collection}")


if __name__ == "__main__":
    main()
