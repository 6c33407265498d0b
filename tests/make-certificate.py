"""Throwaway certificates for the release test, made for one run only.
  make-certificate.py root NAME KEY CERT
  make-certificate.py leaf NAME PURPOSE FROM_DAYS TO_DAYS ROOT_KEY ROOT_CERT KEY CERT [serial=HEX] [online=URL]
NAME is "/CN=.../O=...". A leaf is valid from FROM_DAYS to TO_DAYS days from
now (either may be negative: an expired or a not yet valid certificate);
PURPOSE is codeSigning, serverAuth or timeStamping; the serial number, in
hexadecimal, is random when not given (a forgery copies another
certificate's); online=URL names URL as the certificate's CRL distribution
point, OCSP responder and issuer's certificate (URL/crl, URL/ocsp, URL/ca),
as a public CA's certificate names its own. A leaf whose KEY exists already
is issued for that key (a certificate reissued for the same key). Keys and
certificates are PEM files."""

import datetime
import os
import sys

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import rsa
from cryptography.x509.oid import AuthorityInformationAccessOID, ExtendedKeyUsageOID, NameOID

ATTRIBUTES = {"CN": NameOID.COMMON_NAME, "O": NameOID.ORGANIZATION_NAME}
PURPOSES = {"codeSigning": ExtendedKeyUsageOID.CODE_SIGNING, "serverAuth": ExtendedKeyUsageOID.SERVER_AUTH,
            "timeStamping": ExtendedKeyUsageOID.TIME_STAMPING}


def name(text):
    parts = [part.split("=", 1) for part in text.strip("/").split("/")]
    return x509.Name([x509.NameAttribute(ATTRIBUTES[key], value) for key, value in parts])


def new_key(path):
    key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
    with open(path, "wb") as file:
        file.write(key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                     serialization.NoEncryption()))
    return key


def load_key(path):
    with open(path, "rb") as file:
        return serialization.load_pem_private_key(file.read(), password=None)


def load_certificate(path):
    with open(path, "rb") as file:
        return x509.load_pem_x509_certificate(file.read())


def save(certificate, path):
    with open(path, "wb") as file:
        file.write(certificate.public_bytes(serialization.Encoding.PEM))


def builder(subject, issuer, key, start, end, serial=None):
    return (x509.CertificateBuilder().subject_name(subject).issuer_name(issuer).public_key(key.public_key())
            .serial_number(serial or x509.random_serial_number()).not_valid_before(start).not_valid_after(end))


def main(arguments):
    now = datetime.datetime.utcnow()
    if arguments[0] == "root":
        subject, key_path, certificate_path = arguments[1:]
        key = new_key(key_path)
        # Valid long before its leaves, so that a time stamp from the time of a
        # certificate that has expired since chains to it at that time.
        certificate = (builder(name(subject), name(subject), key, now - datetime.timedelta(days=1000),
                               now + datetime.timedelta(days=3650))
                       .add_extension(x509.BasicConstraints(ca=True, path_length=None), critical=True)
                       .add_extension(x509.KeyUsage(False, False, False, False, False, True, True, False, False),
                                      critical=True)
                       .sign(key, hashes.SHA256()))
    else:
        subject, purpose, start, end, root_key, root_certificate, key_path, certificate_path = arguments[1:9]
        options = dict(option.split("=", 1) for option in arguments[9:])
        serial = int(options["serial"], 16) if "serial" in options else None
        root = load_certificate(root_certificate)
        key = load_key(key_path) if os.path.exists(key_path) else new_key(key_path)
        # A time-stamping certificate's purpose is critical (RFC 3161).
        certificate = (builder(name(subject), root.subject, key, now + datetime.timedelta(days=float(start)),
                               now + datetime.timedelta(days=float(end)), serial)
                       .add_extension(x509.BasicConstraints(ca=False, path_length=None), critical=True)
                       .add_extension(x509.KeyUsage(True, False, False, False, False, False, False, False, False),
                                      critical=True)
                       .add_extension(x509.ExtendedKeyUsage([PURPOSES[purpose]]), critical=purpose == "timeStamping"))
        if "online" in options:
            url = options["online"]
            certificate = (certificate
                           .add_extension(x509.CRLDistributionPoints([x509.DistributionPoint(
                               [x509.UniformResourceIdentifier(url + "/crl")], None, None, None)]), critical=False)
                           .add_extension(x509.AuthorityInformationAccess([
                               x509.AccessDescription(AuthorityInformationAccessOID.OCSP,
                                                      x509.UniformResourceIdentifier(url + "/ocsp")),
                               x509.AccessDescription(AuthorityInformationAccessOID.CA_ISSUERS,
                                                      x509.UniformResourceIdentifier(url + "/ca"))]), critical=False))
        certificate = certificate.sign(load_key(root_key), hashes.SHA256())
    save(certificate, certificate_path)


if __name__ == "__main__":
    main(sys.argv[1:])
