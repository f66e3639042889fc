"""Unattended access: the real service and agent, from installation to removal."""

import struct
from concurrent.futures import ThreadPoolExecutor

import pytest
from lab import is_near, sample_window, wait_until, wire
from lab.agent import ACCEPTED, MACHINE_ENVIRONMENT, Agent, Op, fields, texts_of
from lab.scripted_viewer import DEFAULT_PORT, ConsoleHost, ScriptedViewer

PASSWORD = "كلمة-مرور-دائمة"


def agents(pc):
    return pc.processes("OSKATULM.exe", "--agent")


def test_the_service_from_installation_to_removal(lab):
    lab.server()
    pc = lab.pc()
    as_user = ConsoleHost(pc)
    with as_user.viewer() as viewer:
        fingerprint = viewer.fingerprint
    as_user.process.kill()

    agent = Agent.install(pc, f"PASSWORD={PASSWORD}", "LANG=fr")
    assert agent.wait_for_status(lambda status: status.online == "1").id == as_user.id
    assert agent.installed_exe.read_bytes() == pc.exe.read_bytes()
    assert [call.arguments for call in pc.tool_calls("icacls")] == [
        [r"C:\ProgramData\OSKATULM", "/inheritance:r", "/grant:r", "*S-1-5-18:(OI)(CI)F", "*S-1-5-32-544:(OI)(CI)F"]]
    assert [call.arguments for call in pc.tool_calls("netsh")] == [
        ["advfirewall", "firewall", "delete", "rule", "name=OSKA TULM"],
        ["advfirewall", "firewall", "add", "rule", "name=OSKA TULM", "dir=in", "action=allow",
         r"program=C:\Program Files\OSKA TULM\OSKATULM.exe", "enable=yes", "profile=any"]]

    sample = pc.sample_window()
    with agent.viewer(PASSWORD) as viewer:
        assert viewer.fingerprint == fingerprint
        wait_until(lambda: is_near(viewer.picture().getpixel((10, 60)), sample_window.BLOCKS[0]), "the screen")
        viewer.click(200, 200)
        sample.wait_for_event("down left 200 200")

    first = agents(pc)
    pc.kill("OSKATULM.exe", "--agent")
    wait_until(lambda: agents(pc) not in ([], first), "another agent")

    pc.restart()
    agent.wait_for_status(lambda status: status.online == "1")
    agent.viewer(PASSWORD).close()

    pc.run("--uninstall-service").check()
    wait_until(lambda: not pc.processes("OSKATULM.exe"), "the end of the service and the agent")
    assert not pc.machine_data_folder.exists()
    assert pc.run("query", r"HKLM\System\CurrentControlSet\Services\OskaTulm", exe="reg").exit_code == 1


def test_a_new_pc_can_be_reached_as_soon_as_it_is_installed(pc):
    """Nothing ran on the PC before, and it is not restarted. The installer's ProgramData is not the one that services
    get, as in a Wine of its own, and on Windows whenever a user's environment names another."""
    pc.run("delete", r"HKCU\Environment", "/v", "ProgramData", "/f", exe="reg").check()
    pc.restart()  # for the services to read it
    pc.sample_window()
    pc.run("--msi-install", f"PASSWORD={PASSWORD}", "lang=fr").check()
    with ScriptedViewer(pc.node.connect("127.0.0.1", DEFAULT_PORT), PASSWORD) as viewer:
        wait_until(lambda: is_near(viewer.picture().getpixel((10, 60)), sample_window.BLOCKS[0]), "the screen")


