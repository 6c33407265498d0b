"""Reads a VELK-360 installer file and prints what is in it; see
scripts/inspect-installer.sh, which runs it. Everything printed is read from
the file: its size and SHA-256, the two embedded images (checked as the
installer checks them, from the record that the build puts at the start of
the installer's payload section, as facts.toml lays it out), and every
Authenticode signature of the installer and of the driver setup program,
nested ones included, each judged alone and offline. Every line is escaped,
so that no text in the file writes a line or passes for another; --json
writes the same verdicts as data.

The file may be anything a downloader holds in hand, so it is read as a
stream in bounded memory: its headers are read before anything else, nothing
is read that they say lies outside the file, no size read from the file
decides an allocation (a copy in memory, of the driver setup or of the file
for each nested signature, is at most as large as the file), nothing is
written to disk unless --extract or --json asks for it, and every outside
tool has a time limit. The path is looked up once: every hash and every verdict is of
the bytes of the one open file."""

import argparse
import base64
import binascii
import bisect
import functools
import hashlib
import json
import os
import re
import signal
import stat
import struct
import subprocess
import sys
import zlib

from cryptography import x509
from cryptography.exceptions import InvalidSignature
from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.asymmetric import ec, padding, rsa

# facts.py beside this script, also where another script runs this one (the
# escaping rule's test); no compiled copy of it is left in the tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import facts  # noqa: E402

# The payload section, its record and the names of the images, as facts.toml
# has them for the build too.
try:
    FACTS = facts.read()
except facts.Refused as refused:
    print("The inspection itself failed: %s" % refused)
    sys.exit(2)
SECTION = FACTS.payload_record.section.encode()
MAGIC = FACTS.payload_record.magic.encode()
RECORD = struct.Struct("<%dsI%dI" % (len(MAGIC), len(FACTS.payload_record.fields)))
APPLICATION = FACTS.files.program_file
APPLICATION_IMAGE = FACTS.files.application_image_file
DRIVER_SETUP = FACTS.files.driver_setup_file
CHUNK = 1 << 20
# The most sections that the Windows loader takes.
SECTION_LIMIT = 96
# An Authenticode signature is a few kilobytes; one larger than this is read
# as damaged rather than loaded.
SIGNATURE_LIMIT = 1 << 20
# A file is signed once for each digest that the systems it runs on check, a
# few times at most; each signature is handed to osslsigncode on a copy of
# the file, so a file with more than this many is not verified.
SIGNATURES_LIMIT = 8
TOOL_SECONDS = 60
# The oldest osslsigncode that judges a signature as the inspection asks it to.
TOOL_VERSION = (2, 9)


class NotAnInstaller(Exception):
    pass


class InspectionFailed(Exception):
    """A fault of the inspection itself (an outside tool that fails or does not
    answer, an option that names no usable file), not of the file."""


class Source:
    """`size` bytes of a regular file from `base` on, read at offsets relative
    to `base`, each read bounded by `size`."""

    def __init__(self, file, base=0, size=None):
        self.file = file
        self.base = base
        self.size = os.fstat(file.fileno()).st_size if size is None else size

    def fits(self, offset, length):
        return 0 <= offset and 0 <= length and offset + length <= self.size

    def read(self, offset, length):
        if not self.fits(offset, length):
            raise NotAnInstaller("its headers name data beyond the end of the file")
        data = os.pread(self.file.fileno(), length, self.base + offset)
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
    """The file at `path`, only if it is a regular file. The path is looked
    at before it is opened: a device, a pipe or a folder is refused without
    opening it (opening some devices does something, and opening a pipe
    lets a writer that waits on it go on); what was opened is looked at
    again, in case something else took the file's place meanwhile."""
    if not stat.S_ISREG(os.stat(path).st_mode):
        raise NotAnInstaller("is not a regular file")
    descriptor = os.open(path, os.O_RDONLY | os.O_NONBLOCK | os.O_NOCTTY)
    try:
        if not stat.S_ISREG(os.fstat(descriptor).st_mode):
            raise NotAnInstaller("is not a regular file")
        os.set_blocking(descriptor, True)
        return os.fdopen(descriptor, "rb")
    except BaseException:
        os.close(descriptor)
        raise


class PeLayout:
    """The offsets of a Windows program file's headers, checked to lie within
    the file."""

    def __init__(self, source, pe):
        self.machine, self.sections = struct.unpack("<HH", source.read(pe + 4, 4))
        optional_size = struct.unpack("<H", source.read(pe + 20, 2))[0]
        self.optional = pe + 24
        if optional_size < 72 or not source.fits(self.optional, optional_size):
            raise NotAnInstaller("its optional header lies beyond the end of the file")
        self.optional_end = self.optional + optional_size
        self.magic = struct.unpack("<H", source.read(self.optional, 2))[0]
        self.headers_size = struct.unpack("<I", source.read(self.optional + 60, 4))[0]
        self.subsystem = struct.unpack("<H", source.read(self.optional + 68, 2))[0]
        self.checksum = self.optional + 64
        self.directories = self.optional + (112 if self.magic == 0x20B else 96)
        self.table = self.optional_end

    def directory(self, source, index):
        """The (offset or address, size) of a data directory entry; None when
        the optional header has no such entry."""
        at = self.directories + 8 * index
        if at + 8 > self.optional_end:
            return None
        return struct.unpack("<II", source.read(at, 8))


