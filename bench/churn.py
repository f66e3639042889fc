"""A host runs for months, so a session must give back all that it took."""

import contextlib
import itertools
import time
from concurrent.futures import ThreadPoolExecutor

from lab import ConsoleHost, Lab, wire
from lab.figures import report

IN_A_ROW = 200
AT_ONCE = 8
SETTLING_SECONDS = 5
# Locks and condition variables that last as long as the process get their handles when a thread first waits there, and
# the heap keeps some of what is freed. One handle or one picture lost by each session would be 208 handles or 730 MiB.
SLACK = {"threads": 0, "handles": 8, "memory": 8}
# Without these, the C library under Wine itself keeps up to 20 MiB of freed screen copies for each thread.
PROMPT_RELEASE = {"MALLOC_ARENA_MAX": "1", "MALLOC_MMAP_THRESHOLD_": "131072"}
NUMBERS = itertools.count()


def usage_of(host):
    time.sleep(SETTLING_SECONDS)
    threads, kibibytes = host.process.status("Threads"), host.process.status("RssAnon")
    handles = int(host.pc.run(host.pc.exe.name, exe=r"C:\lab\handle_count.exe").check().stdout)
    assert handles > 0
    return {"threads": threads, "handles": handles, "memory": kibibytes / 1024}


def use_everything(viewer):
    """Leaves a key down, a file open and the PC taken over, for the session's end to clear up."""
    viewer.control(wire.Cmd.REQUEST_WALLPAPER, wire.Cmd.CALL_START, wire.Cmd.BLANK_ON, wire.Cmd.INPUT_LOCK_ON)
    viewer.send(wire.Key(0x10, True), wire.Draw(100, 100, 0), wire.Clipboard("copied"), wire.FileStart(0, 9, "part.bin"))
    assert viewer.exit_code_of(viewer.start_command("exit 7")) == 7
    viewer.wait_for(wire.Control, cmd=wire.Cmd.CALL_STOP)
    viewer.wait_for(wire.Wallpaper)
    viewer.wait_for(wire.Tiles)


def hold_sessions(host, count):
    """Every other viewer hangs up as a killed one would, in the middle of all that it started."""
    with contextlib.ExitStack() as sessions, ThreadPoolExecutor(count) as pool:
        viewers = [host.viewer() for _ in range(count)]
        for viewer in viewers:
            sessions.callback(viewer.abort if next(NUMBERS) % 2 else viewer.close)
        list(pool.map(use_everything, viewers))


with Lab() as lab:
    pc = lab.pc(sound=True)
    pc.sample_window()
    host = ConsoleHost(pc, env={"OSKATULM_TEST_CALL_ANSWER": "no"} | PROMPT_RELEASE)
    # The first sessions load libraries and make the windows that stay for the life of the process.
    hold_sessions(host, AT_ONCE)
    before = usage_of(host)
    for _ in range(IN_A_ROW):
        hold_sessions(host, 1)
    hold_sessions(host, AT_ONCE)
    after = usage_of(host)

for name, slack in SLACK.items():
    report(f"churn-{name}", after[name] - before[name], "MiB more" if name == "memory" else "more", at_most=slack,
           detail=f"{before[name]:.0f} before, {after[name]:.0f} after")
