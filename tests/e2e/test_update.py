"""Signed updates over HTTPS, between builds that differ only in their settings."""

import json
import shutil

import pytest
from lab import wait_until
from lab.agent import ACCEPTED, Agent, Op
from lab.update_site import UpdateSite, release_tool


@pytest.fixture
def site(lab):
    return UpdateSite(lab)


def test_an_older_build_becomes_the_newer_one_by_hand_and_through_the_service(site):
    older, newer = site.build("1.9"), site.build("1.10")
    site.publish(newer)
    pc = site.pc(exe=older)
    agent = Agent.install(pc, "AUTOUPDATE=0")

    updating = pc.run("update").check()
    wait_until(lambda: updating.lines == ["updating 1.9 -> 1.10", "up to date (1.10)"], lambda: str(updating))
    assert pc.exe.read_bytes() == newer.read_bytes()

    watcher = pc.start("OskaTulm", exe=r"C:\lab\service_exit_code.exe")
    watcher.wait_for_line("^watching$")
    assert agent.request(Op.UPDATE_NOW) == ACCEPTED
    assert watcher.wait() == 3
    assert agent.installed_exe.read_bytes() == newer.read_bytes()

    pc.restart()  # Windows would restart the service by itself; Wine has no failure actions.
    assert agent.wait_for_status().version == "1.10"
    wait_until(lambda: not agent.installed_exe.with_suffix(".old.exe").exists(), "the old file to be removed")


def test_nothing_but_a_newer_signed_release_is_installed(site):
    current, newer = site.build("2.0"), site.build("2.1")
    pc = site.pc(exe=current)
    announced_length = site.download.with_name("OSKATULM.exe.length")

    def assert_refused(error, exe=current):
        shutil.copy(exe, pc.exe)
        update = pc.run("--update")
        assert (update.exit_code, error in update.output) == (1 if error else 0, True), str(update)
        assert pc.exe.read_bytes() == exe.read_bytes()
        assert list(pc.exe.parent.iterdir()) == [pc.exe]

    site.publish(newer)
    assert_refused("bad release key", site.build("2.0", release_key=""))
    assert_refused("certificate", site.build("2.0", extra_root_pem=""))

    program = newer.read_bytes()
    site.download.write_bytes(program[:-1] + bytes([program[-1] ^ 1]))
    assert_refused("the downloaded file is damaged (checksum differs)")
    site.download.write_bytes(program[:100_000])
    announced_length.write_text(str(len(program)))
    assert_refused("the answer was cut off")
    announced_length.write_text(str(200 * 1024 * 1024 + 1))
    assert_refused("the answer is larger than 209715200 bytes")
    announced_length.unlink()

    strangers_key = site.key_file.with_name("stranger.key")
    release_tool("new-key", strangers_key)
    site.publish(newer, strangers_key)
    assert_refused("the downloaded file is not signed by BRENNIK")

    site.publish(current)
    assert_refused("", newer)
    site.manifest.write_text(json.dumps(json.loads(site.manifest.read_text()) | {"version": "3.0"}))
    assert_refused("the downloaded file is not signed by BRENNIK", newer)
