"""A PC's speakers and microphone. Sound here is 16-bit little-endian mono samples, as bytes."""

from .waiting import wait_until

RATE = 48000


class Sound:
    def __init__(self, node):
        self._node = node
        socket = node.folder / "pulse-socket"
        script = node.folder / "pulse-script"
        script.write_text(f"""
            load-module module-null-sink sink_name=speakers rate={RATE} norewinds=1
            load-module module-null-sink sink_name=room rate={RATE} norewinds=1
            load-module module-remap-source source_name=microphone master=room.monitor
            set-default-sink speakers
            set-default-source microphone
            load-module module-native-protocol-unix socket={socket} auth-anonymous=1
        """)
        server = node.start("pulseaudio", "-n", "--file", script, "--exit-idle-time=-1", "--use-pid-file=no",
                            "--disable-shm", env={"PULSE_RUNTIME_PATH": str(node.folder / "pulse")})
        wait_until(socket.exists, lambda: str(server))
        node.environment["PULSE_SERVER"] = f"unix:{socket}"

    def play_into_microphone(self, samples, rate=RATE):
        """Starts playing, and returns the player."""
        path = self._node.folder / f"sound-{len(self._node.started)}"
        path.write_bytes(samples)
        return self._node.start("pacat", "--playback", "--device=room", *_format(rate), path)

    def record_speakers(self, rate=RATE):
        """Starts recording. The samples so far are the `stdout` of the recorder that is returned."""
        return self._node.start("pacat", "--record", "--device=speakers.monitor", *_format(rate))


def _format(rate):
    return "--raw", "--format=s16le", "--channels=1", f"--rate={rate}", "--latency-msec=50"
