"""A program running in the lab, with its output collected as it comes."""

import contextlib
import os
import re
import select
import signal
import subprocess
import threading
import time
from pathlib import Path

from .waiting import PATIENCE, wait_until


class Process:
    """`stdout` and `stderr` are the exact bytes so far; `output` is both as text, in the order of their arrival."""

    def __init__(self, title, command, environment):
        self.title = title
        self._launcher = subprocess.Popen(command, env=environment, bufsize=0, start_new_session=True,
                                          stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self._lock = threading.Lock()
        self._open = [self._launcher.stdout, self._launcher.stderr]
        self._chunks = []
        for pipe in self._open:
            os.set_blocking(pipe.fileno(), False)
        threading.Thread(target=self._keep_reading, daemon=True).start()

    @property
    def stdout(self):
        return self._received(self._launcher.stdout)

    @property
    def stderr(self):
        return self._received(self._launcher.stderr)

    @property
    def output(self):
        return self._received(self._launcher.stdout, self._launcher.stderr).decode(errors="replace")

    @property
    def lines(self):
        """The finished lines of the output."""
        return [line.removesuffix("\r") for line in self.output.split("\n")[:-1]]

    @property
    def timed_lines(self):
        """The finished lines of the standard output, each with the `time.monotonic()` at which its end arrived."""
        self._read_what_is_there()
        with self._lock:
            chunks = [(arrived, chunk) for pipe, chunk, arrived in self._chunks if pipe is self._launcher.stdout]
        lines, text = [], b""
        for arrived, chunk in chunks:
            *finished, text = (text + chunk).split(b"\n")
            lines += [(arrived, line.decode(errors="replace").removesuffix("\r")) for line in finished]
        return lines

    @property
    def exit_code(self):
        """None while it runs. Only the low 8 bits of a Windows program's code get here: see `Pc.exit_code_of`."""
        return self._launcher.poll()

    @property
    def running(self):
        return self.exit_code is None

    @property
    def pid(self):
        """The program's Linux process ID as seen from outside the lab, or None when it has ended."""
        children = Path(f"/proc/{self._launcher.pid}/task/{self._launcher.pid}/children")
        while self.running:
            if pids := children.read_text().split():
                return int(pids[0])
        return None

    def status(self, name):
        """A number that Linux keeps of the running program, such as "Threads", or "RssAnon" in KiB."""
        return int(re.search(rf"^{name}:\s+(\d+)", Path(f"/proc/{self.pid}/status").read_text(), re.MULTILINE)[1])

    def wait(self, timeout=PATIENCE):
        try:
            return self._launcher.wait(timeout)
        except subprocess.TimeoutExpired:
            raise TimeoutError(f"waited {timeout} s for the end of {self}") from None

    def wait_for_line(self, pattern, count=1, timeout=PATIENCE):
        """Waits until `count` lines hold the regular expression, and returns the match in the last of them."""
        def found():
            ended = not self.running
            matches = [match for line in self.lines if (match := re.search(pattern, line))]
            assert len(matches) >= count or not ended, f"no {pattern!r} before exit code {self.exit_code} of {self}"
            return matches[count - 1] if len(matches) >= count else None

        return wait_until(found, lambda: f"{pattern!r} from {self}", timeout)

    def write(self, data):
        self._launcher.stdin.write(data.encode() if isinstance(data, str) else data)

    def close_input(self):
        self._launcher.stdin.close()

    def finish(self, input=b"", timeout=PATIENCE):
        """Gives the program all of its input and waits for its end."""
        with contextlib.suppress(BrokenPipeError):
            self.write(input)
        self.close_input()
        self.wait(timeout)
        return self

    def check(self):
        assert self.exit_code == 0, f"exit code {self.exit_code} from {self}"
        return self

    def send_signal(self, number):
        with contextlib.suppress(ProcessLookupError):
            if pid := self.pid:
                os.kill(pid, number)
        if number != signal.SIGSTOP:
            self.resume_launcher()

    def resume_launcher(self):
        """nsenter stops itself when its program is stopped, and would then never notice the program's end."""
        self._launcher.send_signal(signal.SIGCONT)

    def kill(self):
        """Ends the program as a crash would. Its children go on."""
        self.send_signal(signal.SIGKILL)
        self.wait()

    def __str__(self):
        return f"{self.title}, which printed:\n{self.output}"

    def _received(self, *pipes):
        self._read_what_is_there()
        return b"".join(chunk for pipe, chunk, _ in self._chunks if pipe in pipes)

    def _read_what_is_there(self):
        with self._lock:
            for pipe in list(self._open):
                while chunk := pipe.read(1 << 16):
                    self._chunks.append((pipe, chunk, time.monotonic()))
                if chunk == b"":
                    self._open.remove(pipe)

    def _keep_reading(self):
        while pipes := list(self._open):
            watcher = select.poll()
            for pipe in pipes:
                watcher.register(pipe, select.POLLIN)
            watcher.poll()
            self._read_what_is_there()
        self._launcher.stdout.close()
        self._launcher.stderr.close()
