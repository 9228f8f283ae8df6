"""Runs a command on a pseudo-terminal of its own inside the terminal it is
started in, passing every byte through both ways unchanged, and records
what the command writes and each change of the window's size.

    python3 pty_recorder.py LOG -- command [arguments...]

The terminal's keys and mouse reports reach the command as the terminal
sent them; its output reaches the terminal as written. The command's
pseudo-terminal starts with the terminal's modes and size and follows the
size as the window changes, so the command meets the terminal's TERM, its
modes and its resizes as if it ran there directly.

LOG is a series of records, each whole when written:
    b"O" + length (4 bytes, big-endian) + the bytes the command wrote
    b"R" + rows (2 bytes) + columns (2 bytes): the size from here on
The first record is the size at the start. The exit code is the command's.
"""

import errno
import fcntl
import os
import pty
import select
import signal
import struct
import sys
import termios
import tty


def window_size(fd):
    rows, cols, xpixels, ypixels = struct.unpack(
        "HHHH", fcntl.ioctl(fd, termios.TIOCGWINSZ, b"\0" * 8))
    return rows, cols, xpixels, ypixels


def main():
    if len(sys.argv) < 4 or sys.argv[2] != "--":
        print("usage: pty_recorder.py LOG -- command [arguments...]", file=sys.stderr)
        return 2
    log = os.open(sys.argv[1], os.O_WRONLY | os.O_CREAT | os.O_APPEND, 0o644)
    argv = sys.argv[3:]
    outer = sys.stdin.fileno()
    modes = termios.tcgetattr(outer)
    size = window_size(outer)

    pid, master = pty.fork()
    if pid == 0:
        # The command's own terminal: the outer one's modes and size.
        termios.tcsetattr(0, termios.TCSANOW, modes)
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", *size))
        try:
            os.execvp(argv[0], argv)
        finally:
            os._exit(127)

    def record_size(rows, cols):
        os.write(log, b"R" + struct.pack(">HH", rows, cols))

    # The child may not have set its size yet when the first resize comes:
    # the size is set here too, before any resize can be passed on.
    fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", *size))
    record_size(size[0], size[1])

    # A resize is noticed here and handed on from the loop below, so that
    # the size record falls between the writes it separates.
    wakeup_read, wakeup_write = os.pipe()
    os.set_blocking(wakeup_write, False)
    signal.signal(signal.SIGWINCH, lambda *_: os.write(wakeup_write, b"w"))
    signal.siginterrupt(signal.SIGWINCH, False)

    tty.setraw(outer)
    try:
        while True:
            try:
                ready, _, _ = select.select([outer, master, wakeup_read], [], [])
            except InterruptedError:
                continue
            if wakeup_read in ready:
                os.read(wakeup_read, 64)
                size = window_size(outer)
                fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", *size))
                record_size(size[0], size[1])
            if master in ready:
                try:
                    data = os.read(master, 65536)
                except OSError as e:
                    if e.errno != errno.EIO:
                        raise
                    data = b""
                if not data:
                    break  # the command and everything it started have closed it
                os.write(log, b"O" + struct.pack(">I", len(data)) + data)
                view = memoryview(data)
                while view:
                    view = view[os.write(sys.stdout.fileno(), view):]
            if outer in ready:
                data = os.read(outer, 65536)
                if not data:
                    break
                view = memoryview(data)
                while view:
                    view = view[os.write(master, view):]
    finally:
        termios.tcsetattr(outer, termios.TCSAFLUSH, modes)
    _, status = os.waitpid(pid, 0)
    return os.waitstatus_to_exitcode(status) & 0xFF


if __name__ == "__main__":
    sys.exit(main())
