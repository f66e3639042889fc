"""TLS certificates for the lab's servers. Only `build_variant(extra_root_pem=authority.pem)` trusts an authority."""

import ipaddress
import secrets
from dataclasses import dataclass
from datetime import datetime, timedelta, timezone
from pathlib import Path

from cryptography import x509
from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.asymmetric import ec, rsa
from cryptography.hazmat.primitives.serialization import Encoding, NoEncryption, PrivateFormat


@dataclass
class Certificate:
    chain_file: Path
    key_file: Path


class Authority:
    def __init__(self, folder):
        """The files of what it issues go into `folder`."""
        self._folder = folder
        self._key = ec.generate_private_key(ec.SECP256R1())
        self._name = _new_name()
        self.pem = self._sign(self._name, self._key, x509.BasicConstraints(ca=True, path_length=0))

    def issue(self, *hosts, rsa_bits=None):
        """A certificate for these host names and IP addresses, with a P-256 key, or an RSA key of `rsa_bits`."""
        key = rsa.generate_private_key(65537, rsa_bits) if rsa_bits else ec.generate_private_key(ec.SECP256R1())
        stem = self._folder / secrets.token_hex(8)
        certificate = Certificate(stem.with_suffix(".pem"), stem.with_suffix(".key"))
        names = x509.SubjectAlternativeName([_general_name(host) for host in hosts])
        certificate.chain_file.write_text(self._sign(_new_name(), key, names))
        certificate.key_file.write_bytes(key.private_bytes(Encoding.PEM, PrivateFormat.PKCS8, NoEncryption()))
        return certificate

    def _sign(self, subject, key, extension):
        now, day = datetime.now(timezone.utc), timedelta(days=1)
        builder = x509.CertificateBuilder(self._name, subject, key.public_key(), x509.random_serial_number())
        builder = builder.not_valid_before(now - day).not_valid_after(now + day).add_extension(extension, critical=True)
        return builder.sign(self._key, hashes.SHA256()).public_bytes(Encoding.PEM).decode()


def _new_name():
    return x509.Name([x509.NameAttribute(x509.NameOID.COMMON_NAME, f"Lab {secrets.token_hex(4)}")])


def _general_name(host):
    try:
        return x509.IPAddress(ipaddress.ip_address(host))
    except ValueError:
        return x509.DNSName(host)
