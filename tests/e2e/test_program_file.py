"""OSKATULM.exe as a file, and as a command."""

import re
import shutil
import struct
import subprocess

from dev.paths import EXE
from lab import build_variant
from lab.home_window import HomeWindow

# All of these come with every edition of Windows 10.
WINDOWS_DLLS = set("""advapi32 bcrypt comctl32 comdlg32 crypt32 d3d11 dwmapi dxgi gdi32 gdiplus imm32 iphlpapi kernel32
    mfplat msimg32 msvcrt mswsock netapi32 ntdll ole32 oleaut32 opengl32 propsys secur32 shcore shell32 shlwapi user32
    userenv version windowscodecs winmm ws2_32 wtsapi32""".split())
RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
LOAD_CONFIG_DIRECTORY = 10
DEPENDENT_LOAD_FLAGS = 0x4E  # where the 64-bit load configuration keeps them
LOAD_LIBRARY_SEARCH_SYSTEM32 = 0x800
# One that the exe imports, and two that its windows load by name as they open. Wine takes its own WINMM.dll even from
# an exe without the load flags, so only Windows tells about that one.
PLANTED_DLLS = ("WINMM.dll", "dinput8.dll", "dwmapi.dll")


class PeFile:
    """Just enough of a 64-bit PE file's headers to find what the loader reads."""

    def __init__(self, path):
        self.data = path.read_bytes()
        header = struct.unpack_from("<I", self.data, 0x3C)[0]
        section_count = struct.unpack_from("<H", self.data, header + 6)[0]
        optional_size = struct.unpack_from("<H", self.data, header + 20)[0]
        self.optional_header = header + 24
        first_section = self.optional_header + optional_size
        self.sections = [struct.unpack_from("<8sIIII", self.data, section)
                         for section in range(first_section, first_section + 40 * section_count, 40)]

    def section_start(self, name):
        """Its offset in the file."""
        return next(start for found, _, _, _, start in self.sections if found.rstrip(b"\0") == name)

    def directory(self, index):
        """Where the loader finds a data directory: its bytes in the file, or None when the image has none."""
        address, size = struct.unpack_from("<II", self.data, self.optional_header + 112 + 8 * index)
        for _, virtual_size, virtual_address, _, start in self.sections:
            if address and virtual_address <= address < virtual_address + virtual_size:
                offset = start + address - virtual_address
                return self.data[offset:offset + size]
        return None


def resource_types(exe):
    """The numbers at the top of the PE file's resource tree."""
    pe = PeFile(exe)
    start = pe.section_start(b".rsrc")
    named, numbered = struct.unpack_from("<HH", pe.data, start + 12)
    return {struct.unpack_from("<I", pe.data, start + 16 + 8 * entry)[0] for entry in range(named + numbered)}


def test_it_is_a_stripped_gui_program_that_needs_only_windows_and_no_elevation():
    headers = subprocess.check_output(["x86_64-w64-mingw32-objdump", "--private-headers", EXE], text=True)
    imported = {name.lower().removesuffix(".dll") for name in re.findall(r"DLL Name: (\S+)", headers)}
    symbols = subprocess.run(["x86_64-w64-mingw32-nm", EXE], capture_output=True, text=True)

    assert "(Windows GUI)" in headers
    assert symbols.stdout == "" and "no symbols" in symbols.stderr
    assert resource_types(EXE) == {RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST}
    assert "kernel32" in imported
    assert {name for name in imported - WINDOWS_DLLS if not name.startswith("api-ms-win-")} == set()
    assert b'<requestedExecutionLevel level="asInvoker"' in EXE.read_bytes()


def test_the_loader_takes_the_programs_dlls_from_system32_only():
    """Users keep the exe in Downloads, where anyone with a way to drop a file could put a DLL of the same name as one
    that it needs. The loader resolves the imports by the flags of the load configuration, which must be whole: the
    loader ignores one whose size in the directory differs from its own first field."""
    load_config = PeFile(EXE).directory(LOAD_CONFIG_DIRECTORY)
    assert load_config, "a load configuration"
    size, = struct.unpack_from("<I", load_config)
    dependent_load_flags, = struct.unpack_from("<H", load_config, DEPENDENT_LOAD_FLAGS)
    assert (size, dependent_load_flags) == (len(load_config), LOAD_LIBRARY_SEARCH_SYSTEM32)

    headers = subprocess.check_output(["x86_64-w64-mingw32-objdump", "--private-headers", EXE], text=True)
    assert re.search(r"\bSetDefaultDllDirectories\b", headers), "for what the program loads later"


def test_no_dll_planted_beside_the_exe_is_loaded(pc):
    for name in PLANTED_DLLS:
        shutil.copy(pc.drive_c / "lab/planted.dll", pc.exe.parent / name)
    assert pc.run("--version").stdout == b"0.11.4\n"
    home = HomeWindow(pc)
    home.copy_id_and_password()  # once the window is drawn and answers, all that it loads is in
    home.close()
    assert [mark.name for mark in pc.exe.parent.glob("*.loaded")] == []


def test_version_and_usage(pc):
    version = pc.run("--version")
    assert (version.stdout, version.stderr, version.exit_code) == (b"0.11.4\n", b"", 0)

    unknown = pc.run("no-such-command")
    assert unknown.exit_code == 2
    assert "usage" in unknown.output.lower()

    variant = build_variant(version="7.8.9")
    assert pc.run("--version", exe=variant).stdout == b"7.8.9\n"
    assert "7.8.9".encode("utf-16-le") in variant.read_bytes(), "the version resource follows the setting"
