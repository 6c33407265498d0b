"""The one reader of facts.toml, where the facts that the installer's C++,
its build, its scripts and its inspection share are written down once.

Imported, it gives them to Python (read()); run, it writes them for the
others, each file only when its content changed (so that nothing is built
again for nothing):
  facts.py --cpp FILE     the C++ header (namespace facts)
  facts.py --asm FILE     the payload record's lines for the assembler
  facts.py --cmake FILE   set() of every fact for CMake
  facts.py --shell        assignments for the shell, on standard output
                          (scripts/facts.sh evaluates them)
  facts.py --facts FILE   reads another data file (the tests' changed copy)
Every text must be printable ASCII: the facts are names and sentences of
the installer's own, and that way each language writes them without doubt.
A data file that does not hold what this reader expects is refused with a
message that names what is wrong, and nothing is written."""

import argparse
import os
import re
import shlex
import sys
import tomllib
from types import SimpleNamespace

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "facts.toml")

# Each table's prefix in the names of the other languages, and whether its
# texts are wide (UTF-16, as Windows paths are) in C++.
TABLES = {"files": ("", True), "objects": ("", True), "title": ("title", False), "exit_codes": ("exit", False),
          "payload_record": ("payload", False)}
KEY = re.compile(r"[a-z][a-z0-9]*(_[a-z0-9]+)*\Z")
FAILURE_NAME = re.compile(r"k[A-Z][A-Za-z0-9]*\Z")
TEXT = re.compile(r"[\x20-\x7e]*\Z")
NUMBER_LIMIT = 1 << 32


class Refused(Exception):
    pass


def read(path=DATA):
    """The facts: one attribute per table (facts.files.program_file), the
    failures as a list of (name, text, exit_code) namespaces, and the whole
    title as facts.title.whole."""
    try:
        with open(path, "rb") as file:
            data = tomllib.load(file)
    except (OSError, tomllib.TOMLDecodeError) as error:
        raise Refused("%s cannot be read: %s" % (path, error))
    unknown = sorted(set(data) - set(TABLES) - {"failures"})
    if unknown:
        raise Refused("%s: unknown table %s" % (path, ", ".join(unknown)))
    facts = SimpleNamespace()
    for table in TABLES:
        values = data.get(table)
        if not isinstance(values, dict):
            raise Refused("%s: no table [%s]" % (path, table))
        for key, value in values.items():
            check_value(path, "%s.%s" % (table, key), key, value)
        setattr(facts, table, SimpleNamespace(**values))
    for key in ("name", "version", "rest"):
        if not isinstance(getattr(facts.title, key, None), str):
            raise Refused("%s: the title needs the text title.%s" % (path, key))
    facts.title.whole = facts.title.name + facts.title.version + facts.title.rest
    record = facts.payload_record
    fields = getattr(record, "fields", None)
    if not isinstance(getattr(record, "section", None), str) or not isinstance(getattr(record, "magic", None), str) \
            or not isinstance(getattr(record, "layout", None), int) or not isinstance(fields, list) or not fields:
        raise Refused("%s: [payload_record] needs the texts section and magic, the number layout and fields" % path)
    if len(record.section) > 8 or not record.section.startswith("."):
        raise Refused("%s: payload_record.section is no section name of at most 8 characters" % path)
    if len(set(fields)) != len(fields) or not all(isinstance(field, str) and KEY.match(field) for field in fields):
        raise Refused("%s: payload_record.fields must be names like application_offset, each once" % path)
    facts.failures = []
    for number, failure in enumerate(data.get("failures", []), 1):
        if not isinstance(failure, dict) or set(failure) != {"name", "text", "exit_code"}:
            raise Refused("%s: failure %d needs exactly a name, a text and an exit_code" % (path, number))
        if not isinstance(failure["name"], str) or not FAILURE_NAME.match(failure["name"]):
            raise Refused("%s: failure %d's name is no name like kCreateFolderFailed" % (path, number))
        check_value(path, "failure %s's text" % failure["name"], "text", failure["text"])
        check_value(path, "failure %s's exit_code" % failure["name"], "exit_code", failure["exit_code"])
        if not isinstance(failure["text"], str) or not failure["text"] or not isinstance(failure["exit_code"], int):
            raise Refused("%s: failure %s needs a text and a number exit_code" % (path, failure["name"]))
        facts.failures.append(SimpleNamespace(**failure))
    names = [failure.name for failure in facts.failures]
    if not names or len(set(names)) != len(names):
        raise Refused("%s: the failures must be there, each name once" % path)
    return facts


def check_value(path, where, key, value):
    if not KEY.match(key):
        raise Refused("%s: %s is no name like program_file" % (path, where))
    if isinstance(value, bool) or not isinstance(value, (str, int, list)):
        raise Refused("%s: %s is no text, number or list of texts" % (path, where))
    for item in value if isinstance(value, list) else [value]:
        if isinstance(item, str) and not TEXT.match(item):
            raise Refused("%s: %s holds a character that is not printable ASCII" % (path, where))
        if isinstance(item, int) and not isinstance(item, bool) and not 0 <= item < NUMBER_LIMIT:
            raise Refused("%s: %s is no unsigned 32-bit number" % (path, where))
        if not isinstance(item, (str, int)) or isinstance(item, bool):
            raise Refused("%s: %s holds something that is neither text nor number" % (path, where))


