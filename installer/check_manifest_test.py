#!/usr/bin/env python3
"""The built driver's manifest declares what Windows reads from it, and the check finds the faults
Windows would silently ignore in a manifest that looks right to a text search.
Usage: check_manifest_test.py N640Driver.exe"""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_manifest  # noqa: E402

PROGRAM = None


class DriverManifest(unittest.TestCase):
    def setUp(self):
        with open(PROGRAM, "rb") as f:
            manifest = check_manifest.manifest_resource(f.read())
        self.assertIsNotNone(manifest, "the driver carries no manifest resource")
        self.manifest = manifest.decode("utf-8")

    def test_the_built_driver_runs_as_invoker_on_windows_10_and_11_with_gdi_scaling(self):
        self.assertEqual(check_manifest.problems(self.manifest), [])

    def test_faults_windows_would_ignore_or_refuse_are_found(self):
        trust_start = self.manifest.index("<trustInfo")
        trust_end = self.manifest.index("</trustInfo>") + len("</trustInfo>")
        trust = self.manifest[trust_start:trust_end]
        without_trust = self.manifest[:trust_start] + self.manifest[trust_end:]
        cases = [
            ("elevation asked for", self.manifest.replace('"asInvoker"', '"requireAdministrator"'), "level="),
            ("UI access asked for", self.manifest.replace('uiAccess="false"', 'uiAccess="true"'), "uiAccess="),
            # Inside <application> instead of directly under <assembly>: Windows does not see it.
            ("execution level out of its place", without_trust.replace("<windowsSettings>", trust + "<windowsSettings>"),
             "requestedExecutionLevel elements"),
            ("Windows 8.1 only", self.manifest.replace("8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a",
                                                       "1f676c76-80e1-4239-95bb-83d0f6d0da78"), "supportedOS"),
            ("supportedOS in the wrong namespace", self.manifest.replace("compatibility.v1", "compatibility.v2"),
             "supportedOS"),
            ("not well-formed", self.manifest.replace("</trustInfo>", "</trustinfo>"), "well-formed"),
            ("GDI scaling in the 2005 namespace", self.manifest.replace(
                '<gdiScaling xmlns="http://schemas.microsoft.com/SMI/2017/WindowsSettings">',
                '<gdiScaling xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">'), "gdiScaling"),
            ("GDI scaling off", self.manifest.replace(">true</gdiScaling>", ">false</gdiScaling>"), "gdiScaling"),
            ("DPI-aware, which turns GDI scaling off", self.manifest.replace(">false</dpiAware>", ">true</dpiAware>"),
             "dpiAware"),
        ]
        for name, text, expected in cases:
            with self.subTest(name):
                self.assertNotEqual(text, self.manifest, "the fixture changed nothing")
                found = check_manifest.problems(text)
                self.assertTrue(any(expected in p for p in found), found)

    def test_the_older_trust_namespace_is_read_as_windows_reads_it(self):
        older = self.manifest.replace('<trustInfo xmlns="urn:schemas-microsoft-com:asm.v3">',
                                      '<trustInfo xmlns="urn:schemas-microsoft-com:asm.v2">')
        self.assertNotEqual(older, self.manifest)
        self.assertEqual(check_manifest.problems(older), [])


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    unittest.main()
