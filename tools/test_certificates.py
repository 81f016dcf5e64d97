#!/usr/bin/env python3
"""Makes the test certificates of a build tree (never shipped: their names say so).

Into the folder given, as <stem>.crt.pem (the certificate, then the roots above it) and
<stem>.key.pem:
  test_root                 a root the Wine tests make trusted in their prefix
  test_publisher            our test publisher under test_root: the build signs with it
  test_publisher_renewed    the same names, another key: the next year's certificate
  test_publisher_lookalike  the same names under test_untrusted_root, which no prefix trusts
  test_other_subject        another publisher under test_root
  test_publisher_expired    the same names under test_root, valid only in 2020
  test_timestamper          a timestamp authority under test_root, for the expired one's timestamp
  test_other_publisher      another publisher, self-made (no root)
Existing files are kept when every one is there; otherwise all are made anew.
"""
import datetime
import os
import sys

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import rsa
from cryptography.x509.oid import ExtendedKeyUsageOID, NameOID

NOT_FOR_RELEASE = "TEST ONLY - NOT FOR RELEASE"
PUBLISHER = "Quelto Player TEST publisher"
STEMS = ["test_root", "test_untrusted_root", "test_publisher", "test_publisher_renewed",
         "test_publisher_lookalike", "test_other_subject", "test_publisher_expired",
         "test_timestamper", "test_other_publisher"]


def name(common_name, organisation=NOT_FOR_RELEASE):
    return x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, common_name),
                      x509.NameAttribute(NameOID.ORGANIZATION_NAME, organisation)])


def certificate(subject, key, issuer, issuer_key, start, end, authority=False, usage=None):
    builder = (x509.CertificateBuilder().subject_name(subject).issuer_name(issuer)
               .public_key(key.public_key()).serial_number(x509.random_serial_number())
               .not_valid_before(start).not_valid_after(end)
               .add_extension(x509.BasicConstraints(ca=authority, path_length=None), critical=True))
    if authority:
        builder = builder.add_extension(
            x509.KeyUsage(digital_signature=False, content_commitment=False, key_encipherment=False,
                          data_encipherment=False, key_agreement=False, key_cert_sign=True,
                          crl_sign=True, encipher_only=False, decipher_only=False), critical=True)
    if usage:
        # A timestamp authority's usage must be critical; code signing's is as the CAs issue it.
        builder = builder.add_extension(x509.ExtendedKeyUsage([usage]),
                                        critical=usage == ExtendedKeyUsageOID.TIME_STAMPING)
    return builder.sign(issuer_key, hashes.SHA256())


def write(folder, stem, cert, key, chain=()):
    with open(os.path.join(folder, stem + ".key.pem"), "wb") as out:
        out.write(key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.TraditionalOpenSSL,
                                    serialization.NoEncryption()))
    with open(os.path.join(folder, stem + ".crt.pem"), "wb") as out:
        for each in (cert, *chain):
            out.write(each.public_bytes(serialization.Encoding.PEM))


def make_all(folder):
    now = datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0)
    start, end = now - datetime.timedelta(days=1), now + datetime.timedelta(days=3650)
    past = datetime.datetime(2019, 1, 1, tzinfo=datetime.timezone.utc)

    def new_key():
        return rsa.generate_private_key(public_exponent=65537, key_size=2048)

    def root(stem, common_name):
        key = new_key()
        cert = certificate(name(common_name), key, name(common_name), key, past, end, authority=True)
        write(folder, stem, cert, key)
        return cert, key

    trusted, trusted_key = root("test_root", "Quelto Player TEST root")
    untrusted, untrusted_key = root("test_untrusted_root", "Quelto Player TEST untrusted root")

    def leaf(stem, subject, under, under_key, valid_from=start, valid_to=end, usage=ExtendedKeyUsageOID.CODE_SIGNING):
        key = new_key()
        cert = certificate(subject, key, under.subject, under_key, valid_from, valid_to, usage=usage)
        write(folder, stem, cert, key, (under,))

    leaf("test_publisher", name(PUBLISHER), trusted, trusted_key)
    leaf("test_publisher_renewed", name(PUBLISHER), trusted, trusted_key)
    leaf("test_publisher_lookalike", name(PUBLISHER), untrusted, untrusted_key)
    leaf("test_other_subject", name("Quelto Player TEST other studio", "TEST ONLY - OTHER STUDIO"), trusted,
         trusted_key)
    leaf("test_publisher_expired", name(PUBLISHER), trusted, trusted_key,
         datetime.datetime(2020, 1, 1, tzinfo=datetime.timezone.utc),
         datetime.datetime(2021, 1, 1, tzinfo=datetime.timezone.utc))
    leaf("test_timestamper", name("Quelto Player TEST timestamps"), trusted, trusted_key, past, end,
         ExtendedKeyUsageOID.TIME_STAMPING)
    key = new_key()
    other = name("Quelto Player TEST other publisher")
    write(folder, "test_other_publisher",
          certificate(other, key, other, key, start, end, usage=ExtendedKeyUsageOID.CODE_SIGNING), key)


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    made = all(os.path.exists(os.path.join(folder, stem + suffix)) for stem in STEMS for suffix in (".crt.pem", ".key.pem"))
    if not made:
        make_all(folder)


if __name__ == "__main__":
    main()
