"""Fetches Debian source packages through an apt state of our own, leaving the system's untouched."""

import functools
import shutil
import subprocess
import tempfile
from dataclasses import dataclass
from pathlib import Path

from . import packages
from .paths import CACHE
from .steps import Failure, locked, output_of, step

SUITES = ("bookworm", "trixie", "trixie-backports", "forky")
KEYRING = "/usr/share/keyrings/debian-archive-keyring.gpg"
APT = CACHE / "apt"
APT_CONFIG = APT / "apt.conf"


@dataclass(frozen=True)
class Source:
    package: str
    minimum: str


def fetch(source):
    """The unpacked source tree, which must not be changed. The version taken is in the file `version` beside it."""
    home = CACHE / "sources" / f"{source.package}-{source.minimum}"
    with locked(home.with_name(home.name + ".lock")):
        if not (home / "version").exists():
            _download(source, home)
    return home / "tree"


def _download(source, home):
    with locked(APT / "update.lock"):
        _update_index()
    with step(f"Fetching {source.package}", CACHE / "logs" / f"fetch-{source.package}.log") as fetching:
        # A mirror may list a version whose files it no longer has, so each is tried in turn.
        for version in _versions(source):
            with tempfile.TemporaryDirectory() as scratch:
                wanted = f"{source.package}={version}"
                if fetching.attempt("apt-get", "-c", APT_CONFIG, "source", "--download-only", "--only-source", wanted,
                                    cwd=scratch):
                    shutil.rmtree(home, ignore_errors=True)
                    home.mkdir(parents=True)
                    fetching.run("dpkg-source", "--no-copy", "-x", next(Path(scratch).glob("*.dsc")), home / "tree")
                    (home / "version").write_text(version + "\n")
                    return
        fetching.fail(f"no version from {source.minimum} on could be downloaded")


def _versions(source):
    """The listed versions that are new enough, those of the oldest suite first."""
    table = output_of("apt-cache", "-c", APT_CONFIG, "madison", source.package)
    rows = [line.split("|") for line in table.splitlines()]
    listed = [(version.strip(), origin) for name, version, origin in rows if name.strip() == source.package]
    in_order = [version for suite in SUITES for version, origin in listed if f" {suite}/" in origin]
    return [version for version in dict.fromkeys(in_order) if _at_least(version, source.minimum)]


def _at_least(version, minimum):
    without_epoch = version.split(":")[-1]
    return subprocess.run(["dpkg", "--compare-versions", without_epoch, "ge", minimum]).returncode == 0


def _mirror():
    query = ("apt-get", "indextargets", "--format", "$(REPO_URI)", "Codename: bookworm", "Origin: Debian")
    if not output_of(*query):
        packages.update_index()
    mirrors = output_of(*query).split()
    if not mirrors:
        raise Failure("apt knows no Debian 12 (bookworm) mirror to take the libraries' sources from")
    return mirrors[0]


def _source_line(mirror, suite):
    # The index of Debian's testing suite expires within a week, which a caching mirror may miss. It is still signed.
    expiry = " check-valid-until=no" if suite == "forky" else ""
    return f"deb-src [signed-by={KEYRING}{expiry}] {mirror} {suite} main\n"


@functools.cache
def _update_index():
    for folder in ("lists/partial", "cache/archives/partial"):
        (APT / folder).mkdir(parents=True, exist_ok=True)
    mirror = _mirror()
    (APT / "sources.list").write_text("".join(_source_line(mirror, suite) for suite in SUITES))
    APT_CONFIG.write_text(f"""\
Dir::Etc::sourcelist "{APT}/sources.list";
Dir::Etc::sourceparts "-";
Dir::State::lists "{APT}/lists";
Dir::Cache "{APT}/cache";
Acquire::Retries "3";
#clear APT::Update::Post-Invoke;
#clear APT::Update::Post-Invoke-Success;
""")
    with step("Reading the index of source packages", CACHE / "logs" / "source-index.log") as updating:
        updating.run("apt-get", "-c", APT_CONFIG, "update")
