"""Strangers that connect and say nothing must not keep a viewer waiting: the time from a viewer's connection to its
first message of the session, while 500 idle connections are held open to the host and reopened as it closes them;
and the threads that the host has for them."""

import sys
import time
from pathlib import Path

from lab import ConsoleHost, Lab, wire
from lab.figures import report

IDLE_CROWD = Path(__file__).parents[1] / "tests/lab/idle_crowd.py"
STRANGERS, CROWD_SECONDS = 500, 180
VIEWERS = 5
WAITING_PLACES = 96  # the host's bound on connections that wait for their password to be checked


def admission_seconds(host):
    began = time.monotonic()
    with host.viewer() as viewer:
        viewer.wait_for(wire.Monitors)
        return time.monotonic() - began


with Lab() as lab:
    pc = lab.pc()
    host = ConsoleHost(pc)
    alone = admission_seconds(host)
    threads_before = host.process.status("Threads")
    crowd = lab.node(lan=lab.lan).start(sys.executable, IDLE_CROWD, pc.address, host.port, STRANGERS, CROWD_SECONDS)
    crowd.wait_for_line(f"^{STRANGERS} open$")
    seconds = [admission_seconds(host) for _ in range(VIEWERS)]
    threads_with_crowd = host.process.status("Threads")
    crowd.close_input()
    opened = int(crowd.wait_for_line(r"^(\d+) opened$")[1])

    report("admission crowd", max(seconds), "s", at_most=3,
           detail=f"{len(seconds)} viewers, {alone:.2f} s without the crowd; {opened} idle connections opened")
    report("admission threads", threads_with_crowd - threads_before, "threads", at_most=WAITING_PLACES,
           detail=f"{threads_before} before the crowd, {threads_with_crowd} with it")
