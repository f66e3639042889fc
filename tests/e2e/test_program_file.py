"""OSKATULM.exe as a file, and as a command."""

import itertools
import shutil
import struct
import subprocess

from dev import cmake
from dev.paths import BUILD, EXE, ROOT
from lab import ConsoleHost, build_variant, video, wire
from lab.home_window import HomeWindow

# The values under HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\KnownDLLs of Windows 10 and 11, less those
# for 32-bit programs (wow64*, _wow64cpu, _wowarmhw, _xtajit). The loader maps these, and their imports, from the
# system's own copies, and never searches a folder for them. Not listed there is ntdll, which the system maps into
# every process before anything else.
KNOWN_DLLS = set("""advapi32 clbcatq combase comdlg32 coml2 difxapi gdi32 gdiplus imagehlp imm32 kernel32 msctf msvcrt
    normaliz nsi ole32 oleaut32 psapi rpcrt4 sechost setupapi shcore shell32 shlwapi user32 wldap32 ws2_32""".split())
RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
EXPORT_DIRECTORY, IMPORT_DIRECTORY, LOAD_CONFIG_DIRECTORY = 0, 1, 10
IMPORT_DESCRIPTOR_SIZE = 20
BY_ORDINAL = 1 << 63
DEPENDENT_LOAD_FLAGS = 0x4E  # where the 64-bit load configuration keeps them
LOAD_LIBRARY_SEARCH_SYSTEM32 = 0x800
# Wine loads its own copy of most system DLLs whatever lies in the exe's folder, but takes these from the folder when
# they are asked for by a name alone: MFPlat, which the program needs for video, propsys, which MFPlat and
# WindowsCodecs import, and dwmapi, which GLFW loads as a window opens. So does Wine for SHCORE, which Windows maps as
# a KnownDLL, and which is therefore not planted here.
PLANTED_DLLS = ("MFPlat.DLL", "propsys.dll", "dwmapi.dll")


class PeFile:
    """Just enough of a 64-bit PE file's headers to find what the loader reads."""

    def __init__(self, path):
        self.data = path.read_bytes()
        header = struct.unpack_from("<I", self.data, 0x3C)[0]
        section_count = struct.unpack_from("<H", self.data, header + 6)[0]
        optional_size = struct.unpack_from("<H", self.data, header + 20)[0]
        self.timestamp, = struct.unpack_from("<I", self.data, header + 8)
        self.optional_header = header + 24
        first_section = self.optional_header + optional_size
        self.sections = [struct.unpack_from("<8sIIII", self.data, section)
                         for section in range(first_section, first_section + 40 * section_count, 40)]

    def section_start(self, name):
        """Its offset in the file."""
        return next(start for found, _, _, _, start in self.sections if found.rstrip(b"\0") == name)

    def offset(self, address):
        """Where the bytes of a virtual address lie in the file, or None when no section holds them."""
        for _, virtual_size, virtual_address, _, start in self.sections:
            if address and virtual_address <= address < virtual_address + virtual_size:
                return start + address - virtual_address
        return None

    def directory(self, index):
        """Where the loader finds a data directory: its bytes in the file, or None when the image has none."""
        address, size = struct.unpack_from("<II", self.data, self.optional_header + 112 + 8 * index)
        offset = self.offset(address)
        return None if offset is None else self.data[offset:offset + size]

    def string(self, address):
        offset = self.offset(address)
        return self.data[offset:self.data.index(b"\0", offset)].decode()

    def imports(self):
        """What the loader binds before any code runs: {DLL name: names of its functions}."""
        found = {}
        table = self.directory(IMPORT_DIRECTORY)
        for descriptor in range(0, len(table), IMPORT_DESCRIPTOR_SIZE):
            names, _, _, dll, _ = struct.unpack_from("<IIIII", table, descriptor)
            if not dll:
                break
            functions = found.setdefault(self.string(dll), [])
            for entry in itertools.count(self.offset(names), 8):
                function, = struct.unpack_from("<Q", self.data, entry)
                if not function:
                    break
                functions.append(f"#{function & 0xFFFF}" if function & BY_ORDINAL else self.string(function + 2))
        return found


