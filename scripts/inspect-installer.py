"""Reads a VELK-360 installer file and prints what is in it; see
scripts/inspect-installer.sh, which runs it. Everything printed is read from
the file: its size and SHA-256, the two embedded images (checked as the
installer checks them, from the record that the build puts at the start of
the installer's ".velkpay" section), and the Authenticode signatures of the
installer and of the driver setup program, as osslsigncode reads them.

The file may be anything a downloader holds in hand, so it is read as a
stream in bounded memory: nothing is read that its headers say lies outside
the file, no size read from the file decides an allocation, and every
outside tool has a time limit."""

import argparse
import hashlib
import os
import re
import shutil
import signal
import stat
import struct
import subprocess
import sys
import tempfile
import zlib

SECTION = b".velkpay"
RECORD = struct.Struct("<8sIIIIIIIII")
MAGIC = b"VELK360P"
CHUNK = 1 << 20
# An Authenticode signature is a few kilobytes; one larger than this is read
# as damaged rather than loaded.
SIGNATURE_LIMIT = 1 << 20
TOOL_SECONDS = 60


class NotAnInstaller(Exception):
    pass


class InspectionFailed(Exception):
    """A fault of the inspection itself (an outside tool that fails or does not
    answer), not of the file."""


class Source:
    """A regular file read at offsets, each read bounded by the file's size."""

    def __init__(self, file):
        self.file = file
        self.size = os.fstat(file.fileno()).st_size

    def fits(self, offset, length):
        return 0 <= offset and 0 <= length and offset + length <= self.size

    def read(self, offset, length):
        if not self.fits(offset, length):
            raise NotAnInstaller("its headers name data beyond the end of the file")
        self.file.seek(offset)
        data = self.file.read(length)
        if len(data) != length:
            raise NotAnInstaller("the file changed while it was read")
        return data

    def chunks(self, offset, length):
        """The bytes from `offset` on, at most `length` of them, in pieces."""
        end = min(self.size, offset + length)
        while offset < end:
            piece = self.read(offset, min(CHUNK, end - offset))
            offset += len(piece)
            yield piece


def open_regular(path):
    """The file at `path`, only if it is a regular file: a device, a pipe or a
    folder is refused without reading from it (and without waiting on it)."""
    descriptor = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
    try:
        if not stat.S_ISREG(os.fstat(descriptor).st_mode):
            raise NotAnInstaller("not a regular file")
        os.set_blocking(descriptor, True)
        return os.fdopen(descriptor, "rb")
    except BaseException:
        os.close(descriptor)
        raise


def pe_layout(source):
    """The offsets of a Windows program file's headers, checked to lie within
    the file: (PE header, optional header magic, data directories, section
    table, number of sections). None for a file that is no Windows program."""
    if source.size < 0x40 or source.read(0, 2) != b"MZ":
        return None
    pe = struct.unpack("<I", source.read(0x3C, 4))[0]
    if not source.fits(pe, 24) or source.read(pe, 4) != b"PE\0\0":
        return None
    sections, optional_size = struct.unpack("<H12xH", source.read(pe + 6, 16))
    if optional_size < 2 or not source.fits(pe + 24, optional_size):
        raise NotAnInstaller("its optional header lies beyond the end of the file")
    magic = struct.unpack("<H", source.read(pe + 24, 2))[0]
    directories = pe + 24 + (112 if magic == 0x20B else 96)
    table = pe + 24 + optional_size
    if not source.fits(table, 40 * sections):
        raise NotAnInstaller("its section table lies beyond the end of the file")
    return pe, magic, directories, table, sections, optional_size


def payload_section(source):
    """(offset, size) of the payload section in the file."""
    layout = pe_layout(source)
    if layout is None:
        raise NotAnInstaller("not a Windows program file")
    _, _, _, table, sections, _ = layout
    for i in range(sections):
        entry = source.read(table + 40 * i, 40)
        if entry[:8].rstrip(b"\0") != SECTION:
            continue
        virtual_size, _, raw_size, raw_offset = struct.unpack_from("<IIII", entry, 8)
        size = min(virtual_size, raw_size)
        if not source.fits(raw_offset, size):
            raise NotAnInstaller("its payload section lies beyond the end of the file")
        return raw_offset, size
    raise NotAnInstaller("no VELK-360 payload section in it")


