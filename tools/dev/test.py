"""Runs the tests: all of them with the format and include checks, or one kind.

    ./dev test unit                      every folder, under ASan and UBSan, then under TSan
    ./dev test unit core ui 'Text*.*'    some folders, a GoogleTest pattern, or both; add --tsan for TSan
    ./dev test windows 'Socket*'         the Windows layer under Wine, with a GoogleTest pattern
    ./dev test e2e host                  end to end, with a pytest -k expression
"""

import os
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

from . import build, cmake, formatting, libraries, lint
from .paths import BUILD, LOGS, ROOT
from .results import Tally
from .steps import say

UNIT = ROOT / "tests" / "unit"
PROGRAM_LIMIT_SECONDS = 600
SANITIZER_OPTIONS = {
    "ASAN_OPTIONS": "detect_stack_use_after_return=1:handle_abort=1",
    "UBSAN_OPTIONS": "print_stacktrace=1",
    "TSAN_OPTIONS": "second_deadlock_stack=1",
}
# The tests get a network of their own that has only loopback. GCC's sanitizers need addresses that are not randomised.
ISOLATED = ["unshare", "--net", *([] if os.geteuid() == 0 else ["--map-root-user"]),
            "sh", "-c", 'PATH="$PATH:/usr/sbin" ip link set lo up && exec setarch -R "$@"', "isolated"]


def add_arguments(parser):
    parser.add_argument("kind", nargs="?", choices=("unit", "windows", "e2e"))
    parser.add_argument("filters", nargs="*", metavar="filter")
    parser.add_argument("--tsan", action="store_true", help="run the unit tests under ThreadSanitizer only")
    parser.add_argument("--workers", type=int, help="how many end-to-end tests run at once")


def run(arguments):
    tally = Tally()
    if arguments.kind is None:
        libraries.provide("windows", "linux")
        say("Checking the formatting")
        tally.add("formatting (./dev format corrects it)", formatting.is_formatted())
        tally.add("includes down the layout of src/", lint.includes_point_down())
    if arguments.kind in (None, "unit"):
        if not arguments.tsan:
            unit_tests(tally, "linux-asan", arguments.filters)
        if arguments.tsan or not arguments.filters:
            unit_tests(tally, "linux-tsan", arguments.filters)
    if arguments.kind in (None, "windows"):
        windows_tests(tally, arguments.filters)
    if arguments.kind in (None, "e2e"):
        end_to_end_tests(tally, arguments.filters, arguments.workers)
    print(tally)
    return 0 if tally.passed and not tally.failures else 1


def unit_tests(tally, preset, filters):
    known = sorted({path.relative_to(UNIT).parts[0] for path in UNIT.rglob("*_test.cpp")})
    folders = [name for name in filters if name in known] or known
    patterns = [name for name in filters if name not in known]
    programs = cmake.build(preset, *(f"{folder}_tests" for folder in folders)) / "tests"

    def run_folder(folder):
        report = _new_report(f"{preset}-{folder}")
        command = [*ISOLATED, "timeout", str(PROGRAM_LIMIT_SECONDS), programs / f"{folder}_tests",
                   *_gtest_options(patterns, report)]
        done = subprocess.run(command, env=SANITIZER_OPTIONS | os.environ, cwd=ROOT, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace")
        return f"{folder} ({preset})", report, done.returncode, done.stdout

    say(f"Running the unit tests ({preset})")
    with ThreadPoolExecutor(os.cpu_count()) as pool:
        for outcome in pool.map(run_folder, folders):
            _add_gtest_run(tally, *outcome)


def windows_tests(tally, patterns):
    import lab  # needs packages that may only just have been installed

    program = cmake.build("windows", "windows_tests", "lab_programs") / "tests" / "windows_tests.exe"
    report = _new_report("windows")
    say("Running the Windows tests on a lab PC")
    with lab.Lab() as the_lab:
        pc = the_lab.pc(sound=True, exe=None)
        process = pc.start(*_gtest_options(patterns, pc.windows_path(report)), exe=program)
        _add_gtest_run(tally, "windows", report, process.wait(PROGRAM_LIMIT_SECONDS), process.output)


def end_to_end_tests(tally, expressions, workers):
    build.for_the_lab()
    cmake.build("windows", "gallery")
    report = _new_report("e2e")
    if workers is None:
        workers = 1 if expressions else max(1, os.cpu_count() // 2)
    say("Running the end-to-end tests")
    command = [sys.executable, "-m", "pytest", "tests/e2e", f"--junitxml={report}", "-k", " or ".join(expressions),
               f"--numprocesses={workers if workers > 1 else 0}"]
    tally.add_report("e2e", report, subprocess.run(command, cwd=ROOT).returncode)


def _new_report(name):
    report = BUILD / "reports" / f"{name}.xml"
    report.parent.mkdir(parents=True, exist_ok=True)
    report.unlink(missing_ok=True)
    return report


def _gtest_options(patterns, report):
    return [f"--gtest_filter={':'.join(patterns) or '*'}", f"--gtest_output=xml:{report}"]


def _add_gtest_run(tally, title, report, exit_code, output):
    log = LOGS / f"test-{report.stem}.log"
    log.write_text(output)
    if exit_code != 0:
        print(_without_passed_tests(output), f"The whole log is {log}", sep="\n")
    tally.add_report(title, report, exit_code)


def _without_passed_tests(output):
    kept = []
    for line in output.splitlines():
        if line.startswith("[       OK ]") and kept and kept[-1].startswith("[ RUN      ]"):
            kept.pop()
        elif line and not line.startswith("[----------]"):
            kept.append(line)
    return "\n".join(kept)
