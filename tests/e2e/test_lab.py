"""What every other test relies on."""

import base64
import contextlib
import os
import subprocess
import sys
from pathlib import Path

from dev.paths import ROOT
from lab import is_near, prefix, sample_window, wait_until
from lab.scripted_viewer import ConsoleHost

ADDR_NO_RANDOMIZE = 0x0040000  # of personality(2)


def test_pcs_reach_each_other_and_nothing_else(lab):
    first, second = lab.pcs("first", "second", exe=None)

    listen = "import socket; s = socket.create_server(('', 80)); print('up', flush=True); print(s.accept()[1][0])"
    listener = second.node.start(sys.executable, "-c", listen)
    listener.wait_for_line("up")
    first.node.run("bash", "-c", f": >/dev/tcp/{second.address}/80")
    listener.wait_for_line(first.address)

    # The only way off the LAN is its gateway, which has no other link, no route and no forwarding.
    for pc in (first, second):
        routes = [line.split()[:3] for line in pc.node.run("ip", "route").splitlines()]
        assert routes == [["default", "via", lab.lan.gateway], [str(lab.lan.subnet), "dev", "eth0"]]
    gateway = lab.lan.switch
    assert [line.split()[0] for line in gateway.run("ip", "route").splitlines()] == [str(lab.lan.subnet)]
    assert gateway.run("cat", "/proc/sys/net/ipv4/ip_forward") == "0\n"
    links = {line.split()[0].split("@")[0] for line in gateway.run("ip", "-brief", "link", "show", "up").splitlines()}
    assert links == {"lo", "lan", "port0", "port1"}


def test_a_pc_shows_takes_input_and_records_its_tools(lab):
    pc = lab.pc(exe=None)
    sample = pc.sample_window()
    wait_until(lambda: is_near(pc.screen.pixel(10, 10), sample_window.BLOCKS[0]))

    pc.screen.click(100, 200)
    pc.screen.wheel(100, 200, -1)
    pc.screen.type("Hi")
    sample.wait_for_event("up left 100 200")
    sample.wait_for_event("wheel -120")
    wait_until(lambda: sample.typed == "Hi")
    wait_until(lambda: is_near(pc.screen.pixel(640, 360), sample_window.MARKER[1]))

    pc.restart()
    assert not sample.process.running

    assert pc.node.mac.upper().replace(":", "-") in pc.run(exe=r"C:\Windows\System32\getmac.exe").output
    script = base64.b64encode("echo مرحبا".encode("utf-16-le")).decode()
    powershell = r"C:\Windows\System32\WindowsPowerShell\v1.0\powershell.exe"
    assert pc.run("-EncodedCommand", script, exe=powershell).lines == ["echo مرحبا"]
    for tool in ("explorer", "System32/icacls", "System32/netsh", "System32/shutdown", "System32/taskkill"):
        pc.run("two words", "x", exe=pc.drive_c / f"Windows/{tool}.exe")
        assert [call.arguments for call in pc.tool_calls(Path(tool).name)] == [["two words", "x"]]
    assert pc.exit_code_of("/c", "exit 1000", exe="cmd")[0] == 1000


def test_every_wine_process_and_all_that_the_program_starts_have_fixed_addresses(pc):
    """Wine would now and then die before the program or its child ran; `prefix.FIXED_ADDRESSES` says why."""
    with ConsoleHost(pc).viewer() as viewer:
        command = viewer.start_command(r"type Z:\proc\self\personality & C:\lab\sample_window.exe 0 0 200 200")
        wait_until(lambda: "ready" in viewer.output_of(command), "the program's child and its child")
        programs = [*pc.processes("OSKATULM.exe", "host"), *pc.processes("sample_window.exe"),
                    *pc.processes("wineserver64"), *pc.processes("services.exe")]
        personalities = _personalities_of_wine_processes(pc)
    assert int(viewer.output_of(command).split()[0], 16) & ADDR_NO_RANDOMIZE, "as the program's child reads its own"
    assert len(programs) == 4 and set(programs) <= set(personalities), personalities
    assert all(personality & ADDR_NO_RANDOMIZE for personality in personalities.values()), personalities


def test_a_killed_test_leaves_nothing_behind():
    script = """if True:
        import lab
        the_lab = lab.Lab()
        print(the_lab.folder, *the_lab.pc(exe=None).node.command_lines(), flush=True)
        input()"""
    environment = os.environ | {"PYTHONPATH": f"{ROOT}/tests:{ROOT}/tools"}
    with subprocess.Popen([sys.executable, "-c", script], env=environment, text=True,
                          stdin=subprocess.PIPE, stdout=subprocess.PIPE) as owner:
        folder, *pids = owner.stdout.readline().split()
        owner.kill()
    assert pids
    wait_until(lambda: not Path(folder).exists(), "the lab's folder to go")
    wait_until(lambda: not any(Path(f"/proc/{pid}/exe").exists() for pid in pids), "the lab's programs to end")


def _personalities_of_wine_processes(pc):
    """By Linux process ID."""
    found = {}
    for pid in pc.node.command_lines():
        with contextlib.suppress(OSError):  # it has ended
            if os.readlink(f"/proc/{pid}/exe") in (prefix.WINE, prefix.WINESERVER):
                found[pid] = int(Path(f"/proc/{pid}/personality").read_text(), 16)
    return found