class Sink:
    """Where the bytes of an image go as they are read: their count, SHA-256
    and CRC-32, and a file when asked for."""

    def __init__(self, path=None):
        self.length = 0
        self.sha256 = hashlib.sha256()
        self.crc = 0
        self.file = open(path, "wb") if path else None

    def write(self, data):
        self.length += len(data)
        self.sha256.update(data)
        self.crc = zlib.crc32(data, self.crc)
        if self.file:
            self.file.write(data)

    def close(self):
        if self.file:
            self.file.close()


def check_application(source, start, image_size, size, inflated, member):
    """Inflates the application as the installer does: a gzip member read from
    `image_size` bytes must give exactly `size` bytes and then end cleanly
    (zlib checks its CRC-32 and length). Streams the member into `member` and
    what it inflates to into `inflated`; gives the problem, or None."""
    inflater = zlib.decompressobj(16 + zlib.MAX_WBITS)
    for piece in source.chunks(start, image_size):
        member.write(piece)
        # A full piece of output may leave more of it pending, even when all
        # input is taken: go on until a piece comes back short.
        while not inflater.eof:
            try:
                out = inflater.decompress(piece, CHUNK)
            except zlib.error as error:
                causes = {"incorrect data check": "its CRC-32 does not match the inflated data",
                          "incorrect length check": "the length in its gzip trailer does not match the "
                                                    "inflated data"}
                cause = str(error).split(": ", 1)[-1]
                return causes.get(cause, "its gzip member is corrupt (%s)" % cause)
            inflated.write(out)
            if inflated.length > size:
                return "it inflates to more than the %d bytes that the installer expects" % size
            piece = inflater.unconsumed_tail
            if not piece and len(out) < CHUNK:
                break
    if not inflater.eof:
        return "it ends after %d of the %d bytes that the installer expects" % (inflated.length, size)
    if inflated.length != size:
        return "it inflates to %d bytes, the installer expects %d" % (inflated.length, size)
    return None


def check_driver(source, start, extent, size, crc, image):
    """The driver setup as the installer checks it: its length and CRC-32."""
    for piece in source.chunks(start, extent):
        image.write(piece)
    if image.length != size:
        return "it is %d bytes long, the installer expects %d" % (image.length, size)
    if image.crc != crc:
        return "its CRC-32 is 0x%08x, the installer expects 0x%08x" % (image.crc, crc)
    return None


def signature_data(source):
    """The PKCS#7 SignedData of the file's Authenticode signature, from the
    PE certificate table: None when the file has none (or is no Windows
    program), else the bytes, or a text that says how the entry is damaged."""
    try:
        layout = pe_layout(source)
    except NotAnInstaller:
        return None
    if layout is None:
        return None
    pe, _, directories, _, _, optional_size = layout
    if directories + 8 * 5 > pe + 24 + optional_size:
        return None
    offset, size = struct.unpack("<II", source.read(directories + 8 * 4, 8))
    if offset == 0 and size == 0:
        return None
    if size < 8 or not source.fits(offset, size):
        return "its signature entry does not fit the file"
    length, _, kind = struct.unpack("<IHH", source.read(offset, 8))
    if kind != 2 or length < 8 or length > size:  # WIN_CERT_TYPE_PKCS_SIGNED_DATA
        return "its signature entry is not a PKCS#7 signature"
    if length > SIGNATURE_LIMIT:
        return "its signature entry is larger than a signature (%d bytes)" % length
    return source.read(offset + 8, length - 8)


def run_tool(command, **options):
    try:
        return subprocess.run(command, capture_output=True, text=True, errors="replace", timeout=TOOL_SECONDS,
                              **options)
    except subprocess.TimeoutExpired:
        raise InspectionFailed("%s did not answer within %d s" % (command[0], TOOL_SECONDS))
    except OSError as error:
        raise InspectionFailed("%s cannot be run: %s" % (command[0], error.strerror))


