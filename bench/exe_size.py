"""The whole product is one file that people download and updates replace."""

from dev.paths import EXE
from lab.figures import report

report("exe-size", EXE.stat().st_size / 1e6, "MB", at_most=16)
