"""Reads what a Windows program or DLL carries: the machine it runs on and
the subsystem Windows starts it in, its resources (icons, version
information) and the DLLs it imports, straight from the PE file."""

import struct
import subprocess

RT_ICON = 3
RT_GROUP_ICON = 14
RT_VERSION = 16
AMD64 = 0x8664
# A program of the GUI subsystem gets no console window of its own; one of
# the console subsystem gets one whenever it is not started from a console.
WINDOWS_GUI = 2
WINDOWS_CONSOLE = 3


class PeFile:
    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        self.path = path
        pe = struct.unpack_from("<I", self.data, 0x3C)[0]
        if self.data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("%s is not a PE file" % path)
        self.machine = struct.unpack_from("<H", self.data, pe + 4)[0]
        sections, optional_size = struct.unpack_from("<H12xH", self.data, pe + 6)
        optional = pe + 24
        magic = struct.unpack_from("<H", self.data, optional)[0]
        # At the same place in the 32- and 64-bit optional headers.
        self.subsystem = struct.unpack_from("<H", self.data, optional + 68)[0]
        directories = optional + (112 if magic == 0x20B else 96)
        # The third data directory is the resource table.
        self.resource_rva, self.resource_size = struct.unpack_from("<II", self.data, directories + 2 * 8)
        self.sections = []
        for i in range(sections):
            at = optional + optional_size + 40 * i
            virtual_size, rva, raw_size, raw_at = struct.unpack_from("<IIII", self.data, at + 8)
            self.sections.append((rva, max(virtual_size, raw_size), raw_at))

    def offset(self, rva):
        for start, size, raw_at in self.sections:
            if start <= rva < start + size:
                return raw_at + rva - start
        raise ValueError("%s: address %#x is in no section" % (self.path, rva))

    def resources(self):
        """{type: {name or id: bytes}}, the first language of each."""
        if not self.resource_rva or not any(start <= self.resource_rva < start + size
                                            for start, size, _ in self.sections):
            return {}
        root = self.offset(self.resource_rva)

        def entries(directory):
            named, numbered = struct.unpack_from("<HH", self.data, root + directory + 12)
            for i in range(named + numbered):
                name, target = struct.unpack_from("<II", self.data, root + directory + 16 + 8 * i)
                if name & 0x80000000:
                    at = root + (name & 0x7FFFFFFF)
                    length = struct.unpack_from("<H", self.data, at)[0]
                    name = self.data[at + 2:at + 2 + 2 * length].decode("utf-16-le")
                yield name, target

        found = {}
        for kind, kind_dir in entries(0):
            for name, name_dir in entries(kind_dir & 0x7FFFFFFF):
                _, leaf = next(entries(name_dir & 0x7FFFFFFF))
                rva, size = struct.unpack_from("<II", self.data, root + leaf)
                at = self.offset(rva)
                found.setdefault(kind, {})[name] = self.data[at:at + size]
        return found


def version_info(blob):
    """The fixed version (four numbers) and the strings of a VS_VERSIONINFO."""

    def node(at):
        length, value_length, kind = struct.unpack_from("<HHH", blob, at)
        end = blob.index(b"\0\0", at + 6)
        while (end - at - 6) % 2:
            end = blob.index(b"\0\0", end + 1)
        key = blob[at + 6:end].decode("utf-16-le")
        value_at = (end + 2 + 3) & ~3
        value_bytes = value_length * 2 if kind == 1 else value_length
        value = blob[value_at:value_at + value_bytes]
        children = []
        child = (value_at + value_bytes + 3) & ~3
        while child < at + length:
            child_node, child_length = node(child)
            children.append(child_node)
            child = (child + child_length + 3) & ~3
        return (key, value, kind, children), length

    (key, fixed, _, children), _ = node(0)
    if key != "VS_VERSION_INFO":
        raise ValueError("not version information: %r" % key)
    signature, _, ms, ls = struct.unpack_from("<IIII", fixed, 0)
    if signature != 0xFEEF04BD:
        raise ValueError("no fixed version information")
    version = (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
    strings = {}
    for name, _, _, tables in children:
        if name == "StringFileInfo":
            for _, _, _, values in tables:
                for value_name, value, _, _ in values:
                    strings[value_name] = value.decode("utf-16-le").rstrip("\0")
    return version, strings


def icon_images(group, icons):
    """(width, height, image bytes) of each icon a group names."""
    reserved, kind, count = struct.unpack_from("<HHH", group, 0)
    images = []
    for i in range(count):
        width, height, _, _, _, _, _, icon_id = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
        images.append((width or 256, height or 256, icons[icon_id]))
    return images


def ico_images(ico):
    """(width, height, image bytes) of each image in an .ico file."""
    _, _, count = struct.unpack_from("<HHH", ico, 0)
    images = []
    for i in range(count):
        width, height, _, _, _, _, size, at = struct.unpack_from("<BBBBHHII", ico, 6 + 16 * i)
        images.append((width or 256, height or 256, ico[at:at + size]))
    return images


def imported_dlls(path):
    """The DLLs a PE file imports, in lower case."""
    out = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", path], capture_output=True, text=True,
                         check=True).stdout
    return {line.split(":", 1)[1].strip().lower() for line in out.splitlines()
            if line.strip().startswith("DLL Name:")}
