#!/usr/bin/env python3
"""The libraries a Windows program names in its import tables, read from the PE file.
The driver restricts the library search to the system folder first thing it does; a library the
loader resolves before that (an ordinary import) must be one the system resolves from its own
folder whatever the search order: a known DLL, or comctl32 (bound by the manifest).
Everything else is delay-loaded, so it loads at its first call, after the restriction.
Usage: check_imports.py PROGRAM.exe   (prints the ordinary and the delayed imports; exit 1 on a fault)"""
import struct
import sys

# HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\KnownDLLs of Windows 10 and 11, as far as
# a program of ours may import them, and comctl32 (its version 6 is chosen by the manifest).
KNOWN = {
    "advapi32.dll", "clbcatq.dll", "combase.dll", "comdlg32.dll", "gdi32.dll",
    "imagehlp.dll", "imm32.dll", "kernel32.dll", "msctf.dll", "msvcrt.dll", "normaliz.dll", "nsi.dll",
    "ole32.dll", "oleaut32.dll", "psapi.dll", "rpcrt4.dll", "sechost.dll", "setupapi.dll", "shcore.dll",
    "shell32.dll", "shlwapi.dll", "user32.dll", "wldap32.dll", "ws2_32.dll", "comctl32.dll",
}


def _sections(data, pe):
    count = struct.unpack_from("<H", data, pe + 6)[0]
    optional_size = struct.unpack_from("<H", data, pe + 20)[0]
    table = pe + 24 + optional_size
    out = []
    for i in range(count):
        s = table + 40 * i
        vsize, vaddr, rsize, raddr = struct.unpack_from("<IIII", data, s + 8)
        out.append((vaddr, max(vsize, rsize), raddr))
    return out


def _offset(sections, rva):
    for vaddr, size, raddr in sections:
        if vaddr <= rva < vaddr + size:
            return raddr + rva - vaddr
    raise ValueError("address %#x is in no section" % rva)


def _name(data, sections, rva):
    at = _offset(sections, rva)
    return data[at:data.index(b"\0", at)].decode("ascii").lower()


def imports(data):
    """(ordinary, delayed): the library names of the import table and of the delay-import table."""
    if data[:2] != b"MZ":
        raise ValueError("not a PE program")
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a PE program")
    opt = pe + 24
    magic = struct.unpack_from("<H", data, opt)[0]
    directories = opt + (112 if magic == 0x20B else 96)
    image_base = struct.unpack_from("<Q", data, opt + 24)[0] if magic == 0x20B else struct.unpack_from("<I", data, opt + 28)[0]
    sections = _sections(data, pe)

    def directory(index):
        return struct.unpack_from("<II", data, directories + 8 * index)

    ordinary, delayed = [], []
    rva, size = directory(1)
    if rva:
        at = _offset(sections, rva)
        while True:
            name_rva = struct.unpack_from("<I", data, at + 12)[0]
            if name_rva == 0:
                break
            ordinary.append(_name(data, sections, name_rva))
            at += 20
    rva, size = directory(13)
    if not rva:
        # GNU ld leaves the delay-import directory empty: the descriptors the delay-import
        # libraries bring are found by their shape (attributes 1, then the addresses of the DLL's
        # name, its module handle, its address table and its name table, each inside the image).
        delayed = _scan_delay_descriptors(data, sections)
    else:
        at = _offset(sections, rva)
        while True:
            attributes, name_rva = struct.unpack_from("<II", data, at)
            if name_rva == 0:
                break
            if not attributes & 1:  # the older form holds addresses, not offsets from the image base
                name_rva -= image_base & 0xFFFFFFFF
            delayed.append(_name(data, sections, name_rva))
            at += 32
    return ordinary, delayed


def _scan_delay_descriptors(data, sections):
    def inside(rva):
        return any(vaddr <= rva < vaddr + size for vaddr, size, _ in sections)

    found = []
    for at in range(0, len(data) - 32, 4):
        attributes, name, module, iat, names = struct.unpack_from("<IIIII", data, at)
        if attributes != 1 or not all(inside(r) for r in (name, module, iat, names)):
            continue
        try:
            text = _name(data, sections, name)
        except (ValueError, UnicodeDecodeError):
            continue
        if text.endswith(".dll") and text not in found:
            found.append(text)
    return found


def problems(ordinary, delayed, must_delay):
    found = []
    for name in ordinary:
        if name not in KNOWN:
            found.append("%s is loaded before the search is restricted: not a known DLL" % name)
    for name in must_delay:
        if name not in delayed:
            found.append("%s is not delay-loaded" % name)
    return found


def main(argv):
    with open(argv[1], "rb") as f:
        ordinary, delayed = imports(f.read())
    print("imports:", " ".join(ordinary))
    print("delayed:", " ".join(delayed))
    found = problems(ordinary, delayed, ["hid.dll", "gdiplus.dll"])
    for p in found:
        print(p)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
