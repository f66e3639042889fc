"""OSKATULM.exe as a file, and as a command."""

import re
import struct
import subprocess

from dev.paths import EXE
from lab import build_variant

# All of these come with every edition of Windows 10.
WINDOWS_DLLS = set("""advapi32 bcrypt comctl32 comdlg32 crypt32 d3d11 dwmapi dxgi gdi32 gdiplus imm32 iphlpapi kernel32
    mfplat msimg32 msvcrt mswsock netapi32 ntdll ole32 oleaut32 opengl32 propsys secur32 shcore shell32 shlwapi user32
    userenv version windowscodecs winmm ws2_32 wtsapi32""".split())
RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24


def resource_types(exe):
    """The numbers at the top of the PE file's resource tree."""
    data = exe.read_bytes()
    header = struct.unpack_from("<I", data, 0x3C)[0]
    section_count = struct.unpack_from("<H", data, header + 6)[0]
    optional_size = struct.unpack_from("<H", data, header + 20)[0]
    first_section = header + 24 + optional_size
    for section in range(first_section, first_section + 40 * section_count, 40):
        name, start = data[section:section + 8].rstrip(b"\0"), struct.unpack_from("<I", data, section + 20)[0]
        if name == b".rsrc":
            named, numbered = struct.unpack_from("<HH", data, start + 12)
            return {struct.unpack_from("<I", data, start + 16 + 8 * entry)[0] for entry in range(named + numbered)}
    return set()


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


def test_version_and_usage(pc):
    version = pc.run("--version")
    assert (version.stdout, version.stderr, version.exit_code) == (b"0.11.4\n", b"", 0)

    unknown = pc.run("no-such-command")
    assert unknown.exit_code == 2
    assert "usage" in unknown.output.lower()

    variant = build_variant(version="7.8.9")
    assert pc.run("--version", exe=variant).stdout == b"7.8.9\n"
    assert "7.8.9".encode("utf-16-le") in variant.read_bytes(), "the version resource follows the setting"
