#!/usr/bin/env python3
"""n640ctl apply on a terminal and off it: one progress line redrawn in place on a terminal
(report n of m, elapsed) within its width, plain flushed lines otherwise, and Ctrl+C stopping the
run, early or late, with a message on what the mouse holds. Usage: terminal_test.py N640CTL"""
import fcntl
import json
import os
import pty
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios

CTL = sys.argv[1]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED:", what)


def set_columns(fd, columns):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))


def on_terminal(args, interrupt_at=None, columns=None, resize=None, env=None):
    """Runs n640ctl with a pseudo-terminal as its terminal (columns wide when given); types Ctrl+C
    once the output holds interrupt_at; resize=(marker, columns) narrows the terminal once the
    output holds marker. Returns the exit status and everything it wrote (stdout and stderr)."""
    pid, master = pty.fork()
    if pid == 0:
        if columns:
            set_columns(0, columns)
        os.execve(CTL, [CTL, *args], {**os.environ, **(env or {})})
    output = b""
    typed = False
    resized = False
    while True:
        ready, _, _ = select.select([master], [], [], 120)
        if not ready:
            os.kill(pid, signal.SIGKILL)
            break
        try:
            chunk = os.read(master, 4096)
        except OSError:  # the child closed the terminal
            break
        if not chunk:
            break
        output += chunk
        if interrupt_at and not typed and interrupt_at in output:
            os.write(master, b"\x03")
            typed = True
        if resize and not resized and resize[0] in output:
            set_columns(master, resize[1])  # the terminal sends SIGWINCH
            resized = True
    _, status = os.waitpid(pid, 0)
    os.close(master)
    return os.waitstatus_to_exitcode(status), output.decode("utf-8", "replace")


def key_matrix(base):
    r = subprocess.run([CTL, *base, "sim", "show", "--json"], capture_output=True, timeout=120, text=True)
    return [k["code"] for k in json.loads(r.stdout)["keyMatrix"]]


