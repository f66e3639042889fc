"""The installed service's agent, as the home window sees it through the pipe."""

import enum
import struct
from types import SimpleNamespace

from .scripted_viewer import DEFAULT_PORT, FILE_CHUNK, ScriptedViewer
from .waiting import wait_until

Op = enum.IntEnum("Op", "STATUS NEW_PASSWORD DISCONNECT_ALL SET_ASK SET_PERMANENT_PASSWORD ANSWER_APPROVAL SEND_CHAT "
                        "SEND_FILE_START SEND_FILE_DATA SEND_FILE_END SET_AUTO_UPDATE UPDATE_NOW")
ACCEPTED = b"\1"
# Windows gives a service the machine's environment from here, not the environment of whoever installed or started it.
MACHINE_ENVIRONMENT = r"HKLM\System\CurrentControlSet\Control\Session Manager\Environment"
SERVICE_KEY = r"HKLM\System\CurrentControlSet\Services\OskaTulm"
INTERACTIVE_OWN_PROCESS = "0x110"
STATUS_FIELDS = "id password online viewers has_permanent_password ask auto_update version fingerprint".split()


def fields(*texts):
    return b"".join(struct.pack("<I", len(data)) + data for data in (str(text).encode() for text in texts))


def texts_of(reply):
    while reply:
        end = 4 + struct.unpack_from("<I", reply)[0]
        yield reply[4:end].decode()
        reply = reply[end:]


class Agent:
    def __init__(self, pc):
        self.pc = pc
        self.installed_exe = pc.drive_c / "Program Files/OSKA TULM/OSKATULM.exe"

    @classmethod
    def install(cls, pc, *settings):
        """Installs the service, then restarts the PC, because Wine, like Windows, reads two things only when it starts.
        The program's variables of the PC, such as the server's URL, become the machine's environment, which is all
        that a service gets. And the service is marked interactive: Wine keeps every other service, and so the agent
        too, on a hidden window station of its own, whatever desktop the agent asks for, so that no input reaches the
        PC's screen; Windows puts the agent on the desktop that it asks for."""
        for name, value in pc.node.environment.items():
            if name.startswith("OSKATULM_"):
                pc.run("add", MACHINE_ENVIRONMENT, "/v", name, "/d", value, "/f", exe="reg").check()
        pc.run("--msi-install", *settings).check()
        pc.run("add", SERVICE_KEY, "/v", "Type", "/t", "REG_DWORD", "/d", INTERACTIVE_OWN_PROCESS, "/f",
               exe="reg").check()
        pc.restart()
        agent = cls(pc)
        agent.wait_for_status()
        return agent

    def request(self, op, payload=b""):
        """The reply, or None if there was none."""
        frame = struct.pack("<BI", op, len(payload)) + payload
        reply = self.pc.run(exe=r"C:\lab\pipe_request.exe", input=frame).stdout
        return reply[4:] if reply else None

    def send_file(self, name, content):
        """To every viewer, as the home window sends it."""
        [transfer] = texts_of(self.request(Op.SEND_FILE_START, fields(name, len(content))))
        number = struct.pack("<I", int(transfer))
        for start in range(0, len(content), FILE_CHUNK):
            self.request(Op.SEND_FILE_DATA, number + content[start:start + FILE_CHUNK])
        self.request(Op.SEND_FILE_END, number)

    def wait_for_status(self, condition=lambda status: True):
        """Every value is a text; `approvals` and `chat` are lists of pairs, and `files` a list."""
        return wait_until(lambda: (status := self._status()) and condition(status) and status, "the agent's status")

    def viewer(self, password):
        return ScriptedViewer(self.pc.node.connect(self.pc.address, DEFAULT_PORT), password)

    def _status(self):
        if not (reply := self.request(Op.STATUS)):
            return None
        texts = texts_of(reply)
        status = SimpleNamespace(**{name: next(texts) for name in STATUS_FIELDS})
        status.approvals = [(next(texts), next(texts)) for _ in range(int(next(texts)))]
        status.chat = [(next(texts), next(texts)) for _ in range(int(next(texts)))]
        status.files = [next(texts) for _ in range(int(next(texts)))]
        return status
