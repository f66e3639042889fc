"""Configures and builds the presets of CMakePresets.json."""

import os
import shutil
import subprocess
import sys

from . import libraries
from .paths import BUILD, LOGS, ROOT
from .steps import Failure, locked, say, step

PRESETS = ("windows", "linux-asan", "linux-tsan", "linux-fuzz", "linux-release")


def build(preset, *targets):
    """Builds the targets, or all of them, and returns the preset's folder."""
    with exclusively(preset):
        return build_while_locked(preset, *targets)


def exclusively(preset):
    return locked(BUILD / f"{preset}.lock")


def build_while_locked(preset, *targets):
    folder = configure(preset)
    title = f"Building {' '.join(targets) or 'everything'} ({preset})"
    say(title)
    log = LOGS / f"build-{preset}.log"
    ninja = subprocess.Popen(["ninja", "-C", folder, "-k", "4", *targets], text=True, errors="replace",
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             env=os.environ | {"NINJA_STATUS": "[%f/%t] "})
    with ninja, log.open("w") as file:
        for line in ninja.stdout:
            file.write(line)
            _show(line)
    if sys.stdout.isatty():
        print("\r\033[K", end="")
    if ninja.returncode != 0:
        raise Failure(f"{title}: failed. The whole log is {log}")
    return folder


def _show(line):
    """Progress goes to a terminal only, on one line. The compiler's messages are shown, its command lines are not."""
    if line.startswith("["):
        if sys.stdout.isatty():
            print("\r\033[K" + line.rstrip()[:shutil.get_terminal_size().columns - 1], end="", flush=True)
    elif not line.startswith(("ninja: Entering", "ninja: no work", "env CCACHE", ": &&", "-- ")):
        print(line, end="", flush=True)


def configure(preset):
    system = "windows" if preset == "windows" else "linux"
    libraries.provide(system)
    folder = BUILD / preset
    # CMake remembers where it found each library, so it starts afresh when one has moved.
    wanted = libraries.list_file(system).read_text()
    used = folder / "libraries.used"
    if not used.exists() or used.read_text() != wanted:
        with step(f"Configuring {preset}", LOGS / f"configure-{preset}.log") as configuring:
            configuring.run("cmake", "--preset", preset, "--fresh", cwd=ROOT)
        used.write_text(wanted)
    return folder
