"""`run`, `probe` and `selftest`, from one PC against another."""

import os
import re

from lab import ConsoleHost, difference, is_near, wait_until, wire
from PIL import Image

POWERSHELL_PRELUDE = "[Console]::OutputEncoding=[Text.Encoding]::UTF8; $ProgressPreference='SilentlyContinue'\n"
RUN_FAILED = 1000
IDENTITY_CHANGED = "Warning: the device identity changed\n"
PEN_BLUE = (40, 120, 224)


def test_run_passes_a_remote_command_through(lab):
    host_pc, viewer_pc = lab.pcs("host", "viewer")
    host = ConsoleHost(host_pc)

    def run(script, *shell, target=host_pc.address, **env):
        code, process = viewer_pc.exit_code_of(
            "run", target, *shell, env={"OSKATULM_PASSWORD": host.password, "OSKATULM_SCRIPT": script, **env})
        return code, re.sub(r"Connecting to .*\n", "", process.stdout.decode()), process.stderr.decode()

    code, output, _ = run("cd\n\n  echo two  \nexit /b -5", "cmd")
    assert (code, [line.strip() for line in output.splitlines()]) == (-5, [host_pc.windows_path(host_pc.home), "two"])

    (host_pc.home / "ask.bat").write_text("@set /p word=\r\n@echo got %word%\r\n")
    assert run("ask.bat", "cmd", OSKATULM_SCRIPT_INPUT="typed")[:2] == (0, "got typed\r\n")

    script = "Write-Output 'مرحبا \"😀\"'\nexit 0"
    assert run(script, "CMD")[:2] == (0, POWERSHELL_PRELUDE + script + "\r\n")
    assert host_pc.tool_calls("powershell")[0].arguments[:-1] == ["-NoProfile", "-ExecutionPolicy", "Bypass",
                                                                  "-EncodedCommand"]

    code, output, error = run("dir", "cmd", target=f"{host_pc.address}:1")
    assert (code, output) == (RUN_FAILED, "") and re.fullmatch(r"could not reach that PC .*\n", error)
    assert run("dir", "cmd", OSKATULM_PASSWORD="not the one") == (RUN_FAILED, "", "wrong code\n")

    known_devices = viewer_pc.data_folder / "known_devices.txt"
    with host.viewer() as outsider:
        fingerprint = outsider.fingerprint
    assert known_devices.read_text() == f"{host_pc.address}\t{fingerprint}\n", "the PC, as it was first seen"
    known_devices.write_text(f"{host_pc.address}\tAAAA-BBBB-CCCC-DDDD\n")
    code, output, error = run("echo ran> ran.txt", "cmd")
    assert (code, output) == (RUN_FAILED, "") and error.startswith(IDENTITY_CHANGED), error
    assert error.endswith(f"\nAAAA-BBBB-CCCC-DDDD  →  {fingerprint}\n"), error
    assert not (host_pc.home / "ran.txt").exists()
    assert known_devices.read_text() == f"{host_pc.address}\tAAAA-BBBB-CCCC-DDDD\n"


def test_a_command_and_its_children_end_with_a_stop_the_viewer_or_the_host(pc):
    host = ConsoleHost(pc)

    def children():
        return pc.processes("sample_window.exe")

    def start_child(viewer):
        command = viewer.start_command(r"C:\lab\sample_window.exe 0 0 200 200")
        wait_until(lambda: "ready" in viewer.output_of(command), "the child")
        assert children()
        return command

    with host.viewer() as viewer:
        command = start_child(viewer)
        viewer.send(*[wire.ScriptInput(command, False, "never read " * 1000)] * 20, wire.ScriptInput(command, True, ""))
        assert viewer.exit_code_of(command) == 1
        assert pc.tool_calls("taskkill")[0].arguments[:3] == ["/T", "/F", "/PID"]
        wait_until(lambda: not children(), "the end of the stopped child")
        start_child(viewer)
    wait_until(lambda: not children(), "the end of the child whose viewer left")

    with host.viewer() as viewer:
        start_child(viewer)
        host.process.kill()
        wait_until(lambda: not children(), "the end of the child whose host died")


def test_probe_and_selftest_report_on_a_still_screen(lab):
    host_pc, viewer_pc = lab.pcs("host", "viewer", size=(1366, 768))
    host_pc.sample_window()
    host = ConsoleHost(host_pc, env={"OSKATULM_TEST_CALL_ANSWER": "no"})
    credentials = host_pc.address, host.password
    with host.viewer() as outsider:
        fingerprint = outsider.fingerprint

    def assert_shows_the_host(name):
        assert difference(Image.open(viewer_pc.home / name), host_pc.screen.screenshot()) < 3

    probe = viewer_pc.start("probe", *credentials, env={
        "OSKATULM_PROBE_SHOT": "probe.png", "OSKATULM_PROBE_SCREEN": "255", "OSKATULM_PROBE_CALL": "1"})

    report = viewer_pc.home / "تقرير.bin"
    report.write_bytes(os.urandom(20_000_000))
    selftest = viewer_pc.run("selftest", *credentials, report, env={
        "OSKATULM_SELFTEST_DEST": "documents", "OSKATULM_TEST_SHOT": "selftest.bmp"}).check()
    assert {"connected (direct)", f"device fingerprint: {fingerprint}", "host has 1 screen(s), showing 1",
            "best quality picture: 1366x768", "saved the picture to selftest.bmp"} <= set(selftest.lines)
    assert (host_pc.home / "Documents" / report.name).read_bytes() == report.read_bytes()
    assert_shows_the_host("selftest.bmp")

    probe.finish().check()
    assert re.findall(r"host says: (\d+)", probe.output) == ["12", "15", "13", "14", "17", "19"]
    for line in (r"connected and encrypted in \d+ ms", r"allowed: 511 \(of 511\)",
                 r"first full picture 1366x768: \d+ KB, after \d+ ms",
                 r"\d updates in \d+\.\d s \(\d+\.\d/s\), \d+ tiles, \d+\.\d KB/s"):
        probe.wait_for_line(f"^{line}$")
    assert_shows_the_host("probe.png")

    refused = viewer_pc.run("probe", host_pc.address, "not the one")
    assert (refused.exit_code, refused.stderr) == (1, b"Error: wrong code\n")


def test_probe_draws_and_selftest_blanks_the_screen(lab):
    pc = lab.pc(size=(1366, 768), fonts=True)
    host = ConsoleHost(pc)
    probe = pc.start("probe", pc.address, host.password, env={"OSKATULM_PROBE_ANNOT": "1", "OSKATULM_PROBE_DRAW": "1"})

    def shows(x, y, colour):
        """At a point given as on the wire."""
        return is_near(pc.screen.pixel(x * 1366 // 65535, y * 768 // 65535), colour)

    wait_until(lambda: shows(37000, 30000, PEN_BLUE) and shows(12000, 20000, PEN_BLUE), "the box and the last stroke")
    probe.kill()

    selftest = pc.run("selftest", pc.address, host.password, pc.exe, env={"OSKATULM_TEST_BLANK": "1"}).check()
    selftest.wait_for_line(r"^while hidden: \d+% of the picture is black$")
