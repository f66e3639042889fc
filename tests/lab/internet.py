"""The lab's internet: the server on a public address, and NAT routers that join LANs to it. It has no way out."""

import json
import signal
from enum import Enum

from dev.paths import SERVER

PUBLIC_SUBNET = "203.0.113.0/24"
SERVER_ADDRESS = "203.0.113.2"
UDP_PORT = 3478


class Nat(Enum):
    """What a router does to UDP, which decides whether two PCs find a direct path."""

    ORDINARY = "keeps a socket's public port the same for every destination"
    RANDOM_PORTS = "gives a socket another public port for every destination"
    NO_UDP = "lets no UDP through"


class Server:
    """A running oskatulm-server: `ws` on port 80, or with a `Certificate`, `wss` on port 443."""

    def __init__(self, node, certificate=None):
        self.node = node
        self.data_file = node.folder / "server.db"
        self.start(certificate)

    @property
    def url(self):
        return f"{'wss' if self.certificate else 'ws'}://{self.node.address}/"

    def start(self, certificate=None):
        self.certificate = certificate
        tls = ["--cert", certificate.chain_file, "--key", certificate.key_file] if certificate else []
        self.process = self.node.start(SERVER, "--listen", f"{self.node.address}:{443 if tls else 80}",
                                       "--udp-port", UDP_PORT, "--data", self.data_file, *tls)
        self.process.wait_for_line("^Listening on ")

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        self.process.finish().check()

    def traffic(self):
        """How many bytes the server's machine has received so far."""
        return json.loads(self.node.run("ip", "-json", "-stats", "link", "show", "eth0"))[0]["stats64"]["rx"]["bytes"]


class Router:
    """Makes the switch of `lan` a home router: all its PCs share one public address, and nothing comes in unasked."""

    def __init__(self, lan, internet, nat=Nat.ORDINARY):
        self.lan = lan
        self.node = lan.switch
        self._uplink = internet.attach(self.node)
        self.public_address = self.node.addresses[-1]
        self.set_nat(nat)
        self.node.run("sh", "-c", "echo 1 >/proc/sys/net/ipv4/ip_forward")

    def set_nat(self, nat):
        """Also sets the counters to zero. Connections that exist stay as they are."""
        # Without the input rule, a punch that arrived first would claim the port that the PC's own punch needs.
        self.node.run("nft", "--file", "-", input=f"""
            flush ruleset
            table ip router {{
                counter tcp_bytes {{}}
                counter udp_bytes {{}}
                chain input {{
                    type filter hook input priority filter
                    iifname {self._uplink} drop
                }}
                chain forward {{
                    type filter hook forward priority filter
                    iifname {self._uplink} ct state != {{ established, related }} drop
                    iifname lan oifname lan accept
                    meta l4proto tcp counter name tcp_bytes
                    meta l4proto udp {"drop" if nat is Nat.NO_UDP else "counter name udp_bytes"}
                }}
                chain postrouting {{
                    type nat hook postrouting priority srcnat
                    oifname {self._uplink} masquerade {"fully-random" if nat is Nat.RANDOM_PORTS else ""}
                }}
            }}
        """.encode())

    def traffic(self, protocol):
        """How many bytes of "tcp" or "udp" have passed between the LAN and the internet, both ways together."""
        listing = json.loads(self.node.run("nft", "--json", "list", "counter", "ip", "router", f"{protocol}_bytes"))
        return listing["nftables"][-1]["counter"]["bytes"]