def scalars(facts):
    """(table, key, value) of every fact that is a text or a number, the
    whole title after its parts."""
    for table in TABLES:
        for key, value in vars(getattr(facts, table)).items():
            if not isinstance(value, list) and not (table == "title" and key == "whole"):
                yield table, key, value
    yield "title", "", facts.title.whole


def words(table, key):
    """The words of a fact's name: the table's prefix and the key's (an empty
    key names the table's whole, as the title's)."""
    prefix = TABLES[table][0]
    return ([prefix] if prefix else []) + (key.split("_") if key else [])


def upper_name(table, key):
    return "VELK_" + "_".join(words(table, key)).upper()


def camel_name(table, key):
    return "k" + "".join(word[:1].upper() + word[1:] for word in words(table, key))


def quoted(text):
    """A C++, CMake or assembler string literal's content: only \\ and " need
    a backslash in printable ASCII."""
    return text.replace("\\", "\\\\").replace('"', '\\"')


def cpp(facts):
    lines = ["// Generated by scripts/facts.py from facts.toml, where each of these facts is",
             "// written once: do not edit.",
             "#pragma once", "", "#include <cstdint>", "", "namespace facts", "{"]
    for table, key, value in scalars(facts):
        name = camel_name(table, key)
        if isinstance(value, int):
            lines.append("inline constexpr unsigned long %s = %d;" % (name, value))
        elif TABLES[table][1]:
            lines.append('inline constexpr wchar_t %s[] = L"%s";' % (name, quoted(value)))
        else:
            lines.append('inline constexpr char %s[] = "%s";' % (name, quoted(value)))
    lines += ["",
              "// The failures, each by its name: its text, and the exit code with which",
              "// the driver setup step alone ends with it. The elevated copy names its",
              "// failure by its place.",
              "enum class eFailure : std::uint32_t",
              "{"]
    lines += ["    %s," % failure.name for failure in facts.failures]
    lines += ["    kCount", "};",
              "struct sFailureFact",
              "{",
              "    const char* text;",
              "    unsigned long exitCode;",
              "};",
              "inline constexpr sFailureFact kFailures[] = {"]
    lines += ['    {"%s", %d},' % (quoted(failure.text), failure.exit_code) for failure in facts.failures]
    lines += ["};",
              "constexpr const sFailureFact& FailureFact(eFailure failure)",
              "{",
              "    return kFailures[static_cast<unsigned>(failure)];",
              "}",
              "} // namespace facts", ""]
    return "\n".join(lines)


def asm(facts):
    """The record for the assembler: the section, the label velk_payload_record
    and the record's lines; each field's value is the preprocessor name
    VELK_RECORD_<FIELD>, which the assembler source defines."""
    record = facts.payload_record
    lines = ["/* Generated by scripts/facts.py from facts.toml; do not edit. */",
             '    .section %s,"dr"' % record.section,
             "velk_payload_record:",
             '    .ascii "%s"' % quoted(record.magic),
             "    .long %d" % record.layout]
    lines += ["    .long VELK_RECORD_%s" % field.upper() for field in record.fields]
    return "\n".join(lines) + "\n"


def cmake(facts):
    lines = ["# Generated by scripts/facts.py from facts.toml; do not edit."]
    for table, key, value in scalars(facts):
        text = str(value)
        # In a quoted argument only a backslash, " and $ are more than themselves.
        lines.append('set(%s "%s")' % (upper_name(table, key), quoted(text).replace("$", "\\$")))
    return "\n".join(lines) + "\n"


def shell(facts):
    return "".join("%s=%s\n" % (upper_name(table, key), shlex.quote(str(value)))
                   for table, key, value in scalars(facts))


def write(path, content):
    """Writes `content` to `path` unless it holds that already, in one rename:
    how every generated file of the build is written."""
    try:
        with open(path, encoding="ascii") as file:
            if file.read() == content:
                return
    except (OSError, UnicodeDecodeError):
        pass
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path + ".new", "w", encoding="ascii") as file:
        file.write(content)
    os.replace(path + ".new", path)


def main():
    parser = argparse.ArgumentParser(description="Writes the facts of facts.toml for C++, the assembler, "
                                                 "CMake and the shell.")
    parser.add_argument("--facts", default=DATA, help="the data file (default: facts.toml of this tree)")
    parser.add_argument("--cpp", metavar="FILE")
    parser.add_argument("--asm", metavar="FILE")
    parser.add_argument("--cmake", metavar="FILE")
    parser.add_argument("--shell", action="store_true")
    arguments = parser.parse_args()
    try:
        facts = read(arguments.facts)
    except Refused as refused:
        print("facts.py: %s" % refused, file=sys.stderr)
        return 1
    for path, make in ((arguments.cpp, cpp), (arguments.asm, asm), (arguments.cmake, cmake)):
        if path:
            write(path, make(facts))
    if arguments.shell:
        sys.stdout.write(shell(facts))
    return 0


if __name__ == "__main__":
    sys.exit(main())
