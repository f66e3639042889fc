"""Linux namespaces that live exactly as long as the Python process that made them wants them to.

Each is held by a shell that waits for the end of its standard input. That comes when the owner closes the pipe or dies,
however it dies; and with the first process of a PID namespace, the kernel ends all the others.
"""

import os
import subprocess

SYSTEM_PATH = "/usr/sbin:/usr/bin:/sbin:/bin"


class Holder:
    def __init__(self, launcher, before=":", after=":", arguments=()):
        script = f"set -e; {before}; echo ready; cat >/dev/null; {after}"
        self._process = subprocess.Popen([*launcher, "bash", "-c", script, "lab", *arguments], start_new_session=True,
                                         stdin=subprocess.PIPE, stdout=subprocess.PIPE, env={"PATH": SYSTEM_PATH})
        with self._process.stdout as output:
            if output.readline() != b"ready\n":
                raise RuntimeError("the lab could not make its namespaces: it needs root, or user namespaces")

    def namespace(self, kind):
        return f"/proc/{self._process.pid}/ns/{kind}"

    def close(self):
        self._process.stdin.close()
        self._process.wait()


class Janitor(Holder):
    """Removes the lab's folder at the end. For an ordinary user it also holds the namespace in which they are root."""

    def __init__(self, folder):
        is_root = os.geteuid() == 0
        # After a kill, the PCs may go on writing for a moment.
        super().__init__([] if is_root else ["unshare", "--map-root-user"], arguments=[folder],
                         after='for attempt in {1..20}; do rm -rf "$1" 2>/dev/null && break; sleep 0.5; done')
        self.enter = ["nsenter", *([] if is_root else [f"--user={self.namespace('user')}", "--preserve-credentials"])]


class Machine(Holder):
    """A network stack, a set of processes, a host name and a hosts file of its own. Also a folder of its own for the
    keymaps that Xvfb compiles, which it names by the display's number: every machine's screen has the same number, and
    two that started at once would overwrite each other's."""

    def __init__(self, janitor, name, hosts_file):
        self._janitor = janitor
        super().__init__([*janitor.enter, "unshare", "--net", "--uts", "--pid", "--fork", "--mount-proc"],
                         arguments=[name, hosts_file], before="""
            hostname "$1"
            mount --bind "$2" /etc/hosts
            [ ! -e /etc/resolv.conf ] || mount --bind /dev/null /etc/resolv.conf
            [ ! -d /var/lib/xkb ] || mount -t tmpfs xkb /var/lib/xkb
            ip link set lo up""")

    def enter(self, folder):
        """What to put before a command to run it here."""
        return [*self.enter_network(), f"--mount={self.namespace('mnt')}", f"--uts={self.namespace('uts')}",
                f"--pid={self.namespace('pid_for_children')}", f"--root=/proc/{self._process.pid}/root",
                f"--wdns={folder}"]

    def enter_network(self):
        return [*self._janitor.enter, f"--net={self.namespace('net')}"]

    def holds(self, pid):
        return os.path.samefile(f"/proc/{pid}/ns/net", self.namespace("net"))
