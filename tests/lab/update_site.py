"""An HTTPS site that publishes releases made with tools/release, and builds of the program that trust it."""

import subprocess
import sys

from dev.paths import ROOT

from .certificates import Authority
from .variants import build_variant

HOST = "updates.lab"
# A file "<name>.length" makes the site announce that length for <name>, whatever it then sends.
SERVE = """
import http.server, pathlib, ssl, sys

class Files(http.server.SimpleHTTPRequestHandler):
    def send_header(self, name, value):
        claim = pathlib.Path(self.translate_path(self.path) + ".length")
        super().send_header(name, claim.read_text() if name == "Content-Length" and claim.exists() else value)

tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
tls.load_cert_chain(*sys.argv[1:])
server = http.server.ThreadingHTTPServer(("", 443), Files)
server.socket = tls.wrap_socket(server.socket, server_side=True)
print("ready", flush=True)
server.serve_forever()
"""


def release_tool(*arguments):
    return subprocess.run([ROOT / "tools/release", *arguments], check=True, capture_output=True, text=True).stdout


class UpdateSite:
    def __init__(self, lab):
        self._lab = lab
        self.node = lab.node("updates", lab.lan)
        self.folder = self.node.folder / "site"
        self.folder.mkdir()
        self.manifest = self.folder / "version.json"
        self.download = self.folder / "download/OSKATULM.exe"
        self.key_file = self.node.folder / "release.key"

        authority = Authority(self.node.folder)
        certificate = authority.issue(HOST)
        self._settings = dict(update_url=f"https://{HOST}/", extra_root_pem=authority.pem,
                              release_key=release_tool("new-key", self.key_file).strip())
        self.node.start(sys.executable, "-c", SERVE, certificate.chain_file, certificate.key_file,
                        cwd=self.folder).wait_for_line("^ready$")

    def build(self, version, **settings):
        return build_variant(version=version, **self._settings | settings)

    def publish(self, exe, key_file=None):
        release_tool("sign", key_file or self.key_file, exe, self.folder)

    def pc(self, *arguments, **options):
        """A PC of the lab that can find this site."""
        pc = self._lab.pc(*arguments, **options)
        pc.node.add_host(HOST, self.node.address)
        return pc