def openssl_text(arguments, der, form="DER"):
    with tempfile.NamedTemporaryFile(suffix=".p7") as file:
        file.write(der)
        file.flush()
        return run_tool(["openssl"] + arguments + ["-inform", form, "-in", file.name]).stdout


def certificates(text):
    """(subject, issuer, serial) of each certificate in `openssl pkcs7 -print`."""
    found = []
    for certificate in text.split("cert_info:")[1:]:
        serial = re.search(r"serialNumber: (.*)\n", certificate)
        issuer = re.search(r"\sissuer: (.*)\n", certificate)
        subject = re.search(r"\ssubject: (.*)\n", certificate)
        if serial and issuer and subject:
            found.append((subject.group(1), issuer.group(1), serial.group(1)))
    return found


def signer_of(der):
    """The certificate that made the signature, the one whose issuer and serial
    number the signer info names: (its description, (subject, issuer, serial)),
    the second None when the signature does not hold it."""
    text = openssl_text(["pkcs7", "-print"], der)
    signer = re.search(r"issuer_and_serial:\s*\n\s*issuer: (.*)\n\s*serial: (.*)\n", text)
    if not signer:
        return "an unreadable signature", None
    for subject, issuer, serial in certificates(text):
        if (issuer, serial) == signer.groups():
            return "%s (issued by %s)" % (subject, issuer), (subject, issuer, serial)
    return "a certificate that the signature does not hold (issued by %s)" % signer.group(1), None


def certificate_in(path):
    """(subject, issuer, serial) of the first certificate in a PEM file."""
    bundle = run_tool(["openssl", "crl2pkcs7", "-nocrl", "-certfile", path])
    found = certificates(openssl_text(["pkcs7", "-print"], bundle.stdout.encode(), "PEM"))
    if bundle.returncode != 0 or not found:
        raise InspectionFailed("no certificate in %s" % path)
    return found[0]


def time_stamped(der):
    """Whether the signature carries a countersignature of a time-stamp server
    (RFC 3161, as Microsoft stores it, or the older PKCS#9 one)."""
    text = openssl_text(["asn1parse"], der)
    return "1.3.6.1.4.1.311.3.3.1" in text or ":countersignature" in text


def signature(path, source, ca_file):
    """Who signed the file and whether the signature verifies:
    (text, good, the signer's (subject, issuer, serial) or None)."""
    der = signature_data(source)
    if der is None:
        return "not signed", True, None
    if isinstance(der, str):
        return "a damaged signature, NOT verified: " + der, False, None
    description, identity = signer_of(der)
    text = "%s, %s" % (description, "time stamp present" if time_stamped(der) else "no time stamp")
    command = ["osslsigncode", "verify"] + (["-CAfile", ca_file] if ca_file else []) + ["-in", path]
    result = run_tool(command)
    if result.returncode == 0:
        return text + ", verified", True, identity
    return text + ", NOT verified: " + failure_cause(result.stdout + result.stderr), False, identity


def failure_cause(output):
    """The reason osslsigncode gives for a signature that does not verify."""
    current = re.search(r"Current message digest\s*: (\S+)", output)
    calculated = re.search(r"Calculated message digest\s*: (\S+)", output)
    if current and calculated and current.group(1) != calculated.group(1):
        return "the file was changed after it was signed (its digest does not match the signature)"
    for pattern in (r"Verify error: (.*)", r"^\s*Error: (?:[^:\n]*: )?(.*)", r"^(.*MISMATCH.*)$"):
        found = re.search(pattern, output, re.M)
        if found:
            return found.group(1).strip()
    return "osslsigncode: " + " ".join(line.strip() for line in output.strip().splitlines()[-2:])


