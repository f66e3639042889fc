"""Builds of the program that differ from build/OSKATULM.exe only in their settings."""

import hashlib
import shutil

from dev import cmake
from dev.paths import BUILD, EXE

SETTINGS = {"version", "server_host", "fallback_address", "update_url", "release_key", "about_url", "extra_root_pem"}


def build_variant(**settings):
    """The path of an exe with these settings, such as `version="0.12.0"`. It takes one small file and a link."""
    assert settings.keys() <= SETTINGS, f"the settings are {SETTINGS}"
    overrides = "".join(f"set({name.upper()} [=[{value}]=])\n" for name, value in sorted(settings.items()))
    variant = BUILD / "variants" / hashlib.sha256(overrides.encode()).hexdigest()[:12] / EXE.name
    workshop = BUILD / "windows" / "variant"
    with cmake.exclusively("windows"):
        _remove_outdated()
        if not variant.exists():
            (workshop / "overrides.cmake").write_text(overrides)
            cmake.build_while_locked("windows", "variant_exe")
            variant.parent.mkdir(parents=True, exist_ok=True)
            shutil.copy(workshop / EXE.name, variant)
    return variant


def _remove_outdated():
    for variant in (BUILD / "variants").glob(f"*/{EXE.name}"):
        if variant.stat().st_mtime < EXE.stat().st_mtime:
            shutil.rmtree(variant.parent)
