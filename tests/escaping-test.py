#!/usr/bin/env python3
"""The inspection's escaping rule against the one table of characters that
the installer's rule is tested against too (escaped-characters.txt): every
code point is written as an escape exactly when the table lists it, and as
an escape of its own in a line."""
import os
import re
import runpy
import sys

here = os.path.dirname(os.path.abspath(__file__))
# The inspection's functions, without running it.
inspection = runpy.run_path(os.path.join(here, "..", "scripts", "inspect-installer.py"), run_name="inspection")
shown_as_escape = inspection["shown_as_escape"]
escaped = inspection["escaped"]

listed = set()
rows = []
with open(os.path.join(here, "escaped-characters.txt"), encoding="utf-8") as table:
    for line in table:
        if line.startswith("#") or not line.strip():
            continue
        match = re.fullmatch(r"([0-9A-F]{4,6})(?:\.\.([0-9A-F]{4,6}))?\s+(Cc|Cf|Zs|Zl|Zp|Cs|Co|NC|DI|VS|So|Me|Mn)\s+\S.*",
                             line.rstrip("\n"))
        if not match:
            sys.exit("escaped-characters.txt: a line of no known form: %r" % line)
        first = int(match.group(1), 16)
        last = int(match.group(2) or match.group(1), 16)
        rows.append((first, last))
        listed.update(range(first, last + 1))

wrong = [code for code in range(0x110000) if shown_as_escape(chr(code)) != (code in listed)]
if wrong:
    sys.exit("the inspection's rule differs from the table at %d code points, the first U+%04X (%s)"
             % (len(wrong), wrong[0], "escaped" if wrong[0] not in listed else "shown as it is"))
# In a line, at each end of each range and just outside it: an escape for a
# listed character, the character itself for one that is not (the backslash
# and the named line breaks aside).
for first, last in rows:
    for code in (first - 1, first, last, last + 1):
        if not 0 <= code < 0x110000 or chr(code) in "\\\n\r\t":
            continue
        written = escaped(chr(code))
        if (written != chr(code)) != (code in listed) or (code in listed and not written.startswith("\\")):
            sys.exit("U+%04X is written as %r" % (code, written))
print("the inspection escapes exactly the %d code points of the table's %d ranges" % (len(listed), len(rows)))
