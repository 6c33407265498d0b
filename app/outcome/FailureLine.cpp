#include "FailureLine.h"

#include "FailureWords.h"
#include "install/failure/FailureTexts.h"

#include <windows.h>

#include <cstdio>

namespace
{
const char* const kOperations[] = {"",       "find", "open",  "make",          "write", "flush",
                                   "rename", "read", "check", "make shortcut", "start", "elevate"};
static_assert(sizeof(kOperations) / sizeof(kOperations[0]) ==
              static_cast<size_t>(failure::eOperation::kCount));

// A name in double quotes, escaped, so that the line reads back exactly.
std::string Quoted(const std::wstring& name)
{
    return name.empty() ? EscapedForLine(name) : "\"" + EscapedForLine(name) + "\"";
}

std::string CodeForLine(const failure::sSystemCode& code)
{
    switch (code.kind)
    {
    case failure::eCode::kWin32:
        return "Win32 error " + Decimal(code.value);
    case failure::eCode::kNtStatus:
    {
        const DWORD error = failure::AsWin32(code);
        return "NTSTATUS 0x" + HexDigits(code.value, 8) +
               (error != 0 ? " (Win32 error " + Decimal(error) + ")" : std::string());
    }
    case failure::eCode::kHResult:
        return "HRESULT 0x" + HexDigits(code.value, 8);
    case failure::eCode::kExitCode:
        return "exit code " + Decimal(code.value);
    default:
        return {};
    }
}
} // namespace

void WriteFailureLine(const std::string& text)
{
    // C stdio rather than iostreams: the stream library would add its locale
    // machinery (several hundred KB) and its start-up work.
    std::fputs(text.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::string CauseLine(const failure::sCause& cause)
{
    const bool known = cause.operation != failure::eOperation::kNone || !cause.object.empty() ||
                       cause.code.kind != failure::eCode::kNone;
    if (!known && !cause.reported)
        return {};
    std::string line = "cause: ";
    if (cause.reported)
        line += "the elevated installer failed with \"" + std::string(failure::TextOf(*cause.reported)) +
                "\"" + (known ? ": " : "");
    line += kOperations[static_cast<size_t>(cause.operation)];
    if (!cause.object.empty())
        line += (cause.operation == failure::eOperation::kNone ? "" : " ") + Quoted(cause.object);
    if (cause.code.kind != failure::eCode::kNone)
    {
        line += ": " + CodeForLine(cause.code);
        const std::wstring message = failure::SystemMessage(cause.code);
        if (!message.empty())
            line += ": " + EscapedForLine(message);
    }
    if (cause.use != failure::eUse::kNone)
        line += "; in use by another program";
    if (cause.use == failure::eUse::kRunning)
        line += ", which runs it as a program";
    if (cause.holder.IsKnown())
    {
        line += "; held by ";
        if (!cause.holder.file.empty())
            line += Quoted(cause.holder.file);
        if (!cause.holder.title.empty())
            line +=
                (cause.holder.file.empty() ? "a program named " : ", named ") + Quoted(cause.holder.title);
        if (cause.holderRunsIt)
            line += ", which runs it";
    }
    return line;
}

void WriteCauseLine(const failure::sCause& cause)
{
    const std::string line = CauseLine(cause);
    if (line.empty())
        return;
    std::fputs(line.c_str(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}
