"""The building blocks of a lab's networks: nodes, and LANs that join them. Nothing here has a way out of the lab."""

import ipaddress
import itertools
import secrets
import socket
import subprocess
import sys
from pathlib import Path

from .namespaces import SYSTEM_PATH, Machine
from .process import Process
from .waiting import PATIENCE

FIRST_HOST = 10
# A socket stays in the network in which it was made, whichever process holds it later.
HAND_OVER_A_SOCKET = "import socket as s; s.send_fds(s.socket(fileno=0), [b'.'], [s.socket().detach()])"


class Node:
    """A Linux machine: a server, a router, or what a PC runs on. It has only loopback until a LAN attaches it."""

    def __init__(self, lab, name):
        self.name = name
        self.folder = lab.folder / name
        self.folder.mkdir()
        self.environment = {"PATH": SYSTEM_PATH, "HOME": str(self.folder), "LANG": "C.UTF-8"}
        self.addresses = []
        self.macs = []
        self.started = []
        self._hosts_file = self.folder / "hosts"
        self._hosts_file.write_text(f"127.0.0.1 localhost {name}\n")
        self.machine = Machine(lab.janitor, name, self._hosts_file)

    @property
    def address(self):
        return self.addresses[0]

    @property
    def mac(self):
        return self.macs[0]

    def start(self, *command, env=None, cwd=None):
        command = [str(word) for word in command]
        process = Process(f"{self.name}: {' '.join(command)}", [*self.machine.enter(cwd or self.folder), *command],
                          self.environment | (env or {}))
        self.started.append(process)
        return process

    def run(self, *command, input=b"", timeout=PATIENCE, **options):
        """Runs a command that must succeed and returns its output."""
        process = self.start(*command, **options).finish(input, timeout).check()
        self.started.remove(process)
        return process.stdout.decode(errors="replace")

    def ip(self, *commands):
        """Runs commands of ip(8), such as "route add default via 10.0.0.1"."""
        subprocess.run([*self.machine.enter_network(), "ip", "-batch", "-"], input="\n".join(commands), text=True,
                       check=True, env={"PATH": SYSTEM_PATH})

    def connect(self, address, port):
        """A TCP connection from this node, for use in the test's own process."""
        ours, theirs = socket.socketpair()
        with ours, theirs:
            subprocess.run([*self.machine.enter_network(), sys.executable, "-S", "-c", HAND_OVER_A_SOCKET], stdin=theirs,
                           check=True, env={"PATH": SYSTEM_PATH})
            connection = socket.socket(fileno=socket.recv_fds(ours, 1, 1)[1][0])
        connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        connection.connect((address, port))
        return connection

    def add_host(self, name, address):
        """Makes a name resolve on this node. The lab has no DNS."""
        with self._hosts_file.open("a") as hosts:
            print(address, name, file=hosts)

    def command_lines(self):
        """The words of every running process, by its Linux process ID."""
        found = {}
        for entry in Path("/proc").glob("[0-9]*"):
            try:
                if self.machine.holds(entry.name):
                    words = (entry / "cmdline").read_bytes().decode(errors="replace").rstrip("\0")
                    found[int(entry.name)] = words.split("\0")
            except OSError:
                continue  # it has ended, or is another user's
        return found

    def close(self):
        for process in self.started:
            process.resume_launcher()
        self.machine.close()
        for process in self.started:
            process.close_input()
            process.wait()


class Lan:
    """An Ethernet switch. The subnet's first address is everybody's default route.

    With `dead_end` the switch itself has that address and forwards nothing. Without, it is left for a router:
    `lan.attach(router, lan.gateway)`.
    """

    def __init__(self, switch, subnet, dead_end):
        self.switch = switch
        self.subnet = ipaddress.ip_network(subnet)
        self.gateway = str(self.subnet[1])
        self._host_numbers = itertools.count(FIRST_HOST)
        self._port_numbers = itertools.count()
        switch.ip("link add lan type bridge", "link set lan up")
        if dead_end:
            switch.run("sh", "-c", "echo 0 >/proc/sys/net/ipv4/ip_forward")
            switch.ip(f"address add {self.gateway}/{self.subnet.prefixlen} broadcast + dev lan")
            switch.addresses.append(self.gateway)

    def attach(self, node, address=None, default_route=True):
        """Gives the node its next interface (eth0, eth1, ...) on this LAN, and returns the interface's name."""
        address = address or str(self.subnet[next(self._host_numbers)])
        interface, port = f"eth{len(node.macs)}", f"port{next(self._port_numbers)}"
        mac = "00:16:3e:" + secrets.token_bytes(3).hex(":")
        network = node.machine.namespace("net")
        self.switch.ip(f"link add {port} type veth peer {interface} address {mac} netns {network}",
                       f"link set {port} master lan up")
        node.ip(f"address add {address}/{self.subnet.prefixlen} broadcast + dev {interface}",
                f"link set {interface} up")
        if default_route and address != self.gateway:
            node.ip(f"route replace default via {self.gateway}")
        node.addresses.append(address)
        node.macs.append(mac)
        return interface
