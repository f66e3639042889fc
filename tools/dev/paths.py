"""Where things are."""

import os
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
BUILD = ROOT / "build"
LOGS = BUILD / "logs"
EXE = BUILD / "OSKATULM.exe"
SERVER = BUILD / "oskatulm-server"

# Shared by every checkout on the machine.
CACHE = Path(os.environ.get("XDG_CACHE_HOME") or Path.home() / ".cache") / "oskatulm"
