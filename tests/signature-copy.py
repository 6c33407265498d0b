"""A copy of a signed Windows program with its certificate table or its
signature changed, for the release test's inspection of what a file carries
besides its signatures:
  signature-copy.py FILE COPY CHANGE ...
Changes to the signature (a DER tree re-encoded; what the signer signed stays
as it was, so only what each change makes is wrong):
  signer=CERT.pem       the signer info names CERT (added to the certificates)
  no-signer-certificate the signer's certificate taken out of the signature
  two-signers           the signer info twice
  no-signed-data        a DER element that is no SignedData in place of it
  nest-deeper           the second nested signature moved into the first
  two-time-stamps       the signer info's time stamp attribute twice
  loose-length          the signature's outer length one byte longer when
                        that is what it takes for it not to end at a multiple
                        of 8 bytes (a long form that the parsers accept), so
                        that its entry has alignment bytes
Changes to the table (after those):
  exact-length          the entry's length without the alignment bytes,
                        which follow it
  grow-entry=N          the entry and the table N bytes longer, N bytes of
                        data appended
  after-entry=N         the table N zero bytes longer than the entry
  after-table=N         N bytes appended after the table
  unaligned             4 zero bytes before the table, which starts there
  unpadded              the table ends where the signature does
  alignment-byte        the last alignment byte not zero: within the entry's
                        length, or after it with exact-length
  revision=N            the entry's revision
  entry-past-table      the entry's length 8 bytes past the table's end
  cut-signature         the entry's length 8 bytes short of the signature's
                        end"""

import struct
import subprocess
import sys


def parse(data, at=0):
    """The DER element at `at`: [tag, children or content], and its end."""
    tag, length, at = data[at], data[at + 1], at + 2
    if length & 0x80:
        count = length & 0x7F
        length, at = int.from_bytes(data[at:at + count], "big"), at + count
    end = at + length
    if not tag & 0x20:
        return [tag, data[at:end]], end
    children = []
    while at < end:
        child, at = parse(data, at)
        children.append(child)
    return [tag, children], end


def encode(node, extra_length_byte=False):
    tag, body = node
    content = body if isinstance(body, bytes) else b"".join(encode(child) for child in body)
    size = len(content)
    if size < 0x80 and not extra_length_byte:
        length = bytes([size])
    else:
        digits = size.to_bytes((size.bit_length() + 7) // 8 or 1, "big")
        if extra_length_byte:
            digits = b"\0" + digits
        length = bytes([0x80 | len(digits)]) + digits
    return bytes([tag]) + length + content


def certificate(pem):
    der = subprocess.run(["openssl", "x509", "-in", pem, "-outform", "DER"], capture_output=True,
                         check=True).stdout
    return parse(der)[0]


NESTED = bytes.fromhex("2b060104018237020401")  # 1.3.6.1.4.1.311.2.4.1
TIME_STAMP = bytes.fromhex("2b060104018237030301")  # 1.3.6.1.4.1.311.3.3.1, RFC 3161


def nested_attribute(signer_info):
    unsigned = next(child for child in signer_info if child[0] == 0xA1)
    return next(attribute for attribute in unsigned[1] if attribute[1][0][1] == NESTED)


def change_signature(tree, changes):
    signed_data = tree[1][1][1][0][1]
    certificates = next(child for child in signed_data if child[0] == 0xA0)
    signer_infos = signed_data[-1]
    signer_info = signer_infos[1][0][1]
    for name, value in changes:
        if name == "signer":
            added = certificate(value)
            fields = added[1][0][1]
            serial, issuer = fields[1], fields[3]
            certificates[1].append(added)
            signer_info[1] = [0x30, [issuer, serial]]
        elif name == "no-signer-certificate":
            issuer, serial = signer_info[1][1]
            certificates[1] = [item for item in certificates[1]
                               if (item[1][0][1][3], item[1][0][1][1]) != (issuer, serial)]
        elif name == "two-signers":
            signer_infos[1].append(signer_infos[1][0])
        elif name == "two-time-stamps":
            unsigned = next(child for child in signer_info if child[0] == 0xA1)
            unsigned[1].append(next(attribute for attribute in unsigned[1] if attribute[1][0][1] == TIME_STAMP))
        elif name == "nest-deeper":
            values = nested_attribute(signer_info)[1][1][1]
            inner = values.pop(1)
            first = values[0][1][1][1][0][1][-1][1][0][1]
            first.append([0xA1, [[0x30, [[0x06, NESTED], [0x31, [inner]]]]]])


def main(source, copy, changes):
    data = bytearray(open(source, "rb").read())
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    directory = pe + 24 + 112 + 8 * 4
    offset, size = struct.unpack_from("<II", data, directory)
    length = struct.unpack_from("<I", data, offset)[0]
    tree, end = parse(bytes(data[offset + 8:offset + length]))
    changes = [(change.split("=", 1) + [""])[:2] for change in changes]
    change_signature(tree, changes)
    names = [name for name, _ in changes]
    der = encode([0x30, [[0x06, b"\x2a\x03"]]]) if "no-signed-data" in names else encode(tree)
    if "loose-length" in names and (8 + len(der)) % 8 == 0:
        der = encode(tree, extra_length_byte=True)
    padded = (8 + len(der) + 7) & ~7
    length = 8 + len(der) if "exact-length" in names else padded
    revision = 0x0200
    table = bytearray(struct.pack("<IHH", length, revision, 2) + der)
    table += bytes(padded - len(table))
    before = bytes(data[:offset])
    after = b""
    for name, value in changes:
        if name == "grow-entry":
            length += int(value)
            table += (b"hidden data " * int(value))[:int(value)]
        elif name == "after-entry":
            table += bytes(int(value))
        elif name == "after-table":
            after = (b"after the table " * int(value))[:int(value)]
        elif name == "unaligned":
            before += bytes(4)
        elif name == "unpadded":
            del table[8 + len(der):]
        elif name == "alignment-byte":
            assert len(table) > 8 + len(der)
            table[-1] = 1
        elif name == "revision":
            revision = int(value, 0)
        elif name == "entry-past-table":
            length = len(table) + 8
        elif name == "cut-signature":
            length = len(der)
    struct.pack_into("<IH", table, 0, length, revision)
    out = bytearray(before + table + after)
    struct.pack_into("<II", out, directory, len(before), len(table))
    open(copy, "wb").write(out)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], sys.argv[3:])
