"""The release gate's judgement of an installer, from the verdicts that its
inspection wrote as JSON (scripts/inspect-installer.sh --json), never from
the lines it printed; scripts/release-summary.sh runs it. Prints the lines
that the summary adds after the inputs, on the pinned certificates
("summary: ..."), then one line for each thing that fails the file
("problem: ..."), every text quoted from the inspection as it escaped it.
VERDICTS empty or no JSON: the inspection itself failed.
  release-verdicts.py VERDICTS APP_INPUT DRIVER_INPUT [--signed] [--pinned SHA256] [--driver-pinned SHA256]
--signed: the build signed the installer; --pinned: the fingerprint that
VELK_SIGNER_SHA256 pins; --driver-pinned: the one that
VELK_DRIVER_SIGNER_SHA256 pins, of the vendor's certificate that must sign
the driver setup."""

import argparse
import hashlib
import json


def sha256_of(path):
    digest = hashlib.sha256()
    with open(path, "rb") as file:
        for piece in iter(lambda: file.read(1 << 20), b""):
            digest.update(piece)
    return digest.hexdigest()


def not_passed(line):
    return "the inspection does not pass it: " + line


def installer_problems(report, signed, pinned):
    """What fails the installer's own signatures: a signed build carries one,
    verified, of the configured certificate (and of the pinned one); an
    unsigned build none."""
    signatures = report["signatures"]
    if not signed:
        return [not_passed(signatures["line"])] if signatures["signed"] else []
    listed = signatures["signatures"]
    problems = []
    if not listed or not listed[0]["verified"]:
        problems.append(not_passed(signatures["line"]))
    if listed[1:]:
        problems.append("it carries a nested signature, which a build never adds: " + listed[1]["line"])
    expected = report["expected_signer"]
    if not expected or not expected["matches"]:
        problems.append(not_passed(expected["line"] if expected else "no 'expected signer:' line"))
    fingerprint = listed[0]["fingerprint"] if listed else None
    if pinned and fingerprint and fingerprint != pinned:
        problems.append("it is signed by the certificate with SHA-256 %s, not by the one that VELK_SIGNER_SHA256 "
                        "pins (%s)" % (fingerprint, pinned))
    return problems


def driver_verdicts(report, signed, driver_pinned):
    """What fails the driver setup's signatures, and the summary's lines on
    them. With a pinned vendor, every signature is the vendor's, the first
    (the one that Windows shows) above all: by the pinned certificate, or by
    one of its subject and issuer (the vendor's older certificate, whose
    SHA-1 signature vendors ship beside the SHA-256 one); and one by the
    pinned certificate verifies. The vendor's file cannot be changed, so a
    signature of the vendor's that does not verify (one past its
    certificate's time) is named, not counted; a signature by anybody else
    fails the file, verified or not. Without a pinned vendor, a signed build
    takes a driver setup that is not signed, or whose signatures all verify."""
    signatures = report["driver_signatures"]
    listed = signatures["signatures"]
    if not driver_pinned:
        if not signed:
            return [], []
        return [not_passed(verdict["line"]) for verdict in listed if not verdict["verified"]], []
    if not signatures["signed"]:
        return ["the driver setup in it is not signed, and VELK_DRIVER_SIGNER_SHA256 pins the vendor's "
                "certificate (%s)" % driver_pinned], []
    by_pinned = [verdict for verdict in listed if verdict["fingerprint"] == driver_pinned]
    if not by_pinned:
        return ["no signature of the driver setup in it is by the vendor's certificate that "
                "VELK_DRIVER_SIGNER_SHA256 pins (%s): %s" % (driver_pinned, signatures["line"])], []
    vendor = by_pinned[0]["names"]
    problems = []
    for index, verdict in enumerate(listed):
        if verdict["fingerprint"] != driver_pinned and verdict["names"] != vendor:
            problems.append("%s is not the vendor's (neither by the certificate that VELK_DRIVER_SIGNER_SHA256 "
                            "pins nor of its subject and issuer): %s"
                            % ("the driver setup's first signature, which Windows shows," if index == 0
                               else "a signature of the driver setup", verdict["line"]))
    good = [verdict for verdict in by_pinned if verdict["verified"]]
    if not good:
        problems.append("the driver setup's signature by the pinned vendor does not verify: " + by_pinned[0]["line"])
    if problems:
        return problems, []
    return [], [line("vendor's signature:", good[0]["label"] + ", verified")] + \
        [line("not counted:", "%s, the vendor's own %s, NOT verified: %s"
              % (verdict["label"], "certificate" if verdict["fingerprint"] == driver_pinned
                 else "older certificate (of the pinned one's subject and issuer)", verdict["cause"]))
         for verdict in listed if not verdict["verified"]]


def line(label, text):
    return "summary: %-20s%s" % (label, text)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("verdicts")
    parser.add_argument("app")
    parser.add_argument("driver")
    parser.add_argument("--signed", action="store_true")
    parser.add_argument("--pinned", default="")
    parser.add_argument("--driver-pinned", default="")
    arguments = parser.parse_args()
    pinned, driver_pinned = arguments.pinned.lower(), arguments.driver_pinned.lower()
    if arguments.signed:
        print(line("pinned signer:", pinned or "none (VELK_SIGNER_SHA256 is not set)"))
    if arguments.signed or driver_pinned:
        print(line("pinned vendor:", driver_pinned or "none (VELK_DRIVER_SIGNER_SHA256 is not set)"))
    try:
        with open(arguments.verdicts) as file:
            report = json.load(file)
    except ValueError:
        report = None
    lines = []
    if report is None:
        problems = ["it could not be inspected"]
    elif report["refused"] is not None:
        problems = [not_passed(report["line"])]
    else:
        problems = [not_passed(report[image]["line"]) for image in ("application", "driver_setup")
                    if not report[image]["intact"]]
        for image, name, path in (("application", "application", arguments.app),
                                  ("driver_setup", "driver setup", arguments.driver)):
            if report[image]["sha256"] != sha256_of(path):
                problems.append("the %s in it is not the %s input" % (name, name))
        problems += installer_problems(report, arguments.signed, pinned)
        driver_problems, lines = driver_verdicts(report, arguments.signed, driver_pinned)
        problems += driver_problems
    for text in lines:
        print(text)
    for problem in problems:
        print("problem: " + problem)


if __name__ == "__main__":
    main()
