"""A lab PC: Windows, as Wine gives it, on a node of its own, with the program in C:\\Apps."""

import os
import shutil
import signal
from dataclasses import dataclass
from pathlib import Path, PureWindowsPath

from dev.paths import EXE

from . import prefix
from .sample_window import SampleWindow
from .screen import Screen
from .sound import Sound
from .waiting import PATIENCE, wait_until

FIELD_END, RECORD_END = "\x1f", "\x1e"  # as programs/system_tool.cpp writes them
REG_ATTEMPTS = 3


@dataclass
class ToolCall:
    command_line: str
    arguments: list[str]


class Pc:
    def __init__(self, lab, node, size=(1280, 720), dpi=96, sound=False, fonts=False, exe=EXE, env=None, display=None,
                 user=prefix.USER):
        """`fonts` puts free fonts under the names of Windows' own. `env` reaches every program that the lab starts;
        services get the machine's environment instead, which `Agent.install` fills with the program's own variables.
        `display` shows the PC's windows on an existing X display. `exe` is the build to put on it, or None.
        Wine sets APPDATA and the other folders' variables itself, whatever `env` says; they follow the name `user`.
        """
        self.node = node
        self.name = node.name
        self.address = node.address
        self.prefix = node.folder / "prefix"
        self.drive_c = self.prefix / "drive_c"
        self.home = self.drive_c / "users" / user
        self.data_folder = self.home / "AppData/Roaming/OSKATULM"
        self.machine_data_folder = self.drive_c / "ProgramData/OSKATULM"
        self.exe = self.drive_c / "Apps/OSKATULM.exe"

        prefix.create(lab, self.prefix)
        prefix.rename_user(self.prefix, user)
        prefix.set_dpi(self.prefix, dpi)
        if fonts:
            prefix.install_fonts(self.prefix)
        self.exe.parent.mkdir()
        if exe:
            shutil.copy(exe, self.exe)
        node.environment |= prefix.ENVIRONMENT | {"USER": user} | (env or {})
        node.environment |= {"WINEPREFIX": str(self.prefix), "TMPDIR": str(node.folder), "PULSE_SERVER": "unix:/none"}
        self.screen = Screen(node, size, display)
        self.sound = Sound(node) if sound else None
        self.boot()

    def start(self, *arguments, exe=None, env=None, cwd=None):
        """Starts the PC's OSKATULM.exe, or another Windows program. A `Path` is passed on as a Windows path."""
        words = [self.windows_path(word) if isinstance(word, Path) else word for word in (exe or self.exe, *arguments)]
        return self.node.start(*prefix.FIXED_ADDRESSES, prefix.WINE, *words, env=env, cwd=cwd or self.home)

    def run(self, *arguments, input=b"", timeout=PATIENCE, **options):
        """As `start`, but waits for the end."""
        return self.start(*arguments, **options).finish(input, timeout)

    def exit_code_of(self, *arguments, **options):
        """As `run`, for the whole 32 bits of the exit code. Returns the code and the process."""
        process = self.run(options.pop("exe", self.exe), *arguments, exe=r"C:\lab\launch.exe", **options)
        return int((self.drive_c / "lab/exit-code").read_text()), process

    def sample_window(self, moving=False, area=None):
        """Shows a known picture, on the whole screen or in (left, top, width, height), and notes what input it gets."""
        return SampleWindow(self, moving, area or self.screen.area)

    def windows_path(self, path):
        path = Path(path).absolute()
        drive, rest = ("C:/", path.relative_to(self.drive_c)) if path.is_relative_to(self.drive_c) else ("Z:/", path)
        return str(PureWindowsPath(drive, rest))

    def linux_path(self, windows_path):
        """Letter case counts, as always on Linux."""
        path = PureWindowsPath(windows_path)
        return (self.drive_c if path.drive.upper() == "C:" else Path("/")).joinpath(*path.parts[1:])

    def processes(self, exe_name, *arguments):
        """The Linux process IDs of a Windows program, whoever started it: `processes("OSKATULM.exe", "--agent")`."""
        return [pid for pid, words in self.node.command_lines().items()
                if _stem(words[0]) == _stem(exe_name) and set(arguments) <= set(words[1:])]

    def kill(self, exe_name, *arguments):
        pids = self.processes(exe_name, *arguments)
        assert pids, f"{exe_name} {' '.join(arguments)} is not running on {self.name}"
        for pid in pids:
            os.kill(pid, signal.SIGKILL)

    def tool_calls(self, tool):
        """How "getmac", "powershell", "taskkill", "shutdown", "icacls", "netsh" or "explorer" has been run so far."""
        log = self.drive_c / "lab" / f"{tool}.calls"
        records = log.read_bytes().decode("utf-16-le").split(RECORD_END)[:-1] if log.exists() else []
        return [ToolCall(fields[0], fields[1:]) for fields in (record.split(FIELD_END)[:-1] for record in records)]

    def register_com_class(self, class_id, dll_name):
        """Makes one of the lab's DLLs the server of a class, whose ID is written without braces."""
        key = rf"HKLM\Software\Classes\CLSID\{{{class_id}}}\InprocServer32"
        self._edit_registry("add", key, "/ve", "/d", rf"C:\lab\{dll_name}", "/f")
        self._edit_registry("add", key, "/v", "ThreadingModel", "/d", "Both", "/f")

    def _edit_registry(self, *arguments):
        """On a busy machine Wine now and then fails to start reg.exe at all. Its edits can be done again."""
        for attempt in range(REG_ATTEMPTS):
            edit = self.run(*arguments, exe="reg")
            if edit.exit_code == 0 or "could not be started" not in edit.output or attempt == REG_ATTEMPTS - 1:
                edit.check()
                return

    def boot(self):
        self._server = self.node.start(*prefix.FIXED_ADDRESSES, prefix.WINESERVER, "--foreground", "--persistent")
        wait_until(lambda: any(self.node.folder.glob("wine*/server-*/socket")), lambda: str(self._server))
        # Wine's desktop lives only while a program uses it. Services that start automatically come up with it.
        self.start(exe=r"C:\lab\desktop.exe").wait_for_line("^ready$")

    def shut_down(self):
        """Ends every Windows program. Files and the registry stay."""
        self.node.run(*prefix.FIXED_ADDRESSES, prefix.WINESERVER, "--kill")
        self._server.wait()

    def restart(self):
        self.shut_down()
        self.boot()


def _stem(program):
    return PureWindowsPath(program).stem.lower()