def test_the_installer_and_the_service_keep_the_data_where_the_system_variable_says(pc):
    """The installer's own environment names another folder, and the service's has what Wine read when it started."""
    pc.run("add", MACHINE_ENVIRONMENT, "/v", "OSKATULM_DATA", "/d", r"C:\data", "/f", exe="reg").check()
    pc.restart()
    pc.sample_window()
    pc.run("--msi-install", f"PASSWORD={PASSWORD}", env={"OSKATULM_DATA": r"C:\users\Public"}).check()
    with ScriptedViewer(pc.node.connect("127.0.0.1", DEFAULT_PORT), PASSWORD) as viewer:
        wait_until(lambda: is_near(viewer.picture().getpixel((10, 60)), sample_window.BLOCKS[0]), "the screen")
    assert (pc.drive_c / "data/OSKATULM/permanent.bin").exists()
    # ProgramData's folder is there only for the file by which a home window asks for an update.
    assert list(pc.machine_data_folder.iterdir()) == []


def test_the_agent_takes_over_the_port_of_the_home_window_that_installed_the_service(pc):
    def viewer():
        try:
            return Agent(pc).viewer(PASSWORD)
        except ConnectionRefusedError:
            return None

    def listening():
        try:
            pc.node.connect(pc.address, DEFAULT_PORT).close()
            return True
        except ConnectionRefusedError:
            return False

    home_window = pc.start()
    wait_until(listening, "the home window's host")
    pc.run("--msi-install", f"PASSWORD={PASSWORD}").check()
    Agent(pc).wait_for_status()  # by now the agent has found the port taken
    home_window.kill()  # as it ends itself once the installation is done
    wait_until(viewer, "the agent's listener").close()


def test_every_pipe_operation(pc):
    agent = Agent.install(pc, "ASK=0")
    before = agent.wait_for_status()
    assert (before.ask, before.auto_update, before.has_permanent_password) == ("0", "1", "0")

    assert agent.request(Op.SET_ASK, b"\1") == ACCEPTED
    assert agent.request(Op.SET_AUTO_UPDATE, b"\0") == ACCEPTED
    assert agent.request(Op.SET_PERMANENT_PASSWORD, fields("short")) == b""
    assert agent.request(Op.SET_PERMANENT_PASSWORD, fields(PASSWORD)) == ACCEPTED
    assert agent.request(Op.NEW_PASSWORD) == b""
    assert agent.request(13) is None
    assert pc.run(exe=r"C:\lab\pipe_request.exe", input=b"\1\0\0").stdout == b""  # cut short, and dropped in time
    status = agent.wait_for_status(lambda status: status.password != before.password)
    assert (status.ask, status.auto_update, status.has_permanent_password) == ("1", "0", "1")

    def knock(answer):
        with ThreadPoolExecutor() as pool:
            waiting = pool.submit(agent.viewer, status.password)
            [(request, label)] = agent.wait_for_status(lambda status: status.approvals).approvals
            assert label == "111 222 333"
            agent.request(Op.ANSWER_APPROVAL, fields(request, answer))
            return waiting.result()

    with pytest.raises(wire.Refused):
        knock("0")
    viewer = knock("1")

    viewer.send(wire.Chat("question"))
    viewer.send_file("there.txt", b"from the viewer")
    viewer.sync()
    agent.request(Op.SEND_CHAT, fields("جواب"))
    viewer.wait_for(wire.Chat, text="جواب")
    status = agent.wait_for_status()
    assert (status.viewers, status.chat) == ("1", [("0", "question"), ("1", "جواب")])
    assert pc.linux_path(*status.files).read_bytes() == b"from the viewer"

    [transfer] = map(int, texts_of(agent.request(Op.SEND_FILE_START, fields("back.txt", 4))))
    agent.request(Op.SEND_FILE_DATA, struct.pack("<I", transfer) + b"data")
    agent.request(Op.SEND_FILE_END, struct.pack("<I", transfer))
    viewer.wait_for(wire.FileEnd, id=transfer)
    assert viewer.received(wire.FileStart, id=transfer, size=4, name="back.txt")
    assert viewer.received(wire.FileData, id=transfer, data=b"data")

    agent.request(Op.DISCONNECT_ALL)
    wait_until(lambda: not viewer.connected, "the end of the session")

    # Were the agent left behind, the restarted service would start a second one beside it.
    pc.kill("OSKATULM.exe", "--service")
    wait_until(lambda: not agents(pc), "the end of the agent")