def pe_layout(source):
    """The layout of a Windows program file; None for a file that is none."""
    if source.size < 0x40 or source.read(0, 2) != b"MZ":
        return None
    pe = struct.unpack("<I", source.read(0x3C, 4))[0]
    if not source.fits(pe, 24) or source.read(pe, 4) != b"PE\0\0":
        return None
    return PeLayout(source, pe)


def payload_section(source):
    """(offset, size) of the payload section in the file: a 64-bit Windows GUI
    program whose headers Windows loads, with exactly one payload section."""
    layout = pe_layout(source)
    if layout is None:
        raise NotAnInstaller("not a Windows program file")
    if layout.machine != 0x8664 or layout.magic != 0x20B:
        raise NotAnInstaller("not a 64-bit Windows program (machine 0x%04x, optional header 0x%03x)"
                             % (layout.machine, layout.magic))
    if layout.subsystem != 2:
        raise NotAnInstaller("not a Windows GUI program (subsystem %d)" % layout.subsystem)
    if layout.sections > SECTION_LIMIT:
        raise NotAnInstaller("it has %d sections, more than the %d that Windows loads"
                             % (layout.sections, SECTION_LIMIT))
    table_end = layout.table + 40 * layout.sections
    if table_end > layout.headers_size:
        raise NotAnInstaller("its section table runs past its headers (to %d of %d bytes)"
                             % (table_end, layout.headers_size))
    if not source.fits(layout.table, 40 * layout.sections):
        raise NotAnInstaller("its section table lies beyond the end of the file")
    table = source.read(layout.table, 40 * layout.sections)
    found = [table[at:at + 40] for at in range(0, len(table), 40) if table[at:at + 8].rstrip(b"\0") == SECTION]
    if not found:
        raise NotAnInstaller("no VELK-360 payload section in it")
    if len(found) > 1:
        raise NotAnInstaller("it has %d sections called %s" % (len(found), SECTION.decode()))
    virtual_size, _, raw_size, raw_offset = struct.unpack_from("<IIII", found[0], 8)
    size = min(virtual_size, raw_size)
    if not source.fits(raw_offset, size):
        raise NotAnInstaller("its payload section lies beyond the end of the file")
    return raw_offset, size


class Sink:
    """Where the bytes of an image go as they are read: their count, SHA-256
    and CRC-32, and the files given, if any."""

    def __init__(self, *files):
        self.length = 0
        self.sha256 = hashlib.sha256()
        self.crc = 0
        self.files = [file for file in files if file]

    def write(self, data):
        self.length += len(data)
        self.sha256.update(data)
        self.crc = zlib.crc32(data, self.crc)
        for file in self.files:
            file.write(data)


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


def oid(text):
    """The DER content of an object identifier."""
    numbers = [int(number) for number in text.split(".")]
    encoded = bytearray([40 * numbers[0] + numbers[1]])
    for number in numbers[2:]:
        group = [number & 0x7F]
        while number > 0x7F:
            number >>= 7
            group.append(0x80 | (number & 0x7F))
        encoded += bytes(reversed(group))
    return bytes(encoded)


