"""Reads a VELK-360 installer file and prints what is in it; see
scripts/inspect-installer.sh, which runs it. Everything printed is read from
the file: its size and SHA-256, the two embedded images (checked as the
installer checks them, from the record that the build puts at the start of
the installer's ".velkpay" section), and the Authenticode signatures of the
installer and of the driver setup program, as osslsigncode reads them."""

import argparse
import hashlib
import os
import re
import struct
import subprocess
import sys
import tempfile
import traceback
import zlib

SECTION = b".velkpay"
RECORD = struct.Struct("<8sIIIIIIIII")
MAGIC = b"VELK360P"


class NotAnInstaller(Exception):
    pass


def pe_header(data):
    """The offset of the PE signature of a Windows program file, or None."""
    if data[:2] != b"MZ" or len(data) < 0x40:
        return None
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    return pe if data[pe:pe + 4] == b"PE\0\0" and pe + 24 + 112 + 8 * 5 <= len(data) else None


def payload_section(data):
    """The bytes of the payload section, found through the PE section table."""
    pe = pe_header(data)
    if pe is None:
        raise NotAnInstaller("not a Windows program file")
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    table = pe + 24 + optional_size
    for i in range(sections):
        entry = table + 40 * i
        name = data[entry:entry + 8].rstrip(b"\0")
        virtual_size, _, raw_size, raw_offset = struct.unpack_from("<IIII", data, entry + 8)
        if name == SECTION:
            return data[raw_offset:raw_offset + min(virtual_size, raw_size)]
    raise NotAnInstaller("no VELK-360 payload section in it")


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def check_application(section, offset, extent, image_size, size):
    """Inflates the application as the installer does: a gzip member read from
    `image_size` bytes must give exactly `size` bytes and then end cleanly
    (zlib checks its CRC-32 and length). Gives (inflated bytes, problem)."""
    if offset + image_size > len(section) or extent != image_size:
        return None, "the gzip member is cut short in the file"
    inflater = zlib.decompressobj(16 + zlib.MAX_WBITS)
    try:
        inflated = inflater.decompress(section[offset:offset + image_size], size + 1)
    except zlib.error as error:
        causes = {"incorrect data check": "its CRC-32 does not match the inflated data",
                  "incorrect length check": "the length in its gzip trailer does not match the inflated data"}
        cause = str(error).split(": ", 1)[-1]
        return None, causes.get(cause, "its gzip member is corrupt (%s)" % cause)
    if len(inflated) > size:
        return None, "it inflates to more than the %d bytes that the installer expects" % size
    if not inflater.eof:
        return None, "it ends after %d of the %d bytes that the installer expects" % (len(inflated), size)
    if len(inflated) != size:
        return None, "it inflates to %d bytes, the installer expects %d" % (len(inflated), size)
    return inflated, None


def check_driver(section, offset, extent, size, crc):
    """The driver setup as the installer checks it: its length and CRC-32."""
    image = section[offset:offset + extent]
    if len(image) != extent or extent != size:
        return image, "it is %d bytes long, the installer expects %d" % (len(image), size)
    actual = zlib.crc32(image)
    if actual != crc:
        return image, "its CRC-32 is 0x%08x, the installer expects 0x%08x" % (actual, crc)
    return image, None


def signature_data(data):
    """The PKCS#7 SignedData of the file's Authenticode signature, from the
    PE certificate table, or None (also for a file that is no Windows program)."""
    pe = pe_header(data)
    if pe is None:
        return None
    magic = struct.unpack_from("<H", data, pe + 24)[0]
    directories = pe + 24 + (112 if magic == 0x20B else 96)
    offset, size = struct.unpack_from("<II", data, directories + 8 * 4)
    if offset == 0 or size < 8 or offset + size > len(data) or directories + 8 * 5 > len(data):
        return None
    length, _, kind = struct.unpack_from("<IHH", data, offset)
    if kind != 2 or length < 8 or length > size:  # WIN_CERT_TYPE_PKCS_SIGNED_DATA
        return None
    return data[offset + 8:offset + length]


def openssl_text(arguments, der):
    with tempfile.NamedTemporaryFile(suffix=".der") as file:
        file.write(der)
        file.flush()
        return subprocess.run(["openssl"] + arguments + ["-inform", "DER", "-in", file.name],
                              capture_output=True, text=True, errors="replace").stdout