def resource_types(exe):
    """The numbers at the top of the PE file's resource tree."""
    pe = PeFile(exe)
    start = pe.section_start(b".rsrc")
    named, numbered = struct.unpack_from("<HH", pe.data, start + 12)
    return {struct.unpack_from("<I", pe.data, start + 16 + 8 * entry)[0] for entry in range(named + numbered)}


def test_it_is_a_stripped_gui_program_that_needs_no_elevation():
    headers = subprocess.check_output(["x86_64-w64-mingw32-objdump", "--private-headers", EXE], text=True)
    symbols = subprocess.run(["x86_64-w64-mingw32-nm", EXE], capture_output=True, text=True)

    assert "(Windows GUI)" in headers
    assert symbols.stdout == "" and "no symbols" in symbols.stderr
    assert resource_types(EXE) == {RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST}
    assert b'<requestedExecutionLevel level="asInvoker"' in EXE.read_bytes()


def test_it_imports_only_dlls_that_the_loader_never_searches_for():
    """Any other import, and its imports, the loader would look for in the exe's folder first, before any code of
    the program could stop it; and one that is missing, as Media Foundation is on some editions, would keep the exe
    from starting at all. The program loads those when it first calls them."""
    imported = {name.lower().removesuffix(".dll") for name in PeFile(EXE).imports()}
    assert "kernel32" in imported
    assert imported - KNOWN_DLLS == {"ntdll"}
    # For a DLL that is missing, the delay-load helper is handed the exe instead, where it must find no function.
    assert PeFile(EXE).directory(EXPORT_DIRECTORY) is None


def test_the_loader_takes_the_programs_dlls_from_system32_only():
    """Users keep the exe in Downloads, where anyone with a way to drop a file could put a DLL of the same name as one
    that it needs. The loader resolves the imports by the flags of the load configuration, which must be whole: the
    loader ignores one whose size in the directory differs from its own first field."""
    load_config = PeFile(EXE).directory(LOAD_CONFIG_DIRECTORY)
    assert load_config, "a load configuration"
    size, = struct.unpack_from("<I", load_config)
    dependent_load_flags, = struct.unpack_from("<H", load_config, DEPENDENT_LOAD_FLAGS)
    assert (size, dependent_load_flags) == (len(load_config), LOAD_LIBRARY_SEARCH_SYSTEM32)

    assert "SetDefaultDllDirectories" in PeFile(EXE).imports()["KERNEL32.dll"], "for what the program loads later"


def test_its_bytes_depend_on_the_sources_alone():
    """Two checkouts of one commit, wherever they lie, build the same file: neither the time of the link nor a folder
    of the build is in it."""
    assert PeFile(EXE).timestamp == 0
    data = EXE.read_bytes()
    for folder in {str(ROOT), str(ROOT.resolve())}:
        assert folder.encode() not in data and folder.encode("utf-16-le") not in data


def test_a_dll_taken_off_the_delay_loaded_list_leaves_no_import_library_behind():
    """The linker looks in that folder before MinGW's own, and would still delay-load the DLL, or one that the exe must
    import, such as a KnownDLL put on the list by mistake and taken off again."""
    folder = BUILD / "windows/delay_loaded"
    stale = [folder / "libws2_32.a", folder / "libws2_32.def"]
    kept = folder / "libd3d11.a"
    assert kept.exists()
    with cmake.exclusively("windows"):
        try:
            for file in stale:
                file.write_bytes(kept.read_bytes())
            subprocess.run(["cmake", "--preset", "windows"], cwd=ROOT, check=True, capture_output=True)
            left = [file.name for file in stale if file.exists()]
        finally:  # for the builds after this one
            for file in stale:
                file.unlink(missing_ok=True)
    assert left == []
    assert kept.exists()


def test_no_dll_planted_beside_the_exe_is_loaded(pc):
    for name in PLANTED_DLLS:
        shutil.copy(pc.drive_c / "lab/planted.dll", pc.exe.parent / name)
    assert pc.run("--version").stdout == b"0.11.4\n"
    home = HomeWindow(pc)
    home.copy_id_and_password()  # once the window is drawn and answers, all that it loads is in
    home.close()
    video.install_encoder(pc)
    with ConsoleHost(pc).viewer() as viewer:
        viewer.wait_for(wire.Tiles)
        viewer.control(wire.Cmd.VIDEO_ON)
        viewer.send(wire.SelectMonitor(1))  # for a whole picture
        viewer.wait_for(wire.Video)  # through Media Foundation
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