def oid_text(content):
    """An object identifier's DER content in its dotted form."""
    numbers, number = [], 0
    for byte in content:
        number = (number << 7) | (byte & 0x7F)
        if not byte & 0x80:
            numbers.append(number)
            number = 0
    if not numbers:
        return "(empty)"
    first = min(numbers[0] // 40, 2)
    return ".".join(str(number) for number in [first, numbers[0] - 40 * first] + numbers[1:])


DIGESTS = {oid("1.3.14.3.2.26"): hashes.SHA1, oid("2.16.840.1.101.3.4.2.1"): hashes.SHA256,
           oid("2.16.840.1.101.3.4.2.2"): hashes.SHA384, oid("2.16.840.1.101.3.4.2.3"): hashes.SHA512}
MESSAGE_DIGEST = oid("1.2.840.113549.1.9.4")
# Time stamps: RFC 3161, as Microsoft stores it, and the older PKCS#9 countersignature.
TIME_STAMPS = (oid("1.3.6.1.4.1.311.3.3.1"), oid("1.2.840.113549.1.9.6"))
NESTED_SIGNATURES = oid("1.3.6.1.4.1.311.2.4.1")
NAME_PARTS = {oid("2.5.4.3"): "CN", oid("2.5.4.6"): "C", oid("2.5.4.7"): "L", oid("2.5.4.8"): "ST",
              oid("2.5.4.10"): "O", oid("2.5.4.11"): "OU", oid("1.2.840.113549.1.9.1"): "emailAddress"}


class Der:
    """One DER element of `data`: its tag, where it starts and ends, and where
    its content starts. A malformed element raises ValueError."""

    def __init__(self, data, at, end):
        if at + 2 > end:
            raise ValueError("cut short")
        self.data, self.start, self.tag = data, at, data[at]
        length, at = data[at + 1], at + 2
        if length & 0x80:
            count = length & 0x7F
            if not 1 <= count <= 4 or at + count > end:
                raise ValueError("bad length")
            length, at = int.from_bytes(data[at:at + count], "big"), at + count
        if at + length > end:
            raise ValueError("runs past its container")
        self.content, self.end = at, at + length

    @property
    def value(self):
        return self.data[self.content:self.end]

    @property
    def encoded(self):
        return self.data[self.start:self.end]

    def children(self):
        items, at = [], self.content
        while at < self.end:
            items.append(Der(self.data, at, self.end))
            at = items[-1].end
        return items


def name_attributes(name):
    """A distinguished name's attributes, RDN by RDN: [[(type, value), ...],
    ...], each type the DER content of its object identifier, each value the
    text it holds, whatever string type holds it."""
    attributes = []
    for rdn in name.children():
        attributes.append([])
        for attribute in rdn.children():
            kind, value = attribute.children()[:2]
            text = value.value.decode("utf-16-be" if value.tag == 0x1E else "utf-8", "replace")
            attributes[-1].append((kind.value, text))
    return attributes


def name_text(name):
    """A distinguished name as openssl writes it on one line: CN=..., O=..."""
    return ", ".join("%s=%s" % (NAME_PARTS.get(kind, "OID " + kind.hex()), text)
                     for rdn in name_attributes(name) for kind, text in rdn)


class Certificate:
    """An X.509 certificate: its names, serial number and SHA-256 fingerprint."""

    def __init__(self, element):
        self.der = element.encoded
        fields = element.children()[0].children()
        if fields[0].tag == 0xA0:  # [0] version
            fields = fields[1:]
        self.serial, self.issuer_der = fields[0].value, fields[2].encoded
        self.issuer, self.subject = name_text(fields[2]), name_text(fields[4])
        self.issuer_attributes, self.subject_attributes = name_attributes(fields[2]), name_attributes(fields[4])
        self.fingerprint = hashlib.sha256(self.der).digest()

    def serial_text(self):
        return "0x%X" % int.from_bytes(self.serial, "big", signed=True)


class Signature:
    """The parts of an Authenticode SignedData (a DER element) that say who
    signed what: the digest of the file that was signed, the signer info and
    its certificate, the signatures nested in it, and `extra`, what it
    carries that is neither signed nor a time stamp or a nested signature."""

    def __init__(self, content_info):
        self.der = content_info.encoded
        signed_data = content_info.children()[1].children()[0].children()
        indirect = signed_data[2].children()[1].children()[0]
        # The signature covers the content of SpcIndirectDataContent, without
        # its own tag and length.
        self.indirect = indirect.value
        digest_info = indirect.children()[1].children()
        self.file_digest_kind = DIGESTS.get(digest_info[0].children()[0].value)
        self.file_digest = digest_info[1].value
        certificates = [item for item in signed_data[3:] if item.tag == 0xA0]
        self.certificates = [Certificate(item) for item in certificates[0].children()] if certificates else []
        infos = signed_data[-1].children()
        info = infos[0].children()
        issuer, serial = info[1].children()
        self.signer_issuer, self.signer_issuer_der, self.signer_serial = name_text(issuer), issuer.encoded, serial.value
        self.digest_kind = DIGESTS.get(info[2].children()[0].value)
        rest = info[3:]
        self.attributes = rest.pop(0) if rest and rest[0].tag == 0xA0 else None
        self.encrypted_digest = rest[1].value
        unsigned = rest[2].children() if len(rest) > 2 and rest[2].tag == 0xA1 else []
        kinds = [attribute.children()[0].value for attribute in unsigned]
        stamps = sum(len(attribute.children()[1].children()) for attribute, kind in zip(unsigned, kinds)
                     if kind in TIME_STAMPS)
        self.time_stamped = stamps > 0
        self.nested = [value for attribute, kind in zip(unsigned, kinds) if kind == NESTED_SIGNATURES
                       for value in attribute.children()[1].children()]
        unknown = [oid_text(kind) for kind in kinds if kind not in TIME_STAMPS + (NESTED_SIGNATURES,)]
        self.extra = None
        if len(infos) != 1:
            self.extra = "%d signers in one signature, where Authenticode has one" % len(infos)
        elif unknown:
            self.extra = "an unsigned attribute %s in it, which nobody signed" % unknown[0]
        elif stamps > 1:
            # osslsigncode before 2.15 may take the time of one and the verdict
            # of another.
            self.extra = "%d time stamps in it, where Authenticode has one" % stamps
        self.signer = next((certificate for certificate in self.certificates
                            if (certificate.issuer_der, certificate.serial) ==
                            (self.signer_issuer_der, self.signer_serial)), None)

    def made_with(self, certificate):
        """Whether the key of `certificate` made this signature over the
        SpcIndirectDataContent that it carries."""
        if not self.attributes or not self.digest_kind:
            return False
        digest = hashes.Hash(self.digest_kind())
        digest.update(self.indirect)
        digest = digest.finalize()
        try:
            signed = [attribute.children()[:2] for attribute in self.attributes.children()]
            if not any(kind.value == MESSAGE_DIGEST and values.children()[0].value == digest for kind, values in signed):
                return False
        except (ValueError, IndexError):
            return False
        # The signature is over the attributes encoded as a SET, not under the
        # [0] tag they carry here.
        attributes = b"\x31" + self.attributes.encoded[1:]
        try:
            key = x509.load_der_x509_certificate(certificate.der).public_key()
            if isinstance(key, rsa.RSAPublicKey):
                key.verify(self.encrypted_digest, attributes, padding.PKCS1v15(), self.digest_kind())
            elif isinstance(key, ec.EllipticCurvePublicKey):
                key.verify(self.encrypted_digest, attributes, ec.ECDSA(self.digest_kind()))
            else:
                return False
        except (InvalidSignature, ValueError):
            return False
        return True

    def description(self):
        if self.signer is None:
            text = "a certificate that the signature does not hold (issued by %s)" % self.signer_issuer
        else:
            text = "%s (issued by %s), certificate SHA-256 %s" % (
                self.signer.subject, self.signer.issuer, self.signer.fingerprint.hex())
        return text + (", time stamp present" if self.time_stamped else ", no time stamp") + \
            ", revocation not checked"


def read_signature(element):
    """The Signature in a DER element; None when it cannot be read as one."""
    try:
        return Signature(element)
    except (ValueError, IndexError, UnicodeDecodeError):
        return None


def aligned(offset):
    return (offset + 7) & ~7


class CertificateTable:
    """A file's certificate table, which a signed file ends with: one entry
    (WIN_CERTIFICATE: its length, revision 2.0 and type PKCS#7, then the
    signature's DER) and the zero bytes that align the next offset to 8
    bytes, fewer than 8 and counted in the entry's length or after it. The
    signature is all that anybody signed in it: `extra` says what else the
    table holds, or how it fails to end the file. `damaged` says why no
    signature can be read from it; else `signatures` lists the entry's
    signature and those nested in it, depth first (None for one that cannot
    be read)."""

    def __init__(self, source, layout, offset, size):
        self.layout, self.offset, self.size = layout, offset, size
        self.extra = None
        self.signatures = []
        self.damaged = self.read(source)

    def read(self, source):
        if self.size < 8 or not source.fits(self.offset, self.size):
            return "its signature entry does not fit the file"
        length, revision, kind = struct.unpack("<IHH", source.read(self.offset, 8))
        if (revision, kind) != (0x0200, 2):  # WIN_CERT_REVISION_2_0, WIN_CERT_TYPE_PKCS_SIGNED_DATA
            return "its signature entry is not a PKCS#7 signature (revision 0x%04x, type %d)" % (revision, kind)
        if not 8 <= length <= self.size:
            return "its signature entry's length (%d bytes) does not fit its certificate table (%d bytes)" % (
                length, self.size)
        if length > SIGNATURE_LIMIT:
            return "its signature entry is larger than a signature (%d bytes)" % length
        blob = source.read(self.offset + 8, length - 8)
        try:
            outer = Der(blob, 0, len(blob))
        except ValueError:
            return "its signature entry holds no whole DER element"
        self.extra = self.what_else(source, length, 8 + outer.end)
        self.signatures = self.nested_in(outer)
        return None

    def what_else(self, source, length, signature_end):
        end = self.offset + self.size
        if self.offset % 8:
            return "its certificate table does not start at a multiple of 8 bytes"
        if source.size > end:
            return "%d bytes after its certificate table" % (source.size - end)
        if length > aligned(signature_end):
            return "%d bytes in its signature entry after the signature" % (length - signature_end)
        if self.size > aligned(signature_end):
            return "%d bytes in its certificate table after its signature entry" % (self.size - aligned(signature_end))
        if self.size < aligned(signature_end):
            return "its certificate table ends %d bytes short of a multiple of 8" % (aligned(signature_end) - self.size)
        if source.read(self.offset + signature_end, self.size - signature_end).strip(b"\0"):
            return "bytes that are not zero in the alignment after its signature"
        return None

    def nested_in(self, outer):
        found, pending = [], [outer]
        while pending:
            if len(found) == SIGNATURES_LIMIT:
                self.extra = self.extra or "more than %d signatures in it" % SIGNATURES_LIMIT
                return found[:1]
            signature = read_signature(pending.pop(0))
            found.append(signature)
            pending[:0] = signature.nested if signature else []
        return found


def certificate_table(source):
    """The file's CertificateTable; None when it has none (or is no Windows
    program)."""
    try:
        layout = pe_layout(source)
        entry = layout and layout.directory(source, 4)
    except NotAnInstaller:
        return None
    if not entry or entry == (0, 0):
        return None
    return CertificateTable(source, layout, *entry)


def file_digests(source, table):
    """One pass over the file: its SHA-256, and its Authenticode digest of
    every kind that its signatures name ({kind: digest}), which leaves out
    the checksum, the certificate table's entry and the table itself."""
    whole = hashlib.sha256()
    kinds = set()
    if table and not table.damaged:
        kinds = {signature.file_digest_kind for signature in table.signatures
                 if signature and signature.file_digest_kind}
    authenticode = {kind: hashes.Hash(kind()) for kind in kinds}
    skipped = []
    if authenticode:
        skipped = [(table.layout.checksum, 4), (table.layout.directories + 8 * 4, 8), (table.offset, table.size)]
    offset = 0
    for piece in source.chunks(0, source.size):
        whole.update(piece)
        kept, at = [], 0
        for start, length in skipped:
            if start + length <= offset or start >= offset + len(piece):
                continue
            kept.append(piece[at:max(at, start - offset)])
            at = max(at, start + length - offset)
        kept.append(piece[at:])
        for digest in authenticode.values():
            for part in kept:
                digest.update(part)
        offset += len(piece)
    return whole.hexdigest(), {kind: digest.finalize() for kind, digest in authenticode.items()}


def run_tool(command, stdout=subprocess.DEVNULL, **options):
    try:
        return subprocess.run(command, stdout=stdout, stderr=subprocess.PIPE, text=True,
                              errors="replace", timeout=TOOL_SECONDS, **options)
    except subprocess.TimeoutExpired:
        raise InspectionFailed("%s did not answer within %d s" % (command[0], TOOL_SECONDS))
    except OSError as error:
        raise InspectionFailed("%s cannot be run: %s" % (command[0], error.strerror))


def fault(table, signature, digests):
    """What fails a signature whoever trusts its certificate: what the file
    holds besides its signatures, or what the signature itself holds besides,
    a digest that is not of this file, a key that did not make it; None when
    nothing does."""
    if table.extra:
        return table.extra
    if signature is None:
        return "it cannot be read as an Authenticode signature"
    if signature.extra:
        return signature.extra
    if signature.signer is None:
        return "the certificate that made it is not in it"
    if signature.file_digest_kind is None:
        return "its digest of the file is of a kind that is not checked here"
    if signature.file_digest != digests[signature.file_digest_kind]:
        return "the file was changed after it was signed (its digest does not match the signature)"
    if not signature.made_with(signature.signer):
        return "it was not made with the key of the certificate that it names"
    return None


def alone(source, table, signature):
    """A copy in memory of the file whose certificate table holds `signature`
    alone, so that osslsigncode judges it and no other."""
    entry_size = aligned(8 + len(signature.der))
    entry = struct.pack("<IHH", entry_size, 0x0200, 2) + signature.der
    copy = os.fdopen(os.memfd_create("signature"), "w+b")
    for piece in source.chunks(0, table.offset):
        copy.write(piece)
    copy.write(entry.ljust(entry_size, b"\0"))
    copy.flush()
    os.pwrite(copy.fileno(), struct.pack("<I", entry_size), table.layout.directories + 8 * 4 + 4)
    return copy


@functools.cache
def check_tool():
    """Fails the inspection, naming the version, when the osslsigncode in PATH
    cannot judge a signature as tool_verdict asks it to: -index and
    -ignore-cdp came with 2.8, -ignore-crl and OpenSSL's errors on standard
    error with 2.9 (Debian 12's own is 2.5)."""
    first = run_tool(["osslsigncode", "--version"], stdout=subprocess.PIPE).stdout.split("\n", 1)[0]
    found = re.match(r"osslsigncode ((\d+)\.(\d+))\b", first)
    if not found or (int(found.group(2)), int(found.group(3))) < TOOL_VERSION:
        version = found.group(1) if found else "that answers '%s' for its version" % first[:80]
        raise InspectionFailed("osslsigncode %s cannot judge a signature: the inspection needs osslsigncode %d.%d "
                               "or later (for -index, -ignore-cdp and -ignore-crl); scripts/setup.sh installs it"
                               % ((version,) + TOOL_VERSION))
    return True


def verify_errors(text):
    """The causes that OpenSSL's error lines in osslsigncode's standard error
    give, each with the library that failed: [(library, cause), ...]."""
    return re.findall(r"^[0-9A-F]+:error:[0-9A-F]+:([^:\n]*):.*:Verify error: (.+)$", text, re.M)


def tool_verdict(descriptor, ca_file, time_stamped):
    """The cause for which osslsigncode does not verify the first signature
    of the file open at `descriptor`; None when it verifies it. The file is
    read through the descriptor, so osslsigncode reads the very bytes that
    were hashed. Only its standard error is read, where OpenSSL states the
    cause: what it prints on standard output holds texts from the file.
    It verifies offline, with what the file holds and the given roots, for
    the signature and its time stamp alike: a certificate's CRL distribution
    point is an address that the file chose, and fetching it would make the
    verdict depend on whoever answers there, or wait on a server that never
    does. -ignore-cdp keeps it from fetching; -ignore-crl also keeps a
    certificate that names a distribution point from failing for want of
    its CRL. Revocation is so not checked, and every signer line says so.
    A time stamp counts only when its own signature verifies against the
    same roots: osslsigncode before 2.15 verifies a signature whose time
    stamp fails at the present time instead, and exits 0. So a time-stamped
    signature that it verifies is verified again at the first second of
    1970 (-time 1), when no certificate was valid: only a time stamp that
    verifies, whose time then counts, lets that pass."""
    check_tool()
    roots = ["-CAfile", ca_file, "-TSA-CAfile", ca_file] if ca_file else []
    command = ["osslsigncode", "verify", "-index", "0", "-ignore-cdp", "-ignore-crl"] + roots + \
              ["-in", "/dev/fd/%d" % descriptor]
    result = run_tool(command, pass_fds=(descriptor,))
    errors = verify_errors(result.stderr)
    # osslsigncode verifies a time stamp with CMS, a signature with PKCS#7.
    stamp = next((cause for library, cause in errors if library == "CMS routines"), None)
    if result.returncode == 0 and time_stamped:
        if run_tool(command[:2] + ["-time", "1"] + command[2:], pass_fds=(descriptor,)).returncode == 0:
            return None
        return "its time stamp does not verify" + (": " + stamp if stamp else "")
    if result.returncode == 0:
        return None
    if time_stamped and stamp:
        return "its time stamp does not verify: " + stamp
    return next((cause for library, cause in errors if library != "CMS routines"),
                "osslsigncode does not verify it")


def signer_lines(prefix, source, descriptor, table, digests, ca_file):
    """The lines of a file's signatures, each judged alone: the first, then
    each nested one. Gives their verdicts: whether the file is signed, its
    first line, and for each signature its line, who made it and whether it
    verified."""
    first = (prefix + "signer:").ljust(14) + " "
    if table is None:
        return {"signed": False, "line": say(first + "not signed"), "signatures": []}
    if table.damaged:
        line = say(first + "a damaged signature, NOT verified: " + table.damaged)
        return {"signed": True, "line": line, "signatures": [signature_verdict(first, line, None, table.damaged)]}
    verdicts = []
    for index, signature in enumerate(table.signatures):
        cause = fault(table, signature, digests)
        if cause is None and index == 0:
            cause = tool_verdict(descriptor, ca_file, signature.time_stamped)
        elif cause is None:
            with alone(source, table, signature) as copy:
                cause = tool_verdict(copy.fileno(), ca_file, signature.time_stamped)
        label = first if index == 0 else "%snested signer %d: " % (prefix, index)
        line = say(label + (signature.description() if signature else "an unreadable signature") +
                   (", verified" if cause is None else ", NOT verified: " + cause))
        verdicts.append(signature_verdict(label, line, signature, cause))
    return {"signed": True, "line": verdicts[0]["line"], "signatures": verdicts}


def signature_verdict(label, line, signature, cause):
    """A signature's verdict as the report gives it; `signature` None for one
    that cannot be read."""
    signer = signature.signer if signature else None
    return {"label": label.rstrip(": "), "line": line, "subject": escaped(signer.subject) if signer else None,
            "issuer": escaped(signer.issuer) if signer else None,
            "names": {"subject": attributes_verdict(signer.subject_attributes),
                      "issuer": attributes_verdict(signer.issuer_attributes)} if signer else None,
            "fingerprint": signer.fingerprint.hex() if signer else None,
            "time_stamp": bool(signature and signature.time_stamped),
            "verified": cause is None, "cause": None if cause is None else escaped(cause)}


def attributes_verdict(attributes):
    """A name's attributes as the report gives them, for a program to compare
    names by: RDN by RDN, each attribute [object identifier, value]."""
    return [[[oid_text(kind), escaped(text)] for kind, text in rdn] for rdn in attributes]


def verified(signatures):
    return all(verdict["verified"] for verdict in signatures["signatures"])


def certificate_in(path):
    """The first certificate in a PEM file."""
    with open(path, "rb") as file:
        text = file.read(SIGNATURE_LIMIT)
    found = re.search(rb"-----BEGIN CERTIFICATE-----(.*?)-----END CERTIFICATE-----", text, re.S)
    try:
        der = base64.b64decode(found.group(1)) if found else b""
        return Certificate(Der(der, 0, len(der)))
    except (ValueError, IndexError, binascii.Error):
        raise InspectionFailed("--expect-signer names a file without a certificate: %s" % path)


def open_outputs(extract):
    if not extract:
        return {}
    os.makedirs(extract, exist_ok=True)
    return {name: open(os.path.join(extract, name), "wb") for name in (APPLICATION, APPLICATION_IMAGE, DRIVER_SETUP)}


def inspect(arguments, expected, file, installer):
    # The headers first: a file that is no installer is refused before the
    # rest of it is read, however large it is.
    offset, size = payload_section(installer)
    if size < RECORD.size:
        raise NotAnInstaller("its payload section holds no record of the images")
    magic, layout, *values = RECORD.unpack(installer.read(offset, RECORD.size))
    if magic != MAGIC or layout != FACTS.payload_record.layout:
        raise NotAnInstaller("its payload section holds no record of the images")
    record = dict(zip(FACTS.payload_record.fields, values))
    app_offset, app_extent = record["application_offset"], record["application_extent"]
    app_image_size, app_size = record["application_image_size"], record["application_size"]
    driver_offset, driver_extent = record["driver_setup_offset"], record["driver_setup_extent"]
    driver_size, crc = record["driver_setup_size"], record["driver_setup_crc32"]
    table = certificate_table(installer)
    sha256, digests = file_digests(installer, table)
    report = {"installer": {"line": say("installer:     %s, %d bytes, SHA-256 %s"
                                        % (arguments.installer, installer.size, sha256)),
                            "path": escaped(arguments.installer), "size": installer.size, "sha256": sha256},
              "refused": None}
    outputs = open_outputs(arguments.extract)

    inflated = Sink(outputs.get(APPLICATION))
    member = Sink(outputs.get(APPLICATION_IMAGE))
    if app_offset + app_extent > size or app_extent != app_image_size:
        problem = "the gzip member is cut short in the file"
    else:
        problem = check_application(installer, offset + app_offset, app_image_size, app_size, inflated, member)
    if problem:
        line = say("application:   DAMAGED: %s (gzip member of %d bytes, SHA-256 %s)"
                   % (problem, member.length, member.sha256.hexdigest()))
    else:
        line = say("application:   %d bytes, SHA-256 %s, intact (gzip member of %d bytes)"
                   % (inflated.length, inflated.sha256.hexdigest(), member.length))
    report["application"] = image_verdict(line, inflated, problem)

    extent = max(0, min(driver_extent, size - driver_offset))
    driver_image = Source(file, installer.base + offset + driver_offset, extent)
    # A signed driver setup is read from a copy in memory, made from the bytes
    # that are hashed here.
    copy = os.fdopen(os.memfd_create(DRIVER_SETUP), "w+b") if certificate_table(driver_image) else None
    driver = Sink(outputs.get(DRIVER_SETUP), copy)
    driver_problem = check_driver(installer, offset + driver_offset, extent, driver_size, crc, driver)
    line = say("driver setup:  %d bytes, SHA-256 %s, %s" % (driver.length, driver.sha256.hexdigest(),
                                                            "DAMAGED: " + driver_problem if driver_problem else "intact"))
    report["driver_setup"] = image_verdict(line, driver, driver_problem)
    for output in outputs.values():
        output.close()

    if copy:
        with copy:
            copy.flush()
            driver_copy = Source(copy)
            driver_table = certificate_table(driver_copy)
            report["driver_signatures"] = signer_lines("driver ", driver_copy, copy.fileno(), driver_table,
                                                       file_digests(driver_copy, driver_table)[1], arguments.ca_file)
    else:
        report["driver_signatures"] = signer_lines("driver ", None, None, None, None, None)
    report["signatures"] = signer_lines("", installer, file.fileno(), table, digests, arguments.ca_file)
    report["expected_signer"] = None
    if expected:
        first = table.signatures[0] if table and not table.damaged else None
        matches = bool(first and fault(table, first, digests) is None and
                       first.signer.fingerprint == expected.fingerprint)
        line = say("expected signer: %s (issued by %s, serial %s), %s"
                   % (expected.subject, expected.issuer, expected.serial_text(),
                      "matches" if matches else "does NOT match"))
        report["expected_signer"] = {"line": line, "subject": escaped(expected.subject),
                                     "issuer": escaped(expected.issuer), "serial": expected.serial_text(),
                                     "fingerprint": expected.fingerprint.hex(), "matches": matches}
    if arguments.extract and problem:
        # An application that does not inflate cleanly is not written out.
        os.remove(os.path.join(arguments.extract, APPLICATION))
    report["passed"] = bool(not problem and not driver_problem and verified(report["driver_signatures"]) and
                            verified(report["signatures"]) and (not expected or matches))
    return report


def image_verdict(line, sink, problem):
    return {"line": line, "size": sink.length, "sha256": sink.sha256.hexdigest(), "intact": not problem,
            "problem": None if problem is None else escaped(problem)}


def refusal(line, why):
    """The report of a file that is not read as an installer."""
    return {"refused": escaped(why), "line": line, "passed": False}


class OutputFailed(Exception):
    pass


# The characters that a line never shows as they are, each range with its
# class in Unicode 15.0, as tests/escaped-characters.txt lists them for this
# rule and the installer's alike (the tests check every code point against
# that list): controls, format characters, spaces other than the space, the
# line and paragraph separators, surrogates, private use, noncharacters (the
# last two of each plane besides these), and what renders as nothing or over
# its neighbour, so that one name could pass for another: the other
# default-ignorable code points (fillers among them), the variation
# selectors, the braille blank, and enclosing and overlaying marks. Listed
# rather than read from unicodedata, whose version is the interpreter's.
SHOWN_AS_ESCAPES = (
    (0x0000, 0x001F), (0x007F, 0x009F),  # Cc
    (0x00AD, 0x00AD), (0x0600, 0x0605), (0x061C, 0x061C), (0x06DD, 0x06DD), (0x070F, 0x070F),  # Cf
    (0x0890, 0x0891), (0x08E2, 0x08E2), (0x180E, 0x180E), (0x200B, 0x200F), (0x202A, 0x202E),
    (0x2060, 0x2064), (0x2066, 0x206F), (0xFEFF, 0xFEFF), (0xFFF9, 0xFFFB), (0x110BD, 0x110BD),
    (0x110CD, 0x110CD), (0x13430, 0x1343F), (0x1BCA0, 0x1BCA3), (0x1D173, 0x1D17A), (0xE0001, 0xE0001),
    (0xE0020, 0xE007F),
    (0x00A0, 0x00A0), (0x1680, 0x1680), (0x2000, 0x200A), (0x2028, 0x2029), (0x202F, 0x202F),  # Z
    (0x205F, 0x205F), (0x3000, 0x3000),
    (0xD800, 0xDFFF), (0xE000, 0xF8FF), (0xF0000, 0xFFFFD), (0x100000, 0x10FFFD), (0xFDD0, 0xFDEF),  # Cs Co NC
    (0x034F, 0x034F), (0x115F, 0x1160), (0x17B4, 0x17B5), (0x2065, 0x2065), (0x3164, 0x3164),  # DI
    (0xFFA0, 0xFFA0), (0xFFF0, 0xFFF8), (0xE0000, 0xE0000), (0xE0002, 0xE001F), (0xE0080, 0xE00FF),
    (0xE01F0, 0xE0FFF),
    (0x180B, 0x180D), (0x180F, 0x180F), (0xFE00, 0xFE0F), (0xE0100, 0xE01EF), (0x2800, 0x2800),  # VS So
    (0x0488, 0x0489), (0x1ABE, 0x1ABE), (0x20DD, 0x20E0), (0x20E2, 0x20E4), (0xA670, 0xA672),  # Me
    (0x0334, 0x0338), (0x1CD4, 0x1CD4), (0x1CE2, 0x1CE8), (0x20D2, 0x20D3), (0x20D8, 0x20DA),  # Mn overlay
    (0x20E5, 0x20E6), (0x20EA, 0x20EB), (0x10A39, 0x10A39), (0x16AF0, 0x16AF4), (0x1BC9E, 0x1BC9E),
    (0x1D167, 0x1D169),
)


ESCAPE_RANGES = sorted(SHOWN_AS_ESCAPES)
ESCAPE_STARTS = [low for low, _ in ESCAPE_RANGES]


def shown_as_escape(character):
    """Whether `character` is written as an escape: it could end a line, hide
    or reorder what follows, not be written at all, or make one name look
    like another."""
    code = ord(character)
    at = bisect.bisect_right(ESCAPE_STARTS, code) - 1
    return (code & 0xFFFE) == 0xFFFE or (at >= 0 and code <= ESCAPE_RANGES[at][1])


def escaped(text):
    """`text` with every character that could end its line or hide what
    follows (line breaks, control and format characters, separators other
    than the blank) or make a name look like another (default-ignorable
    characters, fillers, overlaying and enclosing marks) written as an
    escape such as \\n or \\u202e, and the backslash doubled, so that no name
    read from a file writes a line of its own or passes for another name."""
    named = {"\\": "\\\\", "\n": "\\n", "\r": "\\r", "\t": "\\t"}

    def escape(character):
        code = ord(character)
        if character in named:
            return named[character]
        if not shown_as_escape(character):
            return character
        return "\\x%02x" % code if code < 0x100 else "\\u%04x" % code if code < 0x10000 else "\\U%08x" % code
    return "".join(escape(character) for character in text)


def say(line):
    """Prints a line at once, escaped, so that output that cannot be written
    ends the inspection where it happens. Gives the line as printed."""
    line = escaped(line)
    try:
        print(line, flush=True)
    except OSError as error:
        raise OutputFailed(error.strerror)
    return line


def main():
    parser = argparse.ArgumentParser(prog="inspect-installer.sh", description=__doc__)
    parser.add_argument("--ca-file", help="trust the root certificates in this file instead of the system's")
    parser.add_argument("--extract", metavar="DIR",
                        help="also write the inflated application (%s), its gzip member as stored (%s) and "
                             "the driver setup program (%s) into DIR" % (APPLICATION, APPLICATION_IMAGE, DRIVER_SETUP))
    parser.add_argument("--expect-signer", metavar="CERTIFICATE.pem",
                        help="also say whether the certificate in this file made the installer's signature "
                             "(whoever trusts its root)")
    parser.add_argument("--json", metavar="FILE",
                        help="also write the verdicts into FILE, as JSON, for a program to read (every text in "
                             "it escaped as the lines are)")
    parser.add_argument("installer")
    arguments = parser.parse_args()
    for option, path in (("--ca-file", arguments.ca_file), ("--expect-signer", arguments.expect_signer)):
        if path is not None and not (os.path.isfile(path) and os.access(path, os.R_OK)):
            raise InspectionFailed("%s names no readable file: %s" % (option, path))
    expected = certificate_in(arguments.expect_signer) if arguments.expect_signer else None
    # Opened first, so that a path that cannot be written fails the
    # inspection before it starts, and what an earlier one wrote there is
    # gone whatever this one does.
    try:
        verdicts = open(arguments.json, "w") if arguments.json else None
    except OSError as error:
        raise InspectionFailed("--json names a file that cannot be written: %s: %s" % (arguments.json, error.strerror))
    report = inspect_file(arguments, expected)
    if verdicts:
        try:
            with verdicts:
                verdicts.write(json.dumps(report, indent=1) + "\n")
        except OSError as error:
            raise InspectionFailed("the verdicts cannot be written to %s: %s" % (arguments.json, error.strerror))
    return 0 if report["passed"] else 1


def inspect_file(arguments, expected):
    try:
        file = open_regular(arguments.installer)
    except NotAnInstaller as error:
        why = "%s %s" % (arguments.installer, error)
        return refusal(say("NOT a VELK-360 installer: " + why), why)
    except OSError as error:
        why = "%s cannot be read: %s" % (arguments.installer, error.strerror)
        return refusal(say("installer:     " + why), why)
    with file:
        try:
            return inspect(arguments, expected, file, Source(file))
        except NotAnInstaller as error:
            return refusal(say("NOT a VELK-360 installer: %s" % error), str(error))


def failed(text):
    """Ends the inspection as failed in itself: exit code 2 and one line, on
    standard output, or on standard error when that is what failed."""
    line = "The inspection itself failed: %s" % text
    try:
        say(line)
    except OutputFailed:
        # What is still buffered for standard output goes nowhere at exit.
        os.dup2(os.open(os.devnull, os.O_WRONLY), 1)
        print(escaped(line), file=sys.stderr)
    sys.exit(2)


if __name__ == "__main__":
    # Output cut short by its reader (| head) ends the inspection quietly.
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    if sys.stdout is None:
        print("The inspection itself failed: its standard output is closed", file=sys.stderr)
        sys.exit(2)
    try:
        sys.exit(main())
    except OutputFailed as error:
        failed("its output cannot be written: %s" % error)
    except InspectionFailed as error:
        failed(error)
    except Exception as error:  # a fault of the inspection itself, not of the file
        failed("%s: %s" % (type(error).__name__, error))
