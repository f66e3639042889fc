"""`OSKATULM.exe host`: who gets in, and what a viewer's input does."""

import concurrent.futures
import time

import pytest
from lab import ConsoleHost, ScriptedViewer, difference, is_near, sample_window, start_idle_crowd, wait_until, wire
from lab.calling_crowd import start_calling_crowd
from lab.server_viewer import call_through_server

SHIFT, RIGHT_CONTROL, CONTROL = 0x10, 0xA3, 0x11
STRANGERS, CROWD_SECONDS = 500, 120
# Each as many connections as the host lets one address hold while they wait, which is 8: together far more than its
# 96 places.
CROWD_ADDRESSES, PLACES_PER_ADDRESS = 40, 8
# Two callers from each network, so that the server counts them as networks that call often, as it does every crowd
# that calls as fast as it is sent away, and keeps its last attempts at the PC for a viewer from elsewhere. The host has
# 40 places for callers through the server; the server lets a PC be called 30 times at once and then once a second.
CALLING_NETWORKS, CALLERS, PLACES_THROUGH_SERVER = 30, 60, 40


def test_a_viewer_controls_the_pc_and_leaves_nothing_held(pc):
    sample = pc.sample_window()
    host = ConsoleHost(pc)
    with host.viewer() as viewer:
        viewer.click(300, 200)
        sample.wait_for_event("up left 300 200")
        wait_until(lambda: is_near(viewer.picture().getpixel((640, 360)), sample_window.MARKER[1]), "the click's effect")
        viewer.click(1279, 719, wire.RIGHT)
        sample.wait_for_event("up right 1279 719")
        viewer.send(wire.Wheel(-240))
        sample.wait_for_event("wheel -240")
        viewer.type("hello 42")
        wait_until(lambda: sample.typed == "hello 42", lambda: f"the text, not {sample.typed!r}")

        viewer.control(wire.Cmd.RESTART)
        restart, = wait_until(lambda: pc.tool_calls("shutdown"), "the restart")
        assert restart.arguments == ["/r", "/t", "5", "/c", "OSKA TULM"]

        viewer.send(wire.Key(SHIFT, True), wire.Key(RIGHT_CONTROL, True), wire.MouseButton(wire.MIDDLE, True))
        sample.wait_for_event("down middle")
        assert f"key up {SHIFT}" not in sample.events
    for release in (f"key up {SHIFT}", f"key up {CONTROL}", "up middle"):
        sample.wait_for_event(release)
    host.process.wait_for_line(rf"^\[{pc.address}:\d+\] disconnected$")


def test_the_host_starts_and_admits_only_the_right_password(pc):
    host = ConsoleHost(pc, env={"OSKATULM_PORT": "+47801"})
    grouped_id = " ".join(host.id[start:start + 3] for start in (0, 3, 6))
    assert (f"\nOSKATULM is sharing this screen\n  ID       : {grouped_id}\n  Password : {host.password}\n"
            f"  On the same network: {pc.address}\nPress Ctrl+C to stop.\n").encode() in host.process.stdout

    second = ConsoleHost(pc, env={"OSKATULM_PORT": "47801"})
    second.process.wait_for_line(r"^\(local network connections disabled: port 47801: .+\)$")
    assert second.id == host.id

    with pc.node.connect(pc.address, host.port) as stranger:
        stranger.sendall(b"GET / HTTP/1.1\r\n\r\n")
        host.process.wait_for_line("session ended: not an OSKATULM viewer, or a different version$")

    began = time.monotonic()
    for wrong in (f"{(int(host.password) + 1) % 10**6:06}", "a permanent one"):
        with pytest.raises(wire.Refused, match="wrong code"):
            host.viewer(wrong)
    with host.viewer() as viewer:
        assert time.monotonic() - began >= 2 + 3
        assert viewer.wait_for(wire.Monitors) == wire.Monitors(1, 0)
    host.process.wait_for_line(r"\] rejected: wrong code$", count=2)


def test_idle_strangers_keep_no_viewer_out(lab):
    pc = lab.pc()
    host = ConsoleHost(pc)
    crowd = start_idle_crowd(lab, pc.address, host.port, STRANGERS, CROWD_SECONDS)
    with host.viewer() as viewer:
        assert viewer.wait_for(wire.Monitors) == wire.Monitors(1, 0)
        assert crowd.running and host.process.running
    crowd.close_input()
    assert int(crowd.wait_for_line(r"^(\d+) opened$")[1]) > STRANGERS
    with host.viewer() as viewer:
        viewer.wait_for(wire.Monitors)


