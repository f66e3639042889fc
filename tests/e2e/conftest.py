"""Gives each test a lab of its own. One that fails leaves its screens and output in build/failures/<test>/."""

import re

import pytest
from dev.paths import BUILD
from lab import Lab


@pytest.fixture
def lab():
    with Lab() as lab:
        yield lab


@pytest.fixture
def pc(lab):
    return lab.pc()


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item):
    report = (yield).get_result()
    if report.failed and report.when != "teardown" and (lab := item.funcargs.get("lab")):
        folder = BUILD / "failures" / re.sub(r"[^\w.-]+", "_", item.name)
        lab.save_evidence(folder)
        report.sections.append(("screens and output of the lab", str(folder)))
