"""Checks that the shipped program, linked static, keeps the hardening of a
position-independent executable: it loads at a random address (ELF type DYN,
no interpreter), its relocated data turns read-only after the start (a
GNU_RELRO segment), its stack is not executable, and no segment is both
writable and executable.

    static_hardening.py PROGRAM
"""
import struct
import sys

PT_INTERP = 3
PT_LOAD = 1
PT_GNU_STACK = 0x6474E551
PT_GNU_RELRO = 0x6474E552
PF_X, PF_W = 1, 2
ET_DYN = 3


def program_headers(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"\x7fELF" or data[4] != 2 or data[5] != 1:
        raise SystemExit("%s: not a 64-bit little-endian ELF file" % path)
    e_type = struct.unpack_from("<H", data, 16)[0]
    e_phoff = struct.unpack_from("<Q", data, 32)[0]
    e_phentsize, e_phnum = struct.unpack_from("<HH", data, 54)
    headers = []
    for i in range(e_phnum):
        p_type, p_flags = struct.unpack_from("<II", data, e_phoff + i * e_phentsize)
        headers.append((p_type, p_flags))
    return e_type, headers


def problems(path):
    e_type, headers = program_headers(path)
    types = [t for t, _ in headers]
    found = []
    if e_type != ET_DYN:
        found.append("ELF type %d, not a position-independent executable" % e_type)
    if PT_INTERP in types:
        found.append("it names a dynamic loader: not linked static")
    if PT_GNU_RELRO not in types:
        found.append("no GNU_RELRO segment: relocated data stays writable")
    stacks = [flags for t, flags in headers if t == PT_GNU_STACK]
    if not stacks:
        found.append("no GNU_STACK segment: the stack would be executable")
    elif stacks[0] & PF_X:
        found.append("the stack is executable")
    for t, flags in headers:
        if t == PT_LOAD and flags & PF_W and flags & PF_X:
            found.append("a segment both writable and executable")
    return found


def main():
    found = problems(sys.argv[1])
    for problem in found:
        print("%s: %s" % (sys.argv[1], problem))
    if found:
        sys.exit(1)
    print("%s: static PIE with RELRO, no executable stack or writable code" % sys.argv[1])


if __name__ == "__main__":
    main()
