"""OSKATULM.exe as a file, and as a command."""

import re
import subprocess

from dev.paths import EXE
from lab import build_variant

# All of these come with every edition of Windows 10.
WINDOWS_DLLS = set("""advapi32 bcrypt comctl32 comdlg32 crypt32 d3d11 dwmapi dxgi gdi32 gdiplus imm32 iphlpapi kernel32
    mfplat msimg32 msvcrt mswsock netapi32 ntdll ole32 oleaut32 opengl32 propsys secur32 shcore shell32 shlwapi user32
    userenv version windowscodecs winmm ws2_32 wtsapi32""".split())


def test_it_is_a_gui_program_that_needs_only_windows_and_no_elevation():
    headers = subprocess.check_output(["x86_64-w64-mingw32-objdump", "--private-headers", EXE], text=True)
    imported = {name.lower().removesuffix(".dll") for name in re.findall(r"DLL Name: (\S+)", headers)}

    assert "(Windows GUI)" in headers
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
