"""The release gate's judgement of an installer, from the verdicts that its
inspection wrote as JSON (scripts/inspect-installer.sh --json), never from
the lines it printed; scripts/release-summary.sh runs it. Prints the lines
that the summary adds after the inputs, on the pinned certificate
("summary: ..."), then one line for each thing that fails the file
("problem: ..."), every text quoted from the inspection as it escaped it.
VERDICTS empty or no JSON: the inspection itself failed.
  release-verdicts.py VERDICTS APP_INPUT DRIVER_INPUT [--signed] [--pinned SHA256]
--signed: the build signed the installer; --pinned: the fingerprint that
VELK_SIGNER_SHA256 pins."""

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


def driver_problems(report, signed):
    """What fails the driver setup's signatures: a signed build takes a
    driver setup that is not signed, or whose signatures, nested ones
    included, all verify."""
    if not signed:
        return []
    return [not_passed(verdict["line"]) for verdict in report["driver_signatures"]["signatures"]
            if not verdict["verified"]]


def line(label, text):
    return "summary: %-20s%s" % (label, text)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("verdicts")
    parser.add_argument("app")
    parser.add_argument("driver")
    parser.add_argument("--signed", action="store_true")
    parser.add_argument("--pinned", default="")
    arguments = parser.parse_args()
    pinned = arguments.pinned.lower()
    if arguments.signed:
        print(line("pinned signer:", pinned or "none (VELK_SIGNER_SHA256 is not set)"))
    try:
        with open(arguments.verdicts) as file:
            report = json.load(file)
    except ValueError:
        report = None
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
        problems += driver_problems(report, arguments.signed)
    for problem in problems:
        print("problem: " + problem)


if __name__ == "__main__":
    main()