def inspect(arguments, installer, work):
    print("installer:     %s, %d bytes, SHA-256 %s" % (arguments.installer, installer.size, file_sha256(installer)))
    offset, size = payload_section(installer)
    if size < RECORD.size:
        raise NotAnInstaller("its payload section holds no record of the images")
    record = RECORD.unpack(installer.read(offset, RECORD.size))
    if record[0] != MAGIC or record[1] != 1:
        raise NotAnInstaller("its payload section holds no record of the images")
    _, _, app_offset, app_extent, app_image_size, app_size, driver_offset, driver_extent, driver_size, crc = record
    good = True

    extract = arguments.extract
    inflated = Sink(os.path.join(work, "VELK-360.exe"))
    member = Sink(os.path.join(work, "VELK-360.exe.gz"))
    if app_offset + app_extent > size or app_extent != app_image_size:
        problem = "the gzip member is cut short in the file"
    else:
        problem = check_application(installer, offset + app_offset, app_image_size, app_size, inflated, member)
    inflated.close()
    member.close()
    if problem:
        good = False
        print("application:   DAMAGED: %s (gzip member of %d bytes, SHA-256 %s)"
              % (problem, member.length, member.sha256.hexdigest()))
    else:
        print("application:   %d bytes, SHA-256 %s, intact (gzip member of %d bytes)"
              % (inflated.length, inflated.sha256.hexdigest(), member.length))

    driver_file = os.path.join(work, "CDM212364_Setup.exe")
    driver = Sink(driver_file)
    extent = max(0, min(driver_extent, size - driver_offset))
    driver_problem = check_driver(installer, offset + driver_offset, extent, driver_size, crc, driver)
    driver.close()
    good = good and not driver_problem
    print("driver setup:  %d bytes, SHA-256 %s, %s"
          % (driver.length, driver.sha256.hexdigest(), "DAMAGED: " + driver_problem if driver_problem else "intact"))

    with open(driver_file, "rb") as file:
        text, verified, _ = signature(driver_file, Source(file), arguments.ca_file)
    good = good and verified
    print("driver signer: " + text)
    text, verified, identity = signature(arguments.installer, installer, arguments.ca_file)
    good = good and verified
    print("signer:        " + text)
    if arguments.expect_signer:
        expected = certificate_in(arguments.expect_signer)
        matches = identity == expected
        good = good and matches
        print("expected signer: %s (issued by %s, serial %s), %s"
              % (expected[0], expected[1], expected[2], "matches" if matches else "does NOT match"))

    if extract:
        os.makedirs(extract, exist_ok=True)
        for name, keep in (("VELK-360.exe", not problem), ("VELK-360.exe.gz", True), ("CDM212364_Setup.exe", True)):
            path = os.path.join(extract, name)
            if keep:
                shutil.move(os.path.join(work, name), path)
            elif os.path.exists(path):
                os.remove(path)
    return 0 if good else 1


def file_sha256(source):
    digest = hashlib.sha256()
    for piece in source.chunks(0, source.size):
        digest.update(piece)
    return digest.hexdigest()


def main():
    parser = argparse.ArgumentParser(prog="inspect-installer.sh", description=__doc__)
    parser.add_argument("--ca-file", help="trust the root certificates in this file instead of the system's")
    parser.add_argument("--extract", metavar="DIR",
                        help="also write the inflated application (VELK-360.exe), its gzip member as "
                             "stored (VELK-360.exe.gz) and the driver setup program into DIR")
    parser.add_argument("--expect-signer", metavar="CERTIFICATE.pem",
                        help="also say whether the certificate in this file made the installer's signature "
                             "(whoever trusts it)")
    parser.add_argument("installer")
    arguments = parser.parse_args()

    try:
        file = open_regular(arguments.installer)
    except NotAnInstaller as error:
        print("NOT a VELK-360 installer: %s is %s" % (arguments.installer, error))
        return 1
    except OSError as error:
        print("installer:     %s cannot be read: %s" % (arguments.installer, error.strerror))
        return 1
    with file, tempfile.TemporaryDirectory() as work:
        try:
            return inspect(arguments, Source(file), work)
        except NotAnInstaller as error:
            print("NOT a VELK-360 installer: %s" % error)
            return 1


if __name__ == "__main__":
    # Output cut short by its reader (| head) ends the inspection quietly.
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    try:
        sys.exit(main())
    except InspectionFailed as error:
        print("The inspection itself failed: %s" % error)
        sys.exit(2)
    except Exception as error:  # a fault of the inspection itself, not of the file
        print("The inspection itself failed: %s: %s" % (type(error).__name__, error))
        sys.exit(2)
