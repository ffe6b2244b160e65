#!/usr/bin/env python3
"""n640ctl --json: every read-only command's document parses with the json module and carries
the same facts as the command's text. Usage: json_test.py N640CTL"""
import hashlib
import http.server
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import threading

CTL = sys.argv[1]
failures = []


def shown(text):
    """The text as n640ctl prints text from outside on a terminal: control characters escaped,
    backslashes doubled (the JSON output holds it as it is)."""
    out = []
    for ch in text:
        c = ord(ch)
        if ch == "\\":
            out.append("\\\\")
        elif ch in "\n\r\t":
            out.append({"\n": "\\n", "\r": "\\r", "\t": "\\t"}[ch])
        elif c == 0x1B:
            out.append("\\e")
        elif c < 0x20 or c == 0x7F:
            out.append(f"\\x{c:02X}")
        elif 0x80 <= c <= 0x9F or c in (0x2028, 0x2029) or 0x202A <= c <= 0x202E or 0x2066 <= c <= 0x2069:
            out.append(f"\\u{c:04X}")
        else:
            out.append(ch)
    return "".join(out)


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED:", what)


def run(base, *args):
    r = subprocess.run([CTL, *base, *args], capture_output=True, timeout=120)
    return r.returncode, r.stdout.decode("utf-8", "replace"), r.stderr.decode("utf-8", "replace")


def both(base, *args):
    """The text and the parsed --json of one command line; both must succeed."""
    status, text, err = run(base, *args)
    check(status == 0, f"{args}: text exit {status}: {err}")
    status, out, err = run(base, *args, "--json")
    check(status == 0, f"{args} --json: exit {status}: {err}")
    check(out.endswith("\n") and out.count("\n") == 1, f"{args} --json: one line")
    return text, json.loads(out)


def write_library(path, macro_id, name):
    """A macro library with one macro: press A, 50 ms, release A."""
    record = struct.pack("<6I", 4100 + 3 * 4, 0xE8E80010, macro_id, 0, 1, 3)
    events = struct.pack("<3I", (0xC0 << 24) | 0x41, (0xA0 << 24) | 50, (0xE0 << 24) | 0x41)
    record += events + bytes(4000 - len(events))
    encoded = name.encode("utf-16-le")
    record += encoded + bytes(80 - len(encoded))
    assert len(record) == 4104
    with open(path, "wb") as f:
        f.write(bytes(4104 * 3) + record + bytes(4104 * 496))


