"""The program on a PC that lacks one of the system DLLs that it loads when it first calls them.

Each function that it calls there fails as when Windows refuses it, and the program goes on without the feature. Under
Wine, a DLL that is switched off also takes with it the built-in DLLs that import it: without opengl32, d3d11 does not
load either, and the host captures with GDI as without Direct3D. Not reached here: Media Foundation, which the program
loads by hand before its first call; WindowsCodecs, whose function comes only after its COM factory, which Wine then
cannot make; and wtsapi32, which only the service's agent calls.
"""

import pytest
from lab import ConsoleHost, wire
from lab.prefix import ENVIRONMENT
from lab.viewer_window import ViewerWindow

VERSION = b"0.11.4\n"
# What the program's viewer says instead of opening its window, as the only feature that cannot do without them.
NO_WINDOW = {
    "comctl32": "Error: could not open the window: Module not found.",
    "opengl32": "Error: could not open the window: WGL: Failed to load opengl32.dll",
}
# The others, with the feature that goes without: a viewer still sees the screen through either side's program.
GOES_WITHOUT = {
    "crypt32": "DPAPI, for the stored secrets",
    "d3d11": "desktop duplication",
    "dxgi": "desktop duplication",
    "iphlpapi": "the list of the PC's addresses",
    "mfplat": "video",
    "mswsock": "the bridge of sessions through the server",
    "windowscodecs": "local pictures such as the wallpaper",
    "winmm": "the voice call",
    "wtsapi32": "the signed-in user's token, for the service's agent",
}


def without(dll):
    return {"WINEDLLOVERRIDES": f"{ENVIRONMENT['WINEDLLOVERRIDES']};{dll}=d"}


def the_call_ends_as_it_is_answered(lab, pc, host):
    with host.viewer() as viewer:
        viewer.control(wire.Cmd.CALL_START)
        pc.screen.window("^OSKA TULM$").activate()
        pc.screen.key("alt+y")
        viewer.wait_for(wire.Control, cmd=wire.Cmd.CALL_STOP)


def a_viewer_through_the_server_is_turned_away(lab, pc, host):
    stranger = lab.pc("stranger", lan=lab.router().lan, env={"OSKATULM_NO_P2P": "1"})
    stranger.run("run", host.id, "cmd", env={"OSKATULM_PASSWORD": host.password, "OSKATULM_SCRIPT": "echo reached"})
    host.process.wait_for_line("^incoming internet connection failed: Module not found")


# What a host does when a viewer asks for the feature that needs the DLL.
ASKED_FOR = {
    "winmm": the_call_ends_as_it_is_answered,
    "mswsock": a_viewer_through_the_server_is_turned_away,
}


@pytest.mark.parametrize("dll", sorted(NO_WINDOW | GOES_WITHOUT))
def test_the_host_shares_its_screen_without(lab, dll):
    lab.server()
    pc = lab.pc()
    version = pc.run("--version", env=without(dll))
    assert (version.stdout, version.exit_code) == (VERSION, 0)

    host = ConsoleHost(pc, env=without(dll)).wait_until_online()
    if dll in ASKED_FOR:
        ASKED_FOR[dll](lab, pc, host)
    for _ in range(2):  # the first session's failures end neither the host nor the next one
        with host.viewer() as viewer:
            viewer.wait_for(wire.Tiles)
    assert host.process.running


@pytest.mark.parametrize("dll", sorted(GOES_WITHOUT))
def test_a_viewer_sees_the_screen_without(lab, dll):
    host_pc, viewer_pc = lab.pcs("host", "viewer")
    host = ConsoleHost(host_pc)
    window = ViewerWindow(viewer_pc, host_pc.address, host.password, env=without(dll))
    window.picture()
    window.close()


@pytest.mark.parametrize("dll", sorted(NO_WINDOW))
def test_a_viewer_that_cannot_open_its_window_says_why_without(lab, dll):
    host_pc, viewer_pc = lab.pcs("host", "viewer")
    host = ConsoleHost(host_pc)
    viewer = viewer_pc.start("connect", host_pc.address, env=without(dll) | {"OSKATULM_PASSWORD": host.password})
    viewer.wait_for_line(f"^{NO_WINDOW[dll]}")
    viewer_pc.screen.window("^OSKA TULM$").close()  # the error box
    viewer.wait()
    assert viewer.exit_code == 1
