"""The X terminals the windows are tried in, each as a user meets it: its
own default settings and TERM, with only the window's size (80 x 25) and,
where it has no usable default, a font (DejaVu Sans Mono) given. A fresh
home directory keeps any user's settings out.

    from terminals import TERMINALS
    terminal = TERMINALS["urxvt"]
    terminal.missing()            # None, or why it cannot be tried here
    terminal.command(session, ["/bin/sh", "-c", line])
"""

import os
import shutil

FONT = "DejaVu Sans Mono"


class Terminal:
    def __init__(self, name, package, executable, argv, term=None, note="", inside=None):
        """argv(rows, cols, command) builds the command line; `term` is the
        TERM the terminal sets by default (or is told to set), `inside` a
        program it runs the command in (GNU screen)."""
        self.name, self.package, self.executable = name, package, executable
        self._argv, self.term, self.note, self.inside = argv, term, note, inside

    def missing(self):
        for tool in [self.executable] + ([self.inside[0]] if self.inside else []):
            if shutil.which(tool) is None:
                return "%s is not installed (apt-get install %s)" % (tool, self.package)
        return None

    def env(self, session):
        env = {}
        if self.inside and self.inside[0] == "screen":
            screendir = os.path.join(session.workdir, "screens")
            os.makedirs(screendir, mode=0o700, exist_ok=True)
            env["SCREENDIR"] = screendir
        return env

    def command(self, session, command):
        return self._argv(session.rows, session.cols, command)

    def inner_command(self, session, command):
        """What the recorder runs: the command, or the command in screen."""
        if not self.inside:
            return command
        return list(self.inside) + command


def xterm(resources):
    def argv(rows, cols, command):
        line = ["xterm", "-geometry", "%dx%d+0+0" % (cols, rows)]
        for resource in resources:
            line += ["-xrm", resource]
        return line + ["-e"] + command
    return argv


# What the project's own xterm tests set: Alt as an ESC prefix, a font with
# box drawing, frames drawn by xterm itself.
PROJECT_XTERM = ["XTerm*metaSendsEscape: true", "XTerm*eightBitInput: false",
                 "XTerm*faceName: " + FONT, "XTerm*faceSize: 11",
                 "XTerm*forceBoxChars: true"]

TERMINALS = {t.name: t for t in [
    Terminal("xterm", "xterm", "xterm", xterm([]), term="xterm",
             note="Debian's default resources"),
    Terminal("xterm-meta", "xterm", "xterm", xterm(PROJECT_XTERM), term="xterm",
             note="metaSendsEscape: true, the resource the other xterm tests set"),
    Terminal("urxvt", "rxvt-unicode", "urxvt",
             lambda rows, cols, command: ["urxvt", "-geometry", "%dx%d+0+0" % (cols, rows),
                                          "-fn", "xft:%s:size=11" % FONT, "-e"] + command,
             term="rxvt-unicode-256color"),
    Terminal("st", "stterm", "st",
             lambda rows, cols, command: ["st", "-g", "%dx%d+0+0" % (cols, rows),
                                          "-f", "%s:size=11" % FONT, "-e"] + command,
             term="st-256color"),
    Terminal("mlterm", "mlterm", "mlterm",
             lambda rows, cols, command: ["mlterm", "-g", "%dx%d+0+0" % (cols, rows),
                                          "-e"] + command,
             term="mlterm"),
    Terminal("xfce4-terminal", "xfce4-terminal", "xfce4-terminal",
             lambda rows, cols, command: ["xfce4-terminal", "--disable-server",
                                          "--geometry", "%dx%d+0+0" % (cols, rows),
                                          "-x"] + command,
             term="xterm-256color", note="VTE, the engine of GNOME Terminal"),
    Terminal("konsole", "konsole", "konsole",
             lambda rows, cols, command: ["konsole", "--nofork", "-p",
                                          "TerminalColumns=%d" % cols, "-p",
                                          "TerminalRows=%d" % rows, "-e"] + command,
             term="xterm-256color"),
    Terminal("kitty", "kitty", "kitty",
             lambda rows, cols, command: [
                 "kitty", "--config", "NONE", "-o", "remember_window_size=no",
                 "-o", "initial_window_width=%dc" % cols, "-o", "initial_window_height=%dc" % rows,
                 "-o", "font_family=" + FONT, "-o", "font_size=11"] + command,
             term="xterm-kitty"),
    Terminal("kitty-direct", "kitty", "kitty",
             lambda rows, cols, command: [
                 "kitty", "--config", "NONE", "-o", "remember_window_size=no",
                 "-o", "initial_window_width=%dc" % cols, "-o", "initial_window_height=%dc" % rows,
                 "-o", "font_family=" + FONT, "-o", "font_size=11",
                 "-o", "term=kitty-direct"] + command,
             term="kitty-direct", note="the direct-colour TERM kitty's terminfo offers"),
    Terminal("alacritty", "alacritty", "alacritty",
             lambda rows, cols, command: [
                 "alacritty", "--config-file", "/dev/null",
                 "-o", "window.dimensions.columns=%d" % cols,
                 "-o", "window.dimensions.lines=%d" % rows, "-o", "font.size=11",
                 "-e"] + command,
             term="alacritty"),
    Terminal("alacritty-direct", "alacritty", "alacritty",
             lambda rows, cols, command: [
                 "alacritty", "--config-file", "/dev/null",
                 "-o", "window.dimensions.columns=%d" % cols,
                 "-o", "window.dimensions.lines=%d" % rows, "-o", "font.size=11",
                 "-o", "env.TERM=alacritty-direct", "-e"] + command,
             term="alacritty-direct", note="the direct-colour TERM alacritty's terminfo offers"),
    Terminal("screen", "screen", "xterm", xterm(PROJECT_XTERM), term="screen",
             inside=["screen", "-q"],
             note="GNU screen with Debian's /etc/screenrc, in xterm with metaSendsEscape"),
]}
