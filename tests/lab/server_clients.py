"""Clients of the server's WebSocket, each from a loopback address of its own on the server's machine, for the
benchmarks that load the server."""

import asyncio
import contextlib
import ssl
import sys
import time
from pathlib import Path

import websockets
from dev.paths import ROOT


def start_beside(server, script, *arguments):
    """Runs the script with the lab's packages on the server's machine, where it can take loopback addresses."""
    return server.node.start(sys.executable, Path(script).resolve(), *map(str, arguments),
                             env={"PYTHONPATH": f"{ROOT}/tests:{ROOT}/tools"})


class ServerClients:
    def __init__(self, url, root_pem, at_once=None, **options):
        """At most `at_once` connections are being opened at a time; `options` are given to each."""
        self._url = url
        self._tls = ssl.create_default_context(cadata=root_pem) if url.startswith("wss") else None
        self._opening = asyncio.Semaphore(at_once) if at_once else contextlib.nullcontext()
        self._options = {"compression": None, "ping_interval": None} | options

    async def request(self, address, line):
        """A connection from the address, which has sent the line."""
        async with self._opening:
            connection = await websockets.connect(self._url, ssl=self._tls, local_addr=(address, 0), **self._options)
            await connection.send(line)
        return connection

    async def register(self, address, pc_id, key, details=""):
        connection = await self.request(address, f"REGISTER {pc_id} {key} v=0{details}")
        assert await connection.recv() == "OK"
        return connection

    async def pair(self, registration, host_address, viewer_address, pc_id):
        """Calls the registered PC from the viewer's address and joins from the host's: the two paired connections."""
        viewer = await self.request(viewer_address, f"CONNECT {pc_id}")
        host = await self.request(host_address, (await registration.recv()).replace("INCOMING", "JOIN"))
        assert await viewer.recv() == await host.recv() == "PAIRED p2p"
        return viewer, host

    async def pairing_seconds(self, host_address, viewer_address, pc_id, key):
        """From a PC's first connection to both sides' "PAIRED": it registers, and a viewer calls it."""
        began = time.monotonic()
        registration = await self.register(host_address, pc_id, key)
        viewer, host = await self.pair(registration, host_address, viewer_address, pc_id)
        seconds = time.monotonic() - began
        for connection in (registration, viewer, host):
            connection.transport.close()  # The server sends no close message to wait for.
        return seconds