root = tempfile.mkdtemp(prefix="n640ctl-json-")
try:
    # Quotes, a backslash and a tab in the folder's name must come back exactly.
    data = os.path.join(root, 'da"ta\\ \tdir')
    base = ["--data-dir", data, "--device", "sim:" + os.path.join(root, "mouse.bin")]
    check(run(base, "slots")[0] == 0, "seeding the data directory")
    write_library(os.path.join(data, "Macro.cfg"), 0x15000042, 'Say "hi"\\')
    for setting in (["button", "forward", "macro:0x15000042"], ["dpi", "500,1000,2000"],
                    ["light", "breathing"], ["wheel-lines", "screen"], ["colour", "1", "#12AB34"]):
        check(run(base, "set", "1", *setting)[0] == 0, f"set {setting}")
    check(run(base, "apply")[0] == 0, "apply")

    # slots: "* 1  FILE  macros: forward=0x15000042"
    text, doc = both(base, "slots")
    lines = text.splitlines()
    check(len(doc["profiles"]) == 5 == len(lines), "slots: five profiles")
    for line, p in zip(lines, doc["profiles"]):
        check(line.startswith("* " if p["active"] else "  "), f"slots: active mark of {p['number']}")
        check(line[2:].startswith(f"{p['number']}  {shown(p['file'])}"), f"slots: file of {p['number']}")
        macros = ", ".join(f"{k}={v}" for k, v in p["macros"].items())
        check(("macros: " + macros in line) if macros else "macros:" not in line, f"slots: macros of {p['number']}")
        check(p["valid"] == ("slot not valid" not in line), f"slots: valid {p['number']}")
    check(doc["active"] == 1 and os.path.basename(doc["profiles"][0]["file"]) == "Profile1.cfg", "slots: active 1")
    check(doc["profiles"][0]["file"].startswith(data), "slots: the folder's name survives escaping")
    check(doc["profiles"][0]["macros"] == {"forward": "0x15000042"}, "slots: the assigned macro")

    # show: the active profile and an explicit one.
    for args in ([], ["1"]):
        text, doc = both(base, "show", *args)
        lines = text.splitlines()
        check(lines[0] == f"profile: {shown(doc['file'])}" + (f" (active, profile {doc['active']})" if doc["active"] else ""),
              f"show {args}: profile line")
        check((doc["active"] == 1) == (args == []), f"show {args}: active")
        for i, inp in enumerate(doc["inputs"]):
            head = f"  {inp['input']} {inp['name']:<10} {shown(inp['function'])}"
            tail = "  (changed)" if inp["changed"] else ""
            expected = [head + tail, head + f'  label "{shown(inp["label"])}"' + tail]
            check(inp["input"] == i + 1 and inp["index"] == i and lines[2 + i] in expected,
                  f"show {args}: input {i}: {lines[2 + i]!r} vs {expected!r}")
        check(doc["inputs"][3]["function"].startswith('macro 0x15000042 "Say \\"hi\\"\\\\"') or
              'Say "hi"\\' in doc["inputs"][3]["function"], f"show {args}: the macro's name")
        check(doc["dpiLevels"] == [500, 1000, 2000], f"show {args}: dpi levels")
        check(f"dpi levels: {','.join(map(str, doc['dpiLevels']))}" in lines, f"show {args}: dpi line")
        check(f"report rate: {doc['reportRate']} per second (every {doc['reportInterval']} ms)" in lines,
              f"show {args}: report rate")
        light = doc["lighting"]
        check(light["mode"] == "breathing" and f"lighting: {light['mode']} (mode {light['modeNumber']})" in lines,
              f"show {args}: lighting")
        check(f"  colour {light['colour']}, brightness {light['brightness']}, breathing speed "
              f"{light['breathingSpeed']}, cycle speed {light['cycleSpeed']}" in lines, f"show {args}: colour line")
        check(light["cycleColours"][1] == "#12AB34" and
              f"  cycle colours {' '.join(light['cycleColours'])} (own colours {'on' if light['ownColours'] else 'off'})"
              in lines, f"show {args}: cycle colours")
        ptr = doc["pointer"]
        check(ptr["wheelLines"] == "screen" and
              f"pointer: speed {ptr['speed']}, enhanced precision {'on' if ptr['enhancedPrecision'] else 'off'}, "
              "wheel one screen per notch" in lines, f"show {args}: pointer")

    # info
    text, doc = both(base, "info")
    check(text == f"firmware: {doc['firmware']} ({doc['version']})\n", "info")

    # devices: "PATH  IDS  CAPABILITY  <- used"
    text, doc = both(base, "devices")
    lines = text.splitlines()
    check(len(lines) == len(doc["interfaces"]) == 2, "devices: two interfaces of the simulated mouse")
    for line, i in zip(lines, doc["interfaces"]):
        check(line.startswith(f"{i['path']}  {doc['ids']}  "), f"devices: {i['path']}")
        cap = i["vendorFeature"]
        check((f"vendor feature (report id {cap['reportId']}, {cap['bytes']} bytes)" in line) if cap
              else "no vendor feature" in line, f"devices: capability of {i['path']}")
        check(line.endswith("<- used") == (i["use"] == "used"), f"devices: use of {i['path']}")

    # macros list: "ID  NAME  [CATEGORY]"
    text, doc = both(base, "macros", "list")
    check(len(doc["macros"]) == 1, "macros list: one macro")
    for line, m in zip(text.splitlines(), doc["macros"]):
        check(line == f"{m['id']}  {shown(m['name'])}  [{m['categoryName']}]", f"macros list: {line!r}")
        check(m["name"] == 'Say "hi"\\' and m["category"] == 0x15, "macros list: name and category")
    text, doc = both(base, "macros", "list", "1")
    check(doc == {"macros": []} and text.startswith("no macros\n"), "macros list of an empty category")

    # sim show: what the apply wrote.
    text, doc = both(base, "sim", "show")
    lines = text.splitlines()
    def rgb(value):  # "0x00BBGGRR" as #RRGGBB
        v = int(value, 16)
        return f"#{v & 0xFF:02X}{v >> 8 & 0xFF:02X}{v >> 16 & 0xFF:02X}"
    check(lines[0] == f"firmware: {doc['firmware']}", "sim show: firmware")
    check(lines[1].startswith(f"report interval: {doc['reportInterval']} ms"), "sim show: interval")
    levels = doc["dpiLevels"]
    used = [i for i, v in enumerate(levels) if v]
    check(lines[2].startswith("DPI levels: " + ", ".join(str(v) if v else "-" for v in levels[:used[-1] + 1])),
          "sim show: dpi")
    check(doc["dpiLevels"][:4] == [500, 1000, 2000, None], "sim show: dpi levels applied")
    check(lines[3] == "DPI table bytes: " + " ".join(f"{b:02X}" for b in doc["dpiTable"]), "sim show: dpi table")
    level = doc["dpiLevelValue"]
    check(lines[4] == f"DPI level: level {level} of {len(used)} ({levels[level - 1]} DPI)", "sim show: dpi level")
    check(lines[5] == f"steady and breathing colour: {doc['ledColour']}" and rgb(doc["ledColourValue"]) == doc["ledColour"],
          "sim show: led colour")
    check(lines[6].startswith("light effect: ") and
          lines[6].endswith("(bytes " + " ".join(map(str, doc["lightEffect"])) + ")"), "sim show: light effect")
    check(lines[7].startswith("own cycle colours: " + ", ".join(doc["cycleColours"])) and
          list(map(rgb, doc["cycleColourValues"])) == doc["cycleColours"],
          "sim show: cycle colours")
    for k in doc["keyMatrix"]:
        check(any(l.startswith(f"slot {k['slot']} (") and l.endswith(f"): {k['text']}") for l in lines),
              f"sim show: key slot {k['slot']}")
    for m in doc["macros"]:
        check(f"macro slot {m['slot']}: {m['text']}" in lines, f"sim show: macro slot {m['slot']}")
    check(any(m["text"] != "empty" for m in doc["macros"]), "sim show: the applied macro")

    # update check against a local server: up to date, newer, newer and downloaded.
    www = os.path.join(root, "www")
    os.makedirs(os.path.join(www, "software", "n640"))
    handler = lambda *a: http.server.SimpleHTTPRequestHandler(*a, directory=www)
    http.server.SimpleHTTPRequestHandler.log_message = lambda *a: None
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = f"http://127.0.0.1:{server.server_address[1]}"
    image = bytes(range(256)) * 20
    with open(os.path.join(www, "fw.bin"), "wb") as f:
        f.write(image)
    digest = hashlib.sha256(image).hexdigest()

    def describe(current, sha=""):
        with open(os.path.join(www, "software", "n640", "update.xml"), "w") as f:
            f.write(f'<?xml version="1.0" encoding="utf-8"?>\n<root><firmware><current>{current}</current>'
                    f'<newfile>{url}/fw.bin</newfile>' + (f"<sha256>{sha}</sha256>" if sha else "") +
                    "</firmware></root>\n")

    try:
        for current, sha, download in (("17", "", False), ("18", "", False), ("18", digest, True)):
            what = f"update check {current} {'download' if download else ''}"
            describe(current, sha)
            target = os.path.join(root, "image.bin")
            extra = ["--download", target] if download else []
            text, doc = both(base, "update", "check", "--server", url, *extra)
            lines = text.splitlines()
            check(lines[0] == f"mouse firmware: {doc['firmware']} ({doc['version']})" and doc["version"] == "17",
                  f"{what}: firmware")
            check(lines[1] == f"description: {doc['description']}" and doc["description"].startswith(url), f"{what}: address")
            check(lines[2] == f"newest firmware: {doc['newest']}" and doc["newest"] == current, f"{what}: newest")
            check(doc["newer"] == (current == "18") == ("new firmware available: 18 (the mouse has 17)" in lines),
                  f"{what}: newer")
            check((doc["image"] is not None) == doc["newer"] and
                  (not doc["newer"] or f"image: {doc['image']}" in lines), f"{what}: image")
            check(doc["sha256"] == (sha or None) and (not sha or f"sha256: {sha}" in lines), f"{what}: sha256")
            d = doc["downloaded"]
            check((d is not None) == download, f"{what}: downloaded")
            if d:
                check(f"downloaded \"{d['file']}\" ({d['bytes']} bytes, sha256 {d['sha256']})" in lines and
                      d["file"] == target and d["bytes"] == len(image) and d["sha256"] == digest, f"{what}: download")
            if os.path.exists(target):
                os.remove(target)
        # No answer: status 3 and no document.
        describe("")
        status, out, err = run(base, "update", "check", "--server", url, "--json")
        check(status == 3 and out == "" and "could not check" in err, f"update check without a version: {status} {out!r}")
    finally:
        server.shutdown()

    # A command that changes something takes no --json: a usage error, nothing done.
    before = open(os.path.join(data, "Profile", "Profile2.cfg"), "rb").read()
    status, out, err = run(base, "set", "2", "rate", "250", "--json")
    check(status == 2 and out == "" and "--json" in err, "set --json is a usage error")
    check(open(os.path.join(data, "Profile", "Profile2.cfg"), "rb").read() == before, "set --json changed nothing")
    for args in (["apply"], ["select", "2"], ["sim", "reset"], ["macros", "delete", "0x15000042"]):
        check(run(base, *args, "--json")[0] == 2, f"{args} --json is a usage error")

    # A failed read writes no document: the message goes to stderr.
    status, out, err = run(base, "show", os.path.join(root, "missing.cfg"), "--json")
    check(status == 1 and out == "" and "missing.cfg" in err, "show of a missing file --json")
finally:
    shutil.rmtree(root, ignore_errors=True)

print(f"{len(failures)} failure(s)")
sys.exit(1 if failures else 0)
