"""The home window's story, as a new user lives it: one PC shares, another connects with what the first one shows."""

import pytest
from lab import is_near, sample_window, wait_until
from lab.agent import Agent
from lab.home_window import HomeWindow
from lab.viewer_window import ViewerWindow

SCREEN = (1280, 720)
# Right of the home window, where a click in the viewer reaches the sample window and nothing else.
SAMPLE_AREA = (900, 0, 380, 720)


def start_story(lab, service_backed):
    lab.server()
    sharing, helping = lab.pcs("sharing", "helping", size=SCREEN, fonts=True)
    if service_backed:
        Agent.install(sharing)
    sample = sharing.sample_window(area=SAMPLE_AREA)
    return sample, HomeWindow(sharing), HomeWindow(helping)


def connect_with_what_is_shown(shared, helper):
    """Copies the ID and the password on one PC and types them into the other, as a person would read them out."""
    pc_id, password = wait_until(lambda: (copied := shared.copy_id_and_password())[0] != "0" and copied, "an ID")
    assert len(pc_id) == 9 and pc_id.isdigit() and len(password) == 6
    helper.connect(pc_id, password)
    return pc_id, password


def control_chat_and_send_back(sample, shared, helper, tmp_name):
    viewer = ViewerWindow.opened(helper.pc)
    picture = viewer.picture()
    left, top, width, _ = SAMPLE_AREA
    scale = picture.width / SCREEN[0]
    viewer.window.click(picture.left + (left + width / 2) * scale, picture.top + (top + 100) * scale)
    sample.wait_for_event("down left")

    viewer.press("chat")
    viewer.click(viewer.chat()[-2][0])
    helper.pc.screen.type("can you see my screen?")
    viewer.click(viewer.chat()[-1][0])
    wait_until(lambda: len(shared.session_card()) >= 2, "the viewer's line in the current session card")
    shared.say("yes, and here is the file")
    wait_until(lambda: len(viewer.chat()) > 4, "the answer in the viewer's chat")

    sent = shared.pc.home / tmp_name
    sent.write_bytes(b"the report that was asked for\n" * 1000)
    shared.send_file(sent)
    received = wait_until(lambda: [path for path in helper.pc.home.rglob(tmp_name) if path.is_file()], "the file")
    assert received[0].read_bytes() == sent.read_bytes()
    return viewer


def disconnect(shared, viewer):
    rows = shared.this_pc()
    assert len(rows) == 3, "Copy; Copy and New; Disconnect"
    shared.click(rows[-1][-1])
    wait_until(lambda: len(shared.this_pc()) == 2, "the viewers row to go")
    viewer.close()


@pytest.mark.parametrize("service_backed", [False, True], ids=["in-process", "service-backed"])
def test_one_pc_helps_another_from_the_home_window(lab, service_backed):
    sample, shared, helper = start_story(lab, service_backed)
    _, password = connect_with_what_is_shown(shared, helper)
    [(accept, _)] = shared.approvals()
    shared.click(accept)
    shared.no_approvals()

    viewer = control_chat_and_send_back(sample, shared, helper, "report.txt")
    disconnect(shared, viewer)

    # The password that was typed is gone from the connect card; the ID stays for the next try.
    pc_id, password = connect_with_what_is_shown(shared, helper)
    [(_, decline)] = shared.approvals()
    shared.click(decline)
    shared.no_approvals()
    helper.process.wait_for_line("declined by the other PC")
    assert not helper.pc.screen.windows("OSKA TULM - ")
