"""The program on a PC that lacks one of the system DLLs that it loads when it first calls them.

Each function that it calls there fails as when Windows refuses it, and the program goes on without the feature. Under
Wine, a DLL that is switched off also takes with it the built-in DLLs that import it: without opengl32, d3d11 does not
load either, and the host captures with GDI as without Direct3D.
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
WITHOUT_A_FEATURE = {
    "crypt32": "the stored secrets, and the system's root certificates",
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


@pytest.mark.parametrize("dll", sorted(NO_WINDOW | WITHOUT_A_FEATURE))
def test_the_host_shares_its_screen_without(lab, dll):
    lab.server()
    pc = lab.pc()
    version = pc.run("--version", env=without(dll))
    assert (version.stdout, version.exit_code) == (VERSION, 0)

    host = ConsoleHost(pc, env=without(dll)).wait_until_online()
    for _ in range(2):  # the first session's failures end neither the host nor the next one
        with host.viewer() as viewer:
            viewer.wait_for(wire.Tiles)
    assert host.process.running


@pytest.mark.parametrize("dll", sorted(WITHOUT_A_FEATURE))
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
