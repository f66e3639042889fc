"""Reaching a PC by its ID: through routers, over TLS, after a restart of the server, and while it sleeps."""

import os
import sys

from lab import Authority, ConsoleHost, Nat, build_variant, wait_until
from lab.internet import SERVER_ADDRESS

WIDE = (1366, 768)  # `selftest` ends as soon as it has seen a picture wider than 1280
FILE_SIZE = 16_000_000
NEXT_TO_NOTHING = 100_000  # requests, pings and the words of a pairing

SHOW_DATAGRAMS = """if True:
    import socket, sys
    listener = socket.socket(type=socket.SOCK_DGRAM)
    listener.bind((sys.argv[1], int(sys.argv[2])))
    print("listening", flush=True)
    while True:
        print("got", listener.recv(2000).hex(), flush=True)"""


def send_a_file(viewer_pc, host, size=FILE_SIZE):
    """Checks that it arrives intact, and returns what the viewer printed."""
    file = viewer_pc.home / f"{os.urandom(4).hex()}.bin"
    file.write_bytes(os.urandom(size))
    selftest = viewer_pc.run("selftest", host.id, host.password, file, env={"OSKATULM_SELFTEST_DEST": "documents"})
    selftest.check()
    arrived = host.pc.home / "Documents" / file.name
    wait_until(lambda: arrived.exists() and arrived.stat().st_size == size, lambda: f"the file of {selftest}")
    assert arrived.read_bytes() == file.read_bytes()
    return selftest.lines


def run_command(viewer_pc, host, password=None):
    return viewer_pc.run("run", host.id, "cmd",
                         env={"OSKATULM_PASSWORD": password or host.password, "OSKATULM_SCRIPT": "echo reached"})


def test_a_session_takes_the_best_path_that_the_routers_allow(lab):
    server = lab.server()
    home, away = lab.router(), lab.router()
    host_pc, neighbour = lab.pcs("host", "neighbour", lan=home.lan, size=WIDE)
    stranger = lab.pc("stranger", lan=away.lan)
    host = ConsoleHost(host_pc).wait_until_online()
    on_the_lan = f"Connected directly to {host_pc.address}:{host.port}"
    by_id = f"Connecting to ID {int(host.id):,} through the internet ...".replace(",", " ")

    def visit(viewer_pc, nat, *first_lines):
        """Returns the bytes that reached the server, and those that left or entered the host's home over UDP."""
        for router in (home, away):
            router.set_nat(nat)
        before = server.traffic()
        assert send_a_file(viewer_pc, host)[:len(first_lines)] == list(first_lines)
        refused = run_command(viewer_pc, host, "not the one")
        assert (refused.lines[:-1], refused.stderr) == (list(first_lines[:-1]), b"wrong code\n")
        return server.traffic() - before, home.traffic("udp")

    relayed, udp = visit(neighbour, Nat.ORDINARY, on_the_lan, "connected (direct)")
    assert relayed < NEXT_TO_NOTHING and udp == 0

    relayed, udp = visit(stranger, Nat.ORDINARY, by_id, "Direct connection over the internet", "connected (direct)")
    assert relayed < NEXT_TO_NOTHING and udp > FILE_SIZE

    for nat in (Nat.RANDOM_PORTS, Nat.NO_UDP):
        relayed, udp = visit(stranger, nat, by_id, "connected (through the server)")
        assert relayed > FILE_SIZE and udp < NEXT_TO_NOTHING


