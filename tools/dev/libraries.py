"""Builds the libraries of recipes.py into the cache and tells CMake where they are."""

import hashlib
import os
import shutil
import tempfile
from concurrent.futures import ThreadPoolExecutor

from . import sources
from .paths import BUILD, CACHE
from .recipes import ENVIRONMENTS, PRELUDE, RECIPES
from .steps import locked, step

SIDE_BY_SIDE = 6


def prefix_of(recipe, system):
    key = hashlib.sha256(repr((recipe, PRELUDE, ENVIRONMENTS[system])).encode()).hexdigest()[:12]
    return CACHE / "libraries" / system / f"{recipe.name}-{key}"


def list_file(system):
    return BUILD / "libraries" / f"{system}.cmake"


def provide(*systems):
    """Makes sure of the libraries for "windows" or "linux", and writes build/libraries/<system>.cmake."""
    jobs = sorted(((recipe, system) for system in systems for recipe in RECIPES[system]),
                  key=lambda job: RECIPES[job[1]].index(job[0]))
    with ThreadPoolExecutor(SIDE_BY_SIDE) as pool:
        for result in [pool.submit(_provide_one, *job) for job in jobs]:
            result.result()
    for system in systems:
        _write_prefixes(system)


def _provide_one(recipe, system):
    prefix = prefix_of(recipe, system)
    finished = prefix / "finished"
    if not finished.exists():
        needs = [_provide_one(need, system) for need in recipe.needs]
        with locked(prefix.with_suffix(".lock")):
            if not finished.exists():
                _build(recipe, system, prefix, needs)
                finished.touch()
    return prefix


def _build(recipe, system, prefix, needs):
    tree = sources.fetch(recipe.source) if recipe.source else None
    shutil.rmtree(prefix, ignore_errors=True)
    environment = os.environ | ENVIRONMENTS[system]
    environment |= {"PREFIX": str(prefix), "NEEDS": ";".join(map(str, needs)), "JOBS": str(os.cpu_count())}
    log = CACHE / "logs" / f"{recipe.name}-{system}.log"
    with step(f"Building {recipe.name} for {system}", log) as building, tempfile.TemporaryDirectory() as scratch:
        if tree:
            building.run("cp", "-a", f"{tree}/.", scratch)
        building.run("bash", "-euc", PRELUDE + recipe.script, cwd=scratch, env=environment)


def _write_prefixes(system):
    text = "".join(f'list(APPEND LIBRARY_PREFIXES "{prefix_of(recipe, system)}")\n' for recipe in RECIPES[system])
    path = list_file(system)
    if not path.exists() or path.read_text() != text:
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)
