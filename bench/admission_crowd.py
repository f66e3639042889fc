"""Strangers that connect and say nothing must not keep a viewer waiting: the time from a viewer's connection to its
first message of the session, while 500 idle connections from one address are held open to the host and reopened as
it closes them, and while 8 from each of 40 addresses are, far more than the host's places; and the threads that the
host has for the first crowd."""

import time

from lab import ConsoleHost, Lab, start_idle_crowd, wire
from lab.figures import report

STRANGERS, CROWD_SECONDS = 500, 180
CROWD_ADDRESSES, PLACES_PER_ADDRESS = 40, 8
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
    crowd = start_idle_crowd(lab, pc.address, host.port, STRANGERS, CROWD_SECONDS)
    seconds = [admission_seconds(host) for _ in range(VIEWERS)]
    threads_with_crowd = host.process.status("Threads")
    crowd.close_input()
    opened = int(crowd.wait_for_line(r"^(\d+) opened$")[1])

    count = CROWD_ADDRESSES * PLACES_PER_ADDRESS
    crowd = start_idle_crowd(lab, pc.address, host.port, count, CROWD_SECONDS, CROWD_ADDRESSES)
    seconds_among_addresses = [admission_seconds(host) for _ in range(VIEWERS)]
    crowd.close_input()
    opened_among_addresses = int(crowd.wait_for_line(r"^(\d+) opened$")[1])

    report("admission crowd", max(seconds), "s", at_most=3,
           detail=f"{len(seconds)} viewers, {alone:.2f} s without the crowd; {opened} idle connections opened")
    report("admission crowds", max(seconds_among_addresses), "s", at_most=3,
           detail=f"{VIEWERS} viewers; {opened_among_addresses} idle connections from {CROWD_ADDRESSES} addresses")
    report("admission threads", threads_with_crowd - threads_before, "threads", at_most=WAITING_PLACES,
           detail=f"{threads_before} before the crowd, {threads_with_crowd} with it")