def test_the_built_in_server_must_show_a_trusted_certificate_for_its_name(lab):
    name = "server.example"
    trusted, untrusted = Authority(lab.folder), Authority(lab.folder)
    exe = build_variant(server_host=name, fallback_address=SERVER_ADDRESS, extra_root_pem=trusted.pem)
    server = lab.server(trusted.issue(name))
    # The host finds the server by its name. For the viewer the name leads nowhere, which leaves the fallback address.
    host_pc, viewer_pc = lab.pc("host", exe=exe, size=WIDE), lab.pc("viewer", exe=exe, lan=lab.router().lan)
    host_pc.node.add_host(name, SERVER_ADDRESS)
    for pc in (host_pc, viewer_pc):
        del pc.node.environment["OSKATULM_SERVER"]

    def ask_the_server(pc, url=None):
        return pc.run("wake", host.id, env=url and {"OSKATULM_SERVER": url}).output

    def could_not_reach(url=f"wss://{name}/"):
        return f"wake failed: could not reach the OSKATULM server ({url}): "

    host = ConsoleHost(host_pc).wait_until_online()
    assert run_command(viewer_pc, host).check().lines[1:] == ["Direct connection over the internet", "reached"]
    viewer_pc.node.environment["OSKATULM_NO_P2P"] = "1"
    assert "connected (through the server)" in send_a_file(viewer_pc, host)

    # Any other URL has no fallback, and its own host is what the certificate must name.
    other_url = f"wss://{name}:443/"
    assert ask_the_server(host_pc, other_url) == "wake failed: online\n"
    assert ask_the_server(viewer_pc, other_url).startswith(could_not_reach(other_url))
    assert ask_the_server(viewer_pc, server.url).startswith(could_not_reach(server.url) + "invalid server certificate")

    for certificate in (untrusted.issue(name), trusted.issue("other.example", SERVER_ADDRESS)):
        server.stop()
        server.start(certificate)
        for pc in (host_pc, viewer_pc):
            assert ask_the_server(pc).startswith(could_not_reach() + "invalid server certificate")


def test_an_id_outlives_a_restart_of_the_server_and_its_sleeping_pc_is_woken(lab):
    server = lab.server()
    owner_pc, neighbour = lab.pcs("owner", "neighbour")
    stranger = lab.pc("stranger", lan=lab.router().lan)
    owner = ConsoleHost(owner_pc).wait_until_online()

    def wake(pc_id=owner.id):
        return stranger.run("wake", pc_id).check().output

    server.process.kill()
    owner.process.wait_for_line(r"^Lost the OSKATULM server \(.+\), reconnecting\.\.\.$")
    server.start()
    stranger.data_folder.mkdir(parents=True, exist_ok=True)
    (stranger.data_folder / "identity.txt").write_text(f"{owner.id} {'0' * 64}\n")
    impostor = ConsoleHost(stranger)
    impostor.process.wait_for_line(r"^Internet connections unavailable: this ID belongs to another PC\. Retrying")
    owner.wait_until_online(2)
    assert run_command(stranger, owner).check().lines[-1] == "reached"
    impostor.process.kill()

    key = (owner_pc.data_folder / "identity.txt").read_text().split()[1]
    stored = b"".join(file.read_bytes() for file in server.data_file.parent.glob(f"{server.data_file.name}*"))
    assert key.encode() not in stored and bytes.fromhex(key) not in stored

    assert wake() == "wake failed: online\n"
    assert wake("000000001") == "wake failed: unknown\n"
    owner_pc.shut_down()
    wait_until(lambda: wake() == "wake failed: no-helper\n", "the server to miss the PC")
    assert "is not online" in run_command(stranger, owner).stderr.decode()

    # The sleeper's network card still listens.
    cards = [owner_pc.node.start(sys.executable, "-c", SHOW_DATAGRAMS, address, port)
             for address in ("255.255.255.255", lab.lan.subnet.broadcast_address) for port in (9, 7)]
    for card in cards:
        card.wait_for_line("listening")
    helper = ConsoleHost(neighbour).wait_until_online()
    assert wake() == "wake-up asked through 1 PC(s)\n"
    mac = owner_pc.node.mac.replace(":", "")
    helper.process.wait_for_line(f"^sending a wake-up packet for {mac.upper()}$")
    for card in cards:
        assert card.wait_for_line("got (.*)")[1] == "ff" * 6 + mac * 16
