#!/usr/bin/env python3
"""A Windows shortcut's target, working folder and description, as Explorer
reads them from the .lnk (the Shell Link format: its link information, then
its strings).

    scripts/lnktarget.py LINK.lnk

prints three lines: target, working folder, description. Used by
scripts/wineinstall.sh on the Start menu's entries that the installer made.
"""
import struct
import sys

data = open(sys.argv[1], "rb").read()
if struct.unpack_from("<I", data, 0)[0] != 0x4C:
    sys.exit(f"lnktarget: {sys.argv[1]}: not a shortcut")
flags = struct.unpack_from("<I", data, 0x14)[0]
pos = 0x4C
if flags & 0x1:                       # HasLinkTargetIDList
    pos += 2 + struct.unpack_from("<H", data, pos)[0]
target = ""
if flags & 0x2:                       # HasLinkInfo
    size, header, info_flags, _volume, base, _net, suffix = struct.unpack_from("<7I", data, pos)

    def cstring(offset, wide):
        if wide:
            end = offset
            while data[end:end + 2] != b"\0\0":
                end += 2
            return data[offset:end].decode("utf-16-le")
        return data[offset:data.index(b"\0", offset)].decode("mbcs" if sys.platform == "win32" else "gbk")

    if header >= 0x24:
        base_w, suffix_w = struct.unpack_from("<2I", data, pos + 28)
        if info_flags & 1 and base_w:
            target = cstring(pos + base_w, True) + cstring(pos + suffix_w, True)
    if not target and info_flags & 1:
        target = cstring(pos + base, False) + cstring(pos + suffix, False)
    pos += size
strings = {}
unicode = bool(flags & 0x80)
for bit, name in ((0x4, "description"), (0x8, "relative"), (0x10, "workdir"), (0x20, "arguments"),
                  (0x40, "icon")):
    if flags & bit:
        count = struct.unpack_from("<H", data, pos)[0]
        pos += 2
        length = count * (2 if unicode else 1)
        raw = data[pos:pos + length]
        strings[name] = raw.decode("utf-16-le" if unicode else "gbk")
        pos += length
print(target)
print(strings.get("workdir", "").rstrip("\0"))
print(strings.get("description", "").rstrip("\0"))
