#!/usr/bin/env python3
"""Checks the manifest a Windows program carries as its resource (RT_MANIFEST, id 1): it runs as
the user who starts it (requestedExecutionLevel asInvoker, no uiAccess) and declares Windows 10/11
among its supported systems. Windows ignores an element it does not find in its place and refuses
to start a program whose manifest is not well-formed, so each is looked for where Windows reads it.

Usage: check_manifest.py PROGRAM.exe   (exit status 0 when every check passes)
"""
import struct
import sys
import xml.etree.ElementTree as ET

RT_MANIFEST = 24
CREATEPROCESS_MANIFEST_RESOURCE_ID = 1
WINDOWS_10 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"
ASM_V1 = "urn:schemas-microsoft-com:asm.v1"
TRUST_NAMESPACES = ("urn:schemas-microsoft-com:asm.v3", "urn:schemas-microsoft-com:asm.v2")
COMPATIBILITY = "urn:schemas-microsoft-com:compatibility.v1"
ASM_V3 = "urn:schemas-microsoft-com:asm.v3"
WINDOWS_SETTINGS_2005 = "http://schemas.microsoft.com/SMI/2005/WindowsSettings"
WINDOWS_SETTINGS_2017 = "http://schemas.microsoft.com/SMI/2017/WindowsSettings"


class NotAProgram(Exception):
    pass


def _u16(data, at):
    return struct.unpack_from("<H", data, at)[0]


def _u32(data, at):
    return struct.unpack_from("<I", data, at)[0]


def manifest_resource(image):
    """The bytes of the program's manifest resource, or None when it has none."""
    if image[:2] != b"MZ":
        raise NotAProgram("no MZ header")
    pe = _u32(image, 0x3C)
    if image[pe:pe + 4] != b"PE\0\0":
        raise NotAProgram("no PE header")
    sections = _u16(image, pe + 6)
    optional = pe + 24
    optional_size = _u16(image, pe + 20)
    magic = _u16(image, optional)
    directories = optional + {0x10B: 96, 0x20B: 112}.get(magic, -1)
    if directories < optional:
        raise NotAProgram("unknown optional header 0x%x" % magic)
    resource_rva = _u32(image, directories + 2 * 8)
    if resource_rva == 0:
        return None
    table = optional + optional_size

    def offset(rva):
        for i in range(sections):
            s = table + 40 * i
            size, address, raw_size, raw = struct.unpack_from("<IIII", image, s + 8)
            if address <= rva < address + max(size, raw_size):
                return raw + rva - address
        raise NotAProgram("address 0x%x is in no section" % rva)

    root = offset(resource_rva)

    def entries(directory):
        named, numbered = _u16(image, directory + 12), _u16(image, directory + 14)
        for i in range(named + numbered):
            e = directory + 16 + 8 * i
            name, target = _u32(image, e), _u32(image, e + 4)
            yield (None if name & 0x80000000 else name), target & 0x7FFFFFFF, bool(target & 0x80000000)

    def find(directory, wanted):
        for name, target, is_directory in entries(directory):
            if name == wanted and is_directory:
                return root + target
        return None

    types = find(root, RT_MANIFEST)
    ids = types is not None and find(types, CREATEPROCESS_MANIFEST_RESOURCE_ID)
    if not ids:
        return None
    for _, target, is_directory in entries(ids):  # the first language
        if not is_directory:
            rva, size = struct.unpack_from("<II", image, root + target)
            start = offset(rva)
            return image[start:start + size]
    return None


def problems(manifest):
    """What keeps Windows from reading the declarations from this manifest text."""
    try:
        assembly = ET.fromstring(manifest)
    except ET.ParseError as e:
        return ["the manifest is not well-formed XML (%s): Windows refuses to start the program" % e]
    if assembly.tag != "{%s}assembly" % ASM_V1:
        return ["the root element is %s, not an assembly of %s" % (assembly.tag, ASM_V1)]
    found = []

    levels = []
    for ns in TRUST_NAMESPACES:
        path = "{%s}trustInfo/{%s}security/{%s}requestedPrivileges/{%s}requestedExecutionLevel" % ((ns,) * 4)
        levels += assembly.findall(path)
    if len(levels) != 1:
        found.append("%d requestedExecutionLevel elements in assembly/trustInfo/security/requestedPrivileges,"
                     " not one" % len(levels))
    else:
        level = levels[0]
        if level.get("level") != "asInvoker":
            found.append('requestedExecutionLevel level="%s", not "asInvoker"' % level.get("level"))
        if level.get("uiAccess", "false") != "false":
            found.append('requestedExecutionLevel uiAccess="%s", not "false"' % level.get("uiAccess"))

    # GDI scaling is read only for a program that is not DPI-aware, from the 2017 namespace.
    settings = "{%s}application/{%s}windowsSettings/" % (ASM_V3, ASM_V3)
    scaling = assembly.findall(settings + "{%s}gdiScaling" % WINDOWS_SETTINGS_2017)
    if [e.text.strip().lower() if e.text else "" for e in scaling] != ["true"]:
        found.append("no gdiScaling true (%s) in assembly/application/windowsSettings" % WINDOWS_SETTINGS_2017)
    aware = assembly.findall(settings + "{%s}dpiAware" % WINDOWS_SETTINGS_2005)
    if any((e.text or "").strip().lower() not in ("false", "") for e in aware):
        found.append("dpiAware is set: Windows ignores gdiScaling for a DPI-aware program")

    systems = [s.get("Id", "").lower() for s in assembly.findall(
        "{%s}compatibility/{%s}application/{%s}supportedOS" % ((COMPATIBILITY,) * 3))]
    if WINDOWS_10 not in systems:
        found.append("no supportedOS %s (Windows 10/11) in assembly/compatibility/application" % WINDOWS_10)
    return found


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    with open(argv[1], "rb") as f:
        image = f.read()
    try:
        manifest = manifest_resource(image)
    except (NotAProgram, struct.error) as e:
        print("FAIL: %s is not a Windows program: %s" % (argv[1], e))
        return 1
    if manifest is None:
        print("FAIL: %s carries no manifest resource (RT_MANIFEST, id 1)" % argv[1])
        return 1
    found = problems(manifest)
    for p in found:
        print("FAIL: %s: %s" % (argv[1], p))
    if not found:
        print("ok: %s runs as the invoker and declares Windows 10/11" % argv[1])
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