def signer_of(der):
    """Subject and issuer of the certificate that made the signature: the one
    whose issuer and serial number the signer info names."""
    text = openssl_text(["pkcs7", "-print"], der)
    signer = re.search(r"issuer_and_serial:\s*\n\s*issuer: (.*)\n\s*serial: (.*)\n", text)
    if not signer:
        return "an unreadable signature"
    for certificate in text.split("cert_info:")[1:]:
        serial = re.search(r"serialNumber: (.*)\n", certificate)
        issuer = re.search(r"\sissuer: (.*)\n", certificate)
        subject = re.search(r"\ssubject: (.*)\n", certificate)
        if serial and issuer and subject and (issuer.group(1), serial.group(1)) == signer.groups():
            return "%s (issued by %s)" % (subject.group(1), issuer.group(1))
    return "a certificate that the signature does not hold (issued by %s)" % signer.group(1)


def time_stamped(der):
    """Whether the signature carries a countersignature of a time-stamp server
    (RFC 3161, as Microsoft stores it, or the older PKCS#9 one)."""
    text = openssl_text(["asn1parse"], der)
    return "1.3.6.1.4.1.311.3.3.1" in text or ":countersignature" in text


def signature(path, data, ca_file):
    """Who signed the file and whether the signature verifies: (text, good)."""
    der = signature_data(data)
    if der is None:
        return "not signed", True
    text = "%s, %s" % (signer_of(der), "time stamp present" if time_stamped(der) else "no time stamp")
    command = ["osslsigncode", "verify"] + (["-CAfile", ca_file] if ca_file else []) + ["-in", path]
    result = subprocess.run(command, capture_output=True, text=True, errors="replace")
    if result.returncode == 0:
        return text + ", verified", True
    return text + ", NOT verified: " + failure_cause(result.stdout + result.stderr), False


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


def main():
    parser = argparse.ArgumentParser(prog="inspect-installer.sh", description=__doc__)
    parser.add_argument("--ca-file", help="trust the root certificates in this file instead of the system's")
    parser.add_argument("--extract", metavar="DIR",
                        help="also write the inflated application (VELK-360.exe), its gzip member as "
                             "stored (VELK-360.exe.gz) and the driver setup program into DIR")
    parser.add_argument("installer")
    arguments = parser.parse_args()

    try:
        with open(arguments.installer, "rb") as file:
            data = file.read()
    except OSError as error:
        print("installer:     %s cannot be read: %s" % (arguments.installer, error.strerror))
        return 1
    print("installer:     %s, %d bytes, SHA-256 %s" % (arguments.installer, len(data), sha256(data)))
    try:
        section = payload_section(data)
        record = RECORD.unpack_from(section) if len(section) >= RECORD.size else None
        if record is None or record[0] != MAGIC or record[1] != 1:
            raise NotAnInstaller("its payload section holds no record of the images")
    except NotAnInstaller as error:
        print("NOT a VELK-360 installer: %s" % error)
        return 1
    _, _, app_offset, app_extent, app_image_size, app_size, driver_offset, driver_extent, driver_size, crc = record
    good = True

    application, problem = check_application(section, app_offset, app_extent, app_image_size, app_size)
    gzip_member = section[app_offset:app_offset + app_extent]
    if problem:
        good = False
        print("application:   DAMAGED: %s (gzip member of %d bytes, SHA-256 %s)"
              % (problem, len(gzip_member), sha256(gzip_member)))
    else:
        print("application:   %d bytes, SHA-256 %s, intact (gzip member of %d bytes)"
              % (len(application), sha256(application), len(gzip_member)))

    driver, problem = check_driver(section, driver_offset, driver_extent, driver_size, crc)
    state = "DAMAGED: " + problem if problem else "intact"
    good = good and not problem
    print("driver setup:  %d bytes, SHA-256 %s, %s" % (len(driver), sha256(driver), state))

    with tempfile.TemporaryDirectory() as work:
        driver_file = os.path.join(work, "CDM212364_Setup.exe")
        with open(driver_file, "wb") as file:
            file.write(driver)
        text, verified = signature(driver_file, driver, arguments.ca_file)
    good = good and verified
    print("driver signer: " + text)
    text, verified = signature(arguments.installer, data, arguments.ca_file)
    good = good and verified
    print("signer:        " + text)

    if arguments.extract:
        os.makedirs(arguments.extract, exist_ok=True)
        for name, content in (("VELK-360.exe", application), ("VELK-360.exe.gz", gzip_member),
                              ("CDM212364_Setup.exe", driver)):
            path = os.path.join(arguments.extract, name)
            if content is None:
                if os.path.exists(path):
                    os.remove(path)
                continue
            with open(path, "wb") as file:
                file.write(content)
    return 0 if good else 1


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Exception:  # a fault of the inspection itself, not of the file: exit code 2
        traceback.print_exc()
        print("The inspection itself failed (see above).")
        sys.exit(2)
