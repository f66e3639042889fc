"""Installs those Debian packages of packages.txt that are missing."""

import os
from pathlib import Path

from .paths import CACHE, LOGS
from .steps import locked, output_of, step

LIST = Path(__file__).with_name("packages.txt")
AS_ROOT = [] if os.geteuid() == 0 else ["sudo"]
APT_GET = [*AS_ROOT, "env", "DEBIAN_FRONTEND=noninteractive", "apt-get", "-o", "DPkg::Lock::Timeout=600"]


def missing():
    wanted = [name for line in LIST.read_text().splitlines() for name in line.partition("#")[0].split()]
    states = output_of("dpkg-query", "--show", "--showformat", "${Package} ${db:Status-Status}\n", *wanted).splitlines()
    return [name for name in wanted if f"{name} installed" not in states]


def update_index():
    with step("Reading the index of packages", LOGS / "package-index.log") as updating:
        updating.run(*APT_GET, "update")


def install():
    if not missing():
        return
    with locked(CACHE / "packages.lock"):
        if names := missing():
            update_index()
            with step(f"Installing {len(names)} Debian packages", LOGS / "packages.log") as installing:
                installing.run(*APT_GET, "install", "--yes", "--no-install-recommends", *names)
