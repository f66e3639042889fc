"""Run on a node: calls a PC by its ID through the server as a viewer does, leaves the direct path aside, and serves
the session on a loopback port of the node, for a `ScriptedViewer` in the test's process. Prints the server's answer
to the call, then "port {port}" once the session can be reached there; ends with the session.

    python3 server_viewer.py URL ID

`call_through_server` runs it from the lab's side."""

import asyncio
import sys

import websockets

NO_ADDRESS, RELAY = b"P2P none", b"P2P relay"
CHUNK = 256 * 1024


def call_through_server(node, server, host, password=None):
    """A `ScriptedViewer` paired with the host through the server. Fails if the server does not pair them."""
    from .scripted_viewer import ScriptedViewer  # not when this runs on a node

    call = node.start(sys.executable, __file__, server.url, host.id)
    answer = call.wait_for_line(r"^(PAIRED.*|ERR.*)$")[1]
    assert answer.startswith("PAIRED"), f"the server answered {answer!r}"
    port = int(call.wait_for_line(r"^port (\d+)$")[1])
    return ScriptedViewer(node.connect("127.0.0.1", port), password or host.password)


async def next_binary(server):
    while isinstance(message := await server.recv(), str):
        pass
    return message


async def pump(server, reader, writer):
    async def to_server():
        while piece := await reader.read(CHUNK):
            await server.send(piece)

    async def from_server():
        while True:
            writer.write(await next_binary(server))
            await writer.drain()

    directions = [asyncio.create_task(to_server()), asyncio.create_task(from_server())]
    await asyncio.wait(directions, return_when=asyncio.FIRST_COMPLETED)
    for direction in directions:
        direction.cancel()
    writer.close()


async def main(url, pc_id):
    async with websockets.connect(url, compression=None, ping_interval=None, max_size=None) as server:
        await server.send(f"CONNECT {pc_id}")
        answer = await server.recv()
        print(answer, flush=True)
        if not answer.startswith("PAIRED"):
            return
        if answer == "PAIRED p2p":
            # The host's announcement comes whatever this side says; the decision is this side's.
            await server.send(NO_ADDRESS)
            await next_binary(server)
            await server.send(RELAY)
        session = asyncio.get_running_loop().create_future()
        listener = await asyncio.start_server(lambda *ends: session.done() or session.set_result(ends), "127.0.0.1", 0)
        print(f"port {listener.sockets[0].getsockname()[1]}", flush=True)
        reader, writer = await session
        listener.close()
        await pump(server, reader, writer)


if __name__ == "__main__":
    asyncio.run(main(sys.argv[1], sys.argv[2]))
