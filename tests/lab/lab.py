"""The lab: owns the PCs, nodes and LANs, and removes every trace of them at the end."""

import functools
import itertools
import shutil
import tempfile
import threading
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

from .internet import PUBLIC_SUBNET, SERVER_ADDRESS, Nat, Router, Server
from .namespaces import Janitor
from .network import Lan, Node
from .pc import Pc
from .prefix import LAB_CACHE

DEFAULT_SUBNET = "192.168.77.0/24"


class Lab:
    """Use it in a `with` statement. Any number of labs can run at once: they share nothing."""

    def __init__(self):
        # Beside the Wine template, so that its files can be linked instead of copied.
        LAB_CACHE.mkdir(parents=True, exist_ok=True)
        self.folder = Path(tempfile.mkdtemp(prefix="run-", dir=LAB_CACHE))
        self.janitor = Janitor(self.folder)
        self._nodes = []
        self._pcs = []
        self._pc_environment = {}
        self._numbers = itertools.count(1)
        self._lan = None
        self._lan_lock = threading.Lock()

    @property
    def lan(self):
        """The LAN that PCs are on unless told otherwise."""
        with self._lan_lock:
            self._lan = self._lan or self.new_lan(DEFAULT_SUBNET)
            return self._lan

    @functools.cached_property
    def internet(self):
        """The network of public addresses."""
        return self.new_lan(PUBLIC_SUBNET)

    def server(self, certificate=None):
        """Starts the server on the internet and gives `lan` a router. The PCs made after this use the server."""
        server = Server(self.node("server", self.internet, SERVER_ADDRESS), certificate)
        Router(self.lan, self.internet)
        self._pc_environment["OSKATULM_SERVER"] = server.url
        return server

    def router(self, nat=Nat.ORDINARY):
        """Another home on the internet: `lab.pc(lan=lab.router().lan)`."""
        return Router(self.new_lan(f"192.168.{100 + next(self._numbers)}.0/24"), self.internet, nat)

    def new_lan(self, subnet, dead_end=True):
        return Lan(self.node(f"switch{next(self._numbers)}"), subnet, dead_end)

    def node(self, name=None, lan=None, address=None):
        node = Node(self, name or f"node{next(self._numbers)}")
        self._nodes.append(node)
        if lan:
            lan.attach(node, address)
        return node

    def pc(self, name=None, lan=None, address=None, **options):
        """A running PC. The options are those of `Pc`."""
        node = self.node(name or f"pc{next(self._numbers)}", lan or self.lan, address)
        node.environment |= self._pc_environment
        pc = Pc(self, node, **options)
        self._pcs.append(pc)
        return pc

    def pcs(self, *names, **options):
        """Several PCs, started side by side: `host, viewer = lab.pcs("host", "viewer")`."""
        with ThreadPoolExecutor() as pool:
            return list(pool.map(lambda name: self.pc(name, **options), names))

    def save_evidence(self, folder):
        """Writes every screen, and what every program has printed, into `folder`."""
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir(parents=True)
        for node in self._nodes:
            if node.started:
                (folder / f"{node.name}.log").write_text("\n".join(f"==> {process}" for process in node.started))
        for pc in self._pcs:
            if pc.screen.is_virtual:
                pc.screen.screenshot().save(folder / f"{pc.name}.png")

    def close(self):
        for node in reversed(self._nodes):
            node.close()
        self.janitor.close()

    def __enter__(self):
        return self

    def __exit__(self, *error):
        self.close()
