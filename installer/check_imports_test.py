#!/usr/bin/env python3
"""The built driver loads no library from a searchable folder before it restricts the search: its
ordinary imports are known DLLs only, and hid.dll and gdiplus.dll are delay-loaded. The check
itself finds both faults in copies of the driver changed where they would show.
Usage: check_imports_test.py N640Driver.exe"""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_imports  # noqa: E402

DRIVER = None


def driver_bytes():
    with open(DRIVER, "rb") as f:
        return f.read()


class DriverImports(unittest.TestCase):
    def test_the_driver_delay_loads_what_is_not_a_known_dll(self):
        ordinary, delayed = check_imports.imports(driver_bytes())
        self.assertIn("kernel32.dll", ordinary)
        self.assertIn("hid.dll", delayed)
        self.assertIn("gdiplus.dll", delayed)
        self.assertEqual(check_imports.problems(ordinary, delayed, ["hid.dll", "gdiplus.dll"]), [])

    def test_the_faults_are_found(self):
        data = driver_bytes()
        # An ordinary import of a library the system would look for in the program's folder.
        unknown = data.replace(b"SHELL32.dll\0", b"SHELLXX.dll\0").replace(b"shell32.dll\0", b"shellxx.dll\0")
        self.assertNotEqual(unknown, data, "the fixture changed nothing")
        ordinary, delayed = check_imports.imports(unknown)
        found = check_imports.problems(ordinary, delayed, ["hid.dll", "gdiplus.dll"])
        self.assertTrue(any("shellxx.dll is loaded before" in p for p in found), found)
        # hid.dll's delay-import record gone.
        at = data.find(b"hid.dll\0")
        self.assertGreater(at, 0)
        renamed = data[:at] + b"hix.dll\0" + data[at + 8:]
        ordinary, delayed = check_imports.imports(renamed)
        found = check_imports.problems(ordinary, delayed, ["hid.dll", "gdiplus.dll"])
        self.assertEqual(found, ["hid.dll is not delay-loaded"])

    def test_a_file_that_is_no_program_is_refused(self):
        with self.assertRaises(ValueError):
            check_imports.imports(b"MZ" + b"\0" * 0x3A + b"\x40\0\0\0" + b"NOPE" + b"\0" * 64)


if __name__ == "__main__":
    DRIVER = sys.argv[1]
    unittest.main(argv=sys.argv[:1])
