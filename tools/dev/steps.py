"""Named steps that report their progress and keep their output in a log."""

import contextlib
import fcntl
import shlex
import subprocess
import time
from pathlib import Path

TAIL_LINES = 30


class Failure(Exception):
    """Ends the command with a message for the user."""


def say(text):
    print(f"==> {text}\n", end="", flush=True)


class Step:
    def __init__(self, title, log):
        self.title = title
        self.log = log

    def attempt(self, *command, **options):
        """Runs a command into the log and says whether it succeeded."""
        command = [str(word) for word in command]
        with self.log.open("a") as log:
            print("$", shlex.join(command), file=log, flush=True)
            done = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT, **options)
        return done.returncode == 0

    def run(self, *command, **options):
        if not self.attempt(*command, **options):
            self.fail()

    def fail(self, reason="failed"):
        tail = self.log.read_text(errors="replace").splitlines()[-TAIL_LINES:]
        raise Failure("\n".join([f"{self.title}: {reason}", *tail, f"The whole log is {self.log}"]))


@contextlib.contextmanager
def step(title, log: Path):
    log.parent.mkdir(parents=True, exist_ok=True)
    log.write_text("")
    say(title)
    started = time.monotonic()
    yield Step(title, log)
    say(f"{title}: done in {time.monotonic() - started:.0f} s")


@contextlib.contextmanager
def locked(path: Path):
    """Keeps other processes and threads out of whatever `path` stands for."""
    path.parent.mkdir(parents=True, exist_ok=True)
    with path.open("w") as file:
        fcntl.flock(file, fcntl.LOCK_EX)
        yield


def output_of(*command):
    return subprocess.run([str(word) for word in command], capture_output=True, text=True).stdout