def test_idle_strangers_from_many_addresses_keep_no_viewer_out(lab):
    pc = lab.pc()
    host = ConsoleHost(pc)
    count = CROWD_ADDRESSES * PLACES_PER_ADDRESS
    crowd = start_idle_crowd(lab, pc.address, host.port, count, CROWD_SECONDS, CROWD_ADDRESSES)
    for _ in range(3):
        with host.viewer() as viewer:
            assert viewer.wait_for(wire.Monitors) == wire.Monitors(1, 0)
    assert crowd.running and host.process.running
    crowd.close_input()
    assert int(crowd.wait_for_line(r"^(\d+) opened$")[1]) > count
    host.process.wait_for_line(r"\] session ended: a newer connection took its place$")


def test_callers_through_the_server_that_fall_silent_once_paired_keep_no_viewer_out(lab):
    server = lab.server()
    pc = lab.pc()
    pc.sample_window()
    host = ConsoleHost(pc).wait_until_online()
    crowd = start_calling_crowd(lab, server, host.id, CALLERS, CROWD_SECONDS, CALLING_NETWORKS)
    # Each of those places has been taken, and the first were taken only some 20 s ago.
    crowd.wait_for_line(rf"^paired {PLACES_THROUGH_SERVER} ")
    with call_through_server(lab.node(lan=lab.router().lan), server, host) as viewer:
        wait_until(lambda: difference(viewer.picture(), pc.screen.screenshot()) < 3, "the host's screen")
    assert crowd.running and host.process.running
    crowd.close_input()
    crowd.wait_for_line(r"^\d+ paired, at most \d+ held at once$")
    # Those that announced late, whose talk about the direct path went on until their places were due.
    host.process.wait_for_line(r"^incoming internet connection failed: the talk about the direct path took too long$")


def test_a_stranger_who_reconnects_to_guess_stays_behind_a_viewer_from_elsewhere(lab):
    pc = lab.pc()
    host = ConsoleHost(pc)
    stranger = lab.node(lan=lab.lan)

    def guess():
        with pytest.raises(wire.Refused, match="wrong code"):
            ScriptedViewer(stranger.connect(pc.address, host.port), f"{(int(host.password) + 1) % 10**6:06}")

    for _ in range(4):
        guess()
    # The fourth delay, 6.75 s, has begun. The stranger's fifth guess waits for its end; a viewer arrives after it.
    with concurrent.futures.ThreadPoolExecutor() as threads:
        fifth_guess = threads.submit(guess)
        time.sleep(1)
        with host.viewer() as viewer:
            assert viewer.wait_for(wire.Monitors) == wire.Monitors(1, 0)
        fifth_guess.result()
    host.process.wait_for_line(r"\] rejected: wrong code$", count=5)
    assert b"password changed" not in host.process.stdout


def test_a_right_password_behind_a_wrong_one_is_checked_as_soon_as_the_delay_that_it_brings_is_over(lab):
    pc = lab.pc()
    host = ConsoleHost(pc)
    mistyper = lab.node(lan=lab.lan)
    wrong = f"{(int(host.password) + 1) % 10**6:06}"

    def guess(viewer):
        with pytest.raises(wire.Refused, match="wrong code"):
            viewer()
        return time.monotonic()

    from_the_node = lambda: ScriptedViewer(mistyper.connect(pc.address, host.port), wrong)
    guess(from_the_node)  # The next check waits 2 s,
    guess(lambda: host.viewer(wrong))  # and then 3 s more, with the node's address checked longer ago.
    with concurrent.futures.ThreadPoolExecutor() as threads:
        third_guess = threads.submit(guess, from_the_node)
        time.sleep(1)
        # The third guess goes first, and puts the viewer's check off by 4.5 s more, which is what it must wait.
        with host.viewer() as viewer:
            assert viewer.wait_for(wire.Monitors) == wire.Monitors(1, 0)
            admitted = time.monotonic()
        refused = third_guess.result()
    # Not longer: the session's start adds a little, a missed wake-up would add minutes.
    assert 4.5 - 1.5 < admitted - refused < 4.5 + 3
    host.process.wait_for_line(r"\] rejected: wrong code$", count=3)


def test_a_call_opens_the_microphone_only_after_a_yes(lab):
    pc = lab.pc(sound=True)
    with ConsoleHost(pc).viewer() as viewer:
        def call_and_answer(key):
            viewer.control(wire.Cmd.CALL_START)
            pc.screen.window("^OSKA TULM$").activate()
            assert not viewer.received(wire.Voice)
            pc.screen.key(key)

        call_and_answer("alt+n")
        viewer.wait_for(wire.Control, cmd=wire.Cmd.CALL_STOP)
        call_and_answer("alt+y")
        viewer.wait_for(wire.Control, cmd=wire.Cmd.CALL_START)
        viewer.wait_for(wire.Voice)