root = tempfile.mkdtemp(prefix="n640ctl-terminal-")
try:
    base = ["--data-dir", os.path.join(root, "data"), "--device", "sim:" + os.path.join(root, "mouse.bin")]
    subprocess.run([CTL, *base, "slots"], capture_output=True, check=True, timeout=120)
    subprocess.run([CTL, *base, "set", "1", "button", "forward", "Ctrl+C"], capture_output=True, check=True, timeout=120)
    factory = key_matrix(base)
    profile = open(os.path.join(root, "data", "Profile", "Profile1.cfg"), "rb").read()

    # Ctrl+C typed on the terminal while the inputs are encoded: nothing of the profile reaches
    # the mouse, and the message says so.
    status, out = on_terminal([*base, "apply"], interrupt_at=b"  7%")
    check(status == 1, f"interrupted apply: exit {status}\n{out}")
    m = re.search(r"stopped \(Ctrl\+C\) after report (\d+) of (\d+), before the buttons were written: "
                  r"the mouse still holds its earlier buttons, lighting, DPI levels and report rate", out)
    check(m is not None and int(m.group(1)) < int(m.group(2)), f"interrupted apply: message\n{out!r}")
    check("the mouse took the profile" not in out, "interrupted apply: no success")
    check(key_matrix(base) == factory, "interrupted apply: the mouse's buttons are unchanged")
    check(open(os.path.join(root, "data", "Profile", "Profile1.cfg"), "rb").read() == profile,
          "interrupted apply: the profile file is unchanged")

    # The same stop when the output is a pipe and Ctrl+C reaches the process as SIGINT.
    p = subprocess.Popen([CTL, *base, "apply"], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    seen = []
    for line in p.stdout:
        seen.append(line)
        if line == "progress 7\n":
            p.send_signal(signal.SIGINT)
            break
    rest, err = p.communicate(timeout=120)
    check(p.returncode == 1 and "stopped (Ctrl+C) after report" in err, f"SIGINT with a pipe: {p.returncode} {err}")
    check(seen[:2] == ["progress 0\n", "progress 7\n"] and "progress 60" not in rest,
          f"SIGINT with a pipe: plain lines, stopped before the key matrix: {seen + [rest]}")
    check(key_matrix(base) == factory, "SIGINT with a pipe: the mouse's buttons are unchanged")

    # Ctrl+C once the buttons are being written (a slow mouse, so that it comes among the reports
    # that follow the key matrix without a pause): the apply ends whole, and says after which
    # report the Ctrl+C came.
    slow = {**os.environ, "N640_SIM_SLOW_MS": "300"}
    p = subprocess.Popen([CTL, *base, "apply"], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=slow)
    for line in p.stdout:
        if line == "progress 60\n":
            p.send_signal(signal.SIGINT)
            break
    rest, err = p.communicate(timeout=120)
    m = re.search(r"Ctrl\+C came after report (\d+) of (\d+), while the buttons, lighting, DPI levels and report rate "
                  r"were written, which an apply does not stop between: all (\d+) reports were sent and the mouse "
                  r"holds the whole profile", err)
    check(p.returncode == 0 and m is not None and int(m.group(1)) < int(m.group(2)) == int(m.group(3)),
          f"late Ctrl+C: says after which report it came: {p.returncode} {err}")
    check("the mouse took the profile" in rest, f"late Ctrl+C: the profile was taken: {rest}")
    check(key_matrix(base) != factory, "late Ctrl+C: the mouse holds the new buttons")
    subprocess.run([CTL, *base, "sim", "reset"], capture_output=True, check=True, timeout=120)

    # A narrow terminal: every drawing of the line fits in it, also after it was made narrower.
    line_re = re.compile(r"\r\x1b\[K([^\r]*)")
    for columns, narrower in ((70, 40), (40, 30)):
        status, out = on_terminal([*base, "apply"], columns=columns, resize=(b" 42%", narrower),
                                  env={"N640_SIM_SLOW_MS": "20"})
        check(status == 0, f"apply on {columns} columns: exit {status}\n{out}")
        drawn = [d.split("\n")[0] for d in line_re.findall(out)]
        at = next((i for i, d in enumerate(drawn) if " 42%" in d), len(drawn))
        check(len(drawn) > 3 and all(len(d) < columns for d in drawn[:at + 1]),
              f"apply on {columns} columns: each line fits\n{drawn!r}")
        check(at + 3 < len(drawn) and all(len(d) < narrower for d in drawn[at + 3:]),
              f"apply on {columns} then {narrower} columns: the line follows the new width\n{drawn!r}")
        check(re.search(r"100%", drawn[-1] if drawn else "") is not None, f"apply on {columns} columns: ends at 100%")

    # A whole apply on the terminal: one line redrawn in place, ending at report m of m.
    status, out = on_terminal([*base, "apply"])
    check(status == 0, f"apply on a terminal: exit {status}\n{out}")
    check("progress " not in out, "apply on a terminal: no plain progress lines")
    draws = re.findall(r"\r\x1b\[Kwriting to the mouse \[[# ]{24}\] +(\d+)%  report (\d+) of (\d+)  (\d+\.\d) s", out)
    check(len(draws) > 3, f"apply on a terminal: the line is redrawn\n{out!r}")
    if draws:
        total = int(draws[-1][2])
        check(all(int(d[2]) == total for d in draws), "apply on a terminal: one total")
        check(draws[-1][0] == "100" and int(draws[-1][1]) == total > 0, f"apply on a terminal: ends at 100% {draws[-1]}")
        sent = [int(d[1]) for d in draws]
        check(sent == sorted(sent) and sent[0] == 0, "apply on a terminal: reports count up from 0")
        seconds = [float(d[3]) for d in draws]
        check(seconds == sorted(seconds), "apply on a terminal: elapsed time grows")
    # The line ends once, before the result; the pointer notice comes after it, on its own line.
    tail = out[out.rfind("\x1b[K"):]
    check(re.fullmatch(r"\x1b\[Kwriting to the mouse [^\r\n]*\r\n(.*\r\n)?the mouse took the profile\r\n", tail,
                       re.S) is not None, f"apply on a terminal: the line's end\n{tail!r}")
    check(key_matrix(base) != factory, "apply on a terminal: the mouse took the new buttons")
finally:
    shutil.rmtree(root, ignore_errors=True)

print(f"{len(failures)} failure(s)")
sys.exit(1 if failures else 0)
