"""Runs the fuzz targets of tests/fuzz under libFuzzer, ASan and UBSan, each for some seconds.

    ./dev fuzz                  every target, 60 s each, three at a time
    ./dev fuzz 300 handshake    some targets for five minutes each

A target's corpus grows in build/fuzz/<target>/, from the seeds that the target writes itself. An input that crashes,
leaks or hangs is kept there as crash-*, leak-* or timeout-*, and runs again with build/linux-fuzz/fuzz/fuzz_<target>
<file>.
"""

import os
import re
import shutil
import subprocess
from concurrent.futures import ThreadPoolExecutor

from . import cmake
from .paths import BUILD, LOGS, ROOT
from .steps import Failure, say
from .test import ISOLATED

TARGETS = ROOT / "tests" / "fuzz"
SUPPORT = "fuzz_support"  # what the targets share, in the same folder
DEFAULT_SECONDS = 60
SIDE_BY_SIDE = 3
# One input of a target is a few messages, so a slow one is a hang, and none needs much memory.
OPTIONS = ["-timeout=10", "-rss_limit_mb=2048", "-max_len=65536", "-print_final_stats=1"]
SANITIZER_OPTIONS = {
    "ASAN_SYMBOLIZER_PATH": "/usr/lib/llvm-19/bin/llvm-symbolizer",
    "ASAN_OPTIONS": "detect_leaks=1:handle_abort=1",
    "UBSAN_OPTIONS": "print_stacktrace=1:halt_on_error=1",
}


def add_arguments(parser):
    parser.add_argument("seconds", nargs="?", type=int, default=DEFAULT_SECONDS, help="for each target")
    parser.add_argument("targets", nargs="*", metavar="target", help="a file in tests/fuzz, without .cpp")


def run(arguments):
    known = sorted(path.stem for path in TARGETS.glob("*.cpp") if path.stem != SUPPORT)
    unknown = [name for name in arguments.targets if name not in known]
    if unknown:
        raise Failure(f"no fuzz target is named {' or '.join(unknown)}; there are {', '.join(known)}")
    names = arguments.targets or known
    programs = cmake.build("linux-fuzz", *(f"fuzz_{name}" for name in names)) / "fuzz"
    say(f"Fuzzing {', '.join(names)} for {arguments.seconds} s each, {SIDE_BY_SIDE} at a time")
    with ThreadPoolExecutor(SIDE_BY_SIDE) as pool:
        outcomes = list(pool.map(lambda name: _fuzz(programs / f"fuzz_{name}", name, arguments.seconds), names))
    for line in outcomes:
        print(line)
    return 0 if all(line.startswith("ok") for line in outcomes) else 1


def _fuzz(program, name, seconds):
    corpus = BUILD / "fuzz" / name
    seeds = corpus / "seeds"
    seeds.mkdir(parents=True, exist_ok=True)
    # The target's fake PC lives in a temporary folder, which a run that libFuzzer ends abruptly leaves behind.
    scratch = BUILD / "fuzz" / f"{name}.tmp"
    shutil.rmtree(scratch, ignore_errors=True)
    scratch.mkdir()
    environment = os.environ | SANITIZER_OPTIONS | {"TMPDIR": str(scratch)}
    subprocess.run([program, "--write-seeds", seeds], check=True, stdout=subprocess.DEVNULL, env=environment)
    log = LOGS / f"fuzz-{name}.log"
    command = [*ISOLATED, program, *OPTIONS, f"-max_total_time={seconds}", f"-artifact_prefix={corpus}/", corpus, seeds]
    with log.open("w") as file:
        done = subprocess.run(command, env=environment, cwd=ROOT, stdin=subprocess.DEVNULL,
                              stdout=file, stderr=subprocess.STDOUT)
    return f"{'ok' if done.returncode == 0 else 'FAILED'}  {name}: {_summary(log.read_text(errors='replace'))}" \
           + ("" if done.returncode == 0 else f"; the log is {log}")


def _summary(output):
    """libFuzzer's last status line and final counts, such as "4196 runs, cov: 1873 ft: 5120 corp: 240"."""
    status = re.findall(r"#(\d+)\s+\w+\s+cov: (\d+) ft: (\d+) corp: (\d+)", output)
    runs = re.search(r"stat::number_of_executed_units:\s+(\d+)", output)
    speed = re.search(r"stat::average_exec_per_sec:\s+(\d+)", output)
    if not status:
        return "no status line"
    _, cov, ft, corp = status[-1]
    executions = runs[1] if runs else status[-1][0]
    return f"{executions} runs ({speed[1] if speed else '?'}/s), cov: {cov} ft: {ft} corp: {corp}"
