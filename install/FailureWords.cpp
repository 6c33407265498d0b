#include "FailureWords.h"

#include "FailureTexts.h"
#include "OutsideText.h"
#include "PathForms.h"
#include "cHeldEntry.h"

#include <cwchar>

namespace failure
{
namespace
{
// What a cause comes to, for a person.
enum class eKind
{
    kAny,
    kRunning,       // the installed program holds its own file: it still runs
    kHeldByProgram, // a program that the Restart Manager names holds the file
    kProgramInUse,  // some program holds the program file: most likely the program itself
    kInUse,         // some program holds another file
    kDiskFull,
    kDenied,       // the system refused access
    kUserMayNot,   // the user could not write there without the elevation
    kNotAFolder,   // something that is no folder has the folder's name
    kLink,         // a link, or a path that leads elsewhere
    kDeclined,     // the consent prompt was declined
    kNotAdminOnly, // the driver setup's folder could not be made admin-only
    kNoReport,     // the elevated copy failed and said no more
};

// One row: for a failure text (null: any) and a kind of cause, the words.
// In the words, {path} is the object, {name} its last part, {holder} the
// program that holds it, {message} the system's message and {code} its code.
struct sWords
{
    const char* text;
    eKind kind;
    const wchar_t* words;
};

const sWords kWords[] = {
    {kDataDamaged, eKind::kAny,
     L"The installer file is damaged, so nothing was installed. Download the installer again and start the "
     L"new "
     L"copy."},
    {nullptr, eKind::kRunning, L"VELK-360 is still running. Close it, then start the installer again."},
    {nullptr, eKind::kHeldByProgram,
     L"\"{holder}\" is using {name}. Close it, then start the installer again."},
    {nullptr, eKind::kProgramInUse,
     L"{name} is in use by another program, most likely VELK-360 itself. Close VELK-360 and any program that "
     L"may use the file, then start the installer again."},
    {nullptr, eKind::kInUse,
     L"{name} is in use by another program. Close the program that uses it, then start the installer again."},
    {nullptr, eKind::kDiskFull,
     L"There is not enough free space on the disk for {path}. Free some space, then start the installer "
     L"again."},
    {kElevationFailed, eKind::kDeclined,
     L"Administrator rights were not given, so nothing was installed for all users. Start the installer "
     L"again and confirm the prompt, or choose \"Install for current user only\"."},
    {nullptr, eKind::kNotAFolder,
     L"{path} is not a folder, but the installer needs a folder of that name. Move or rename it, then start "
     L"the installer again."},
    {nullptr, eKind::kLink,
     L"{path} is a link to another place, and an installer with administrator rights does not write through "
     L"links that a user may have made. Install without administrator rights, or remove the link."},
    {nullptr, eKind::kUserMayNot,
     L"Your own account could not write to {path}, so the installer does not write there for you with "
     L"administrator rights. Choose \"Install for all users\", or install without administrator rights."},
    {kWriteTempFailed, eKind::kNotAdminOnly,
     L"The USB driver setup was not started: its folder {path} could not be made so that only administrators "
     L"can change it. The program itself is installed; install the driver from the vendor's setup program."},
    {nullptr, eKind::kDenied,
     L"Windows denied access to {path}. Choose \"Install for current user only\", or ask an administrator to "
     L"install for all users."},
    {kProcessNotFound, eKind::kAny,
     L"The installer could not start itself with administrator rights from {path}. Copy the installer to a "
     L"local folder, start it from there, or choose \"Install for current user only\"."},
    {kThreadNotStarted, eKind::kAny,
     L"The installer could not start its work, as Windows is short of memory or other resources. Close some "
     L"programs, then start the installer again."},
    {nullptr, eKind::kNoReport,
     L"The installation with administrator rights failed (exit code {code}) without saying why."},
};

// The last resort: the system's message with the name.
const wchar_t* const kOtherWords = L"{message} ({path})";
const wchar_t* const kNoMessage = L"Windows answered with code {code} ({path}).";

std::wstring LastPart(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

eKind InUse(const sCause& cause)
{
    return IsSamePath(LastPart(cause.object), facts::kProgramFile) ? eKind::kProgramInUse : eKind::kInUse;
}

eKind KindOf(const cFailure& failure)
{
    const sCause& cause = failure.Cause();
    if (cause.code.kind == eCode::kExitCode)
        return eKind::kNoReport;
    if (cause.inUse || !cause.holder.empty())
    {
        if (cause.holderRunsIt)
            return eKind::kRunning;
        return cause.holder.empty() ? InUse(cause) : eKind::kHeldByProgram;
    }
    if (cause.code == NtStatus(cHeldEntry::kLinkRefused))
        return eKind::kLink;
    switch (AsWin32(cause.code))
    {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return eKind::kDiskFull;
    case ERROR_CANCELLED:
        return eKind::kDeclined;
    case ERROR_DIRECTORY:
        return eKind::kNotAFolder;
    case ERROR_INVALID_OWNER:
        return eKind::kNotAdminOnly;
    case ERROR_SHARING_VIOLATION:
        return InUse(cause);
    case ERROR_ACCESS_DENIED:
        return cause.operation == eOperation::kCheck ? eKind::kUserMayNot : eKind::kDenied;
    default:
        return eKind::kAny;
    }
}

std::wstring CodeInWords(const sSystemCode& code)
{
    const std::string text =
        code.kind == eCode::kExitCode ? Decimal(code.value) : "0x" + HexDigits(code.value, 8);
    return std::wstring(text.begin(), text.end());
}

std::wstring Filled(const wchar_t* words, const cFailure& failure)
{
    const sCause& cause = failure.Cause();
    const std::pair<const wchar_t*, std::wstring> fields[] = {
        {L"{path}", EscapedForPerson(cause.object)},
        {L"{name}", EscapedForPerson(LastPart(cause.object))},
        {L"{holder}", EscapedForPerson(cause.holder, 60)},
        {L"{message}", SystemMessage(cause.code)},
        {L"{code}", CodeInWords(cause.code)},
    };
    std::wstring filled;
    for (const wchar_t* at = words; *at != L'\0';)
    {
        bool replaced = false;
        for (const auto& [field, value] : fields)
            if (std::wcsncmp(at, field, std::wcslen(field)) == 0)
            {
                filled += value;
                at += std::wcslen(field);
                replaced = true;
                break;
            }
        if (!replaced)
            filled += *at++;
    }
    return filled;
}
} // namespace

std::wstring WordsFor(const cFailure& failure)
{
    const std::string text = failure.StepText();
    const eKind kind = KindOf(failure);
    for (const sWords& row : kWords)
        if ((row.text == nullptr || text == row.text) && (row.kind == eKind::kAny || row.kind == kind))
            return Filled(row.words, failure);
    if (failure.Cause().code.kind == eCode::kNone)
        return {};
    return Filled(SystemMessage(failure.Cause().code).empty() ? kNoMessage : kOtherWords, failure);
}

std::wstring SystemMessage(const sSystemCode& code)
{
    const DWORD error = AsWin32(code);
    const DWORD id = error != 0 ? error : code.value;
    if (code.kind == eCode::kNone || code.kind == eCode::kExitCode || id == 0)
        return {};
    wchar_t message[512];
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
                                              FORMAT_MESSAGE_MAX_WIDTH_MASK,
                                          nullptr, id, 0, message, 512, nullptr);
    std::wstring text(message, length);
    while (!text.empty() && (text.back() == L' ' || text.back() == L'\r' || text.back() == L'\n'))
        text.pop_back();
    return text;
}

} // namespace failure
