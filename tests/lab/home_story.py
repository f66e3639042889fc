"""The home window's story on two lab PCs, step by step, for the end-to-end test and the demo: one PC shares, the other
connects with what the first one shows. Each step can leave a screenshot of both PCs behind."""

from . import sample_window
from .agent import Agent
from .home_window import HomeWindow
from .pictures import is_near
from .viewer_window import ViewerWindow
from .waiting import wait_until

SCREEN = (1280, 720)
# Right of the home window, where a click in the viewer reaches the sample window and nothing else.
SAMPLE_AREA = (900, 0, 380, 720)
FILE_NAME = "report.txt"


class Story:
    def __init__(self, lab, service_backed=False, display=None, photos=None):
        """`display` shows the helping PC on an existing X display; `photos` is a folder for a picture of each step."""
        lab.server()
        self.service_backed = service_backed
        self.photos = photos
        self.sharing = lab.pc("sharing", size=SCREEN, fonts=True)
        self.helping = lab.pc("helping", size=SCREEN, fonts=True, display=display)
        if service_backed:
            Agent.install(self.sharing)
        self.sample = self.sharing.sample_window(area=SAMPLE_AREA)
        self.shared = HomeWindow(self.sharing)
        self.helper = HomeWindow(self.helping)
        self.viewer = None
        self.steps = 0

    def photograph(self, step):
        if self.photos:
            self.steps += 1
            for pc in (self.sharing, self.helping):
                pc.screen.screenshot().save(self.photos / f"{self.steps:02}-{step}-{pc.name}.png")

    def connect(self):
        pc_id, password = self.shared.shown_id_and_password()
        self.helper.connect(pc_id, password)
        self.photograph("asked")

    def answer(self, accept):
        [(accept_button, decline_button)] = self.shared.approvals()
        self.shared.click(accept_button if accept else decline_button)
        self.shared.no_approvals()

    def control(self):
        self.viewer = ViewerWindow.opened(self.helping)
        picture = self.viewer.picture()
        left, top, width, _ = SAMPLE_AREA
        scale = picture.width / SCREEN[0]
        at = (picture.left + (left + 10) * scale, picture.top + 10 * scale)
        assert is_near(self.viewer.window.screenshot().getpixel(at), sample_window.BLOCKS[0]), "the shared screen"
        self.viewer.window.click(picture.left + (left + width / 2) * scale, picture.top + (top + 100) * scale)
        self.sample.wait_for_event("down left")
        self.photograph("controlled")

    def chat(self):
        self.viewer.press("chat")
        self.viewer.click(self.viewer.chat()[-2][0])
        self.helping.screen.type("can you see my screen?")
        self.viewer.click(self.viewer.chat()[-1][0])
        wait_until(lambda: len(self.shared.session_card()) >= 2, "the viewer's line in the current session card")
        self.shared.say("yes, and here is the file")
        wait_until(lambda: len(self.viewer.chat()) > 4, "the answer in the viewer's chat")
        self.photograph("chatted")

    def send_file_back(self):
        sent = self.sharing.home / FILE_NAME
        sent.write_bytes(b"the report that was asked for\n" * 1000)
        self.shared.send_file(sent)
        # The viewer creates the file, and marks it, before its content arrives.
        wait_until(lambda: [path.read_bytes() for path in self.helping.home.rglob(FILE_NAME) if path.is_file()] ==
                   [sent.read_bytes()], "the whole file on the helping PC")
        self.photograph("file-sent")

    def disconnect(self):
        rows = self.shared.this_pc()
        assert len(rows) == 3, "Copy; Copy and New; Disconnect"
        self.shared.click(rows[-1][-1])
        wait_until(lambda: len(self.shared.this_pc()) == 2, "the viewers row to go")
        self.photograph("disconnected")
        self.viewer.close()

    def declined(self):
        self.helper.process.wait_for_line("declined by the other PC")
        assert not self.helping.screen.windows("OSKA TULM - ")
        self.photograph("declined")

    def play(self):
        self.connect()
        self.answer(accept=True)
        self.control()
        self.chat()
        self.send_file_back()
        self.disconnect()
        self.connect()
        self.answer(accept=False)
        self.declined()
