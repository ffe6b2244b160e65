#!/usr/bin/env python3
"""n640ctl apply on a terminal and off it: one progress line redrawn in place on a terminal
(report n of m, elapsed), plain flushed lines otherwise, and Ctrl+C stopping the run with a
message on what the mouse holds. Usage: terminal_test.py N640CTL"""
import json
import os
import pty
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile

CTL = sys.argv[1]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED:", what)


def on_terminal(args, interrupt_at=None):
    """Runs n640ctl with a pseudo-terminal as its terminal; types Ctrl+C once the output holds
    interrupt_at. Returns the exit status and everything it wrote (stdout and stderr)."""
    pid, master = pty.fork()
    if pid == 0:
        os.execv(CTL, [CTL, *args])
    output = b""
    typed = False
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
