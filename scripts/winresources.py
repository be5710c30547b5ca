#!/usr/bin/env python3
"""What Windows reads from a program of the Windows folder, checked.

    scripts/winresources.py PROGRAM.exe PRODUCT DESCRIPTION VERSION [--console]

The icon holds every size from 16 to 256 pixels (--console: a tool of the
command line, with no icon and a console); the version information
names the product, the description, the version, the company and the
copyright of packaging/debian/copyright; the manifest runs it asInvoker on
Windows 10/11, per-monitor DPI aware (v2), with common controls 6 and long
paths; the program is a GUI program (no console window). Read with wrestool,
icotool and objdump, as scripts/windows.sh --test runs it.
"""
import re
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
exe, product, description, version = sys.argv[1:5]
console = sys.argv[5:] == ["--console"]
failures = []


def fail(what):
    failures.append(what)


def resource(kind):
    return subprocess.run(["wrestool", "-x", "--raw", f"--type={kind}", exe],
                          check=True, capture_output=True).stdout


def version_strings(data):
    """The StringFileInfo of a VS_VERSIONINFO block: key -> value."""
    strings = {}

    # VS_VERSION_INFO -> StringFileInfo -> the language's table -> String
    def walk(offset, end, depth):
        while offset < end:
            length, value_length, kind = struct.unpack_from("<HHH", data, offset)
            if length == 0:
                break
            key_start = offset + 6
            key_end = key_start
            while data[key_end:key_end + 2] != b"\0\0":
                key_end += 2
            key = data[key_start:key_end].decode("utf-16-le")
            pos = (key_end + 2 + 3) & ~3
            if depth == 3:
                strings[key] = data[pos:pos + 2 * value_length].decode("utf-16-le").rstrip("\0")
            else:
                if depth == 0:
                    pos += value_length
                pos = (pos + 3) & ~3
                if depth != 1 or key == "StringFileInfo":
                    walk(pos, offset + length, depth + 1)
            offset = (offset + length + 3) & ~3

    walk(0, len(data), 0)
    return strings


listed = subprocess.run(["wrestool", "-l", exe], capture_output=True, text=True).stdout
if not listed.strip():
    print(f"winresources: {Path(exe).name}: no resources", file=sys.stderr)
    sys.exit(1)

# ---- the icon
def icon_sizes():
    with tempfile.NamedTemporaryFile(suffix=".ico") as ico:
        ico.write(subprocess.run(["wrestool", "-x", "--type=14", exe], check=True,
                                 capture_output=True).stdout)
        ico.flush()
        listing = subprocess.run(["icotool", "-l", ico.name], check=True, capture_output=True,
                                 text=True).stdout
    return sorted({int(w) for w in re.findall(r"--width=(\d+)", listing)})


if console:
    sizes = []
    if "--type=14" in listed:
        fail("an icon in a tool of the command line")
else:
    sizes = icon_sizes()
    if sizes != [16, 24, 32, 48, 64, 128, 256]:
        fail(f"icon sizes {sizes}")

# ---- the version information
copyright_line = next(line for line in (ROOT / "packaging/debian/copyright").read_text().splitlines()
                      if line.startswith("Copyright: "))
copyright = copyright_line.removeprefix("Copyright: ").strip()
strings = version_strings(resource(16))
expected = {
    "ProductName": product,
    "FileDescription": description,
    "ProductVersion": version,
    "FileVersion": version,
    "OriginalFilename": Path(exe).name,
    "LegalCopyright": f"Copyright © {copyright}",
}
for key, value in expected.items():
    if strings.get(key) != value:
        fail(f"{key} is {strings.get(key)!r}, not {value!r}")
if not strings.get("CompanyName"):
    fail("no CompanyName")

# ---- the manifest
manifest = ET.fromstring(resource(24))
ns = {"v1": "urn:schemas-microsoft-com:asm.v1", "v3": "urn:schemas-microsoft-com:asm.v3",
      "c": "urn:schemas-microsoft-com:compatibility.v1",
      "ws05": "http://schemas.microsoft.com/SMI/2005/WindowsSettings",
      "ws16": "http://schemas.microsoft.com/SMI/2016/WindowsSettings"}


def text(path):
    node = manifest.find(path, ns)
    return None if node is None else (node.text or "").strip()


level = manifest.find(".//v3:requestedExecutionLevel", ns)
if level is None or level.get("level") != "asInvoker":
    fail("not asInvoker")
if "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}" not in [n.get("Id") for n in manifest.findall(".//c:supportedOS", ns)]:
    fail("Windows 10/11 not among the supported systems")
if text(".//ws16:dpiAwareness") != "PerMonitorV2":
    fail("not per-monitor DPI aware (v2)")
if text(".//ws16:longPathAware") != "true":
    fail("not long path aware")
controls = [n for n in manifest.findall(".//v1:dependentAssembly/v1:assemblyIdentity", ns)
            if n.get("name") == "Microsoft.Windows.Common-Controls"]
if not controls or controls[0].get("version") != "6.0.0.0":
    fail("no common controls 6")

# ---- a GUI program (no console window), or a tool of the console
headers = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", exe], check=True, capture_output=True,
                         text=True).stdout
subsystem = "00000003\\s+\\(Windows CUI\\)" if console else "00000002\\s+\\(Windows GUI\\)"
if not re.search(r"^Subsystem\s+" + subsystem, headers, re.M):
    fail("not a tool of the console" if console else "not a Windows GUI program")

name = Path(exe).name
if failures:
    for f in failures:
        print(f"winresources: {name}: {f}", file=sys.stderr)
    sys.exit(1)
icon = "no icon" if console else f"icon of {len(sizes)} sizes (16 to 256)"
print(f"{name}: {icon}, version {version} of {product} "
      f"({strings['CompanyName']}, {strings['LegalCopyright']}), manifest asInvoker, Windows 10/11, "
      f"PerMonitorV2, common controls 6, long paths; {'console' if console else 'Windows GUI'}")
