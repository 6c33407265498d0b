#include "FailureWords.h"

#include "install/failure/FailureTexts.h"
#include "install/failure/OutsideText.h"
#include "install/files/PathForms.h"
#include "install/files/cHeldEntry.h"

#include <cwchar>
#include <utility>

namespace failure
{
namespace
{
// The scopes that a row of words is for; a row for none of them is for every
// scope, also an unknown one.
enum eWhen : unsigned
{
    kAnyScope = 0,
    kForAllUsers = 1,
    kForCurrentUser = 2,
    kWithRights = 4,
    kWithoutRights = 8,
};

// One row: for a reason and the scopes it is for, the words. In the words,
// {path} is the object, {name} its last part, {holder} the program that
// holds it, {message} the system's message and {code} its code. The first
// row of the reason whose scopes hold is taken: the last row of each reason
// is for any scope.
struct sWords
{
    eReason reason;
    unsigned when;
    const wchar_t* words;
};

const sWords kWords[] = {
    {eReason::kDamaged, kAnyScope,
     L"The installer file is damaged, so nothing was installed. Download the installer again and start the "
     L"new copy."},
    {eReason::kCopyNotStarted, kForCurrentUser,
     L"The installer could not start itself with administrator rights from {path} to install the USB "
     L"driver. Copy the installer to a local folder and start it from there, or install without the USB "
     L"driver."},
    {eReason::kCopyNotStarted, kAnyScope,
     L"The installer could not start itself with administrator rights from {path}. Copy the installer to a "
     L"local folder, start it from there, or choose \"Install for current user only\"."},
    {eReason::kNoResources, kAnyScope,
     L"The installer could not start its work, as Windows is short of memory or other resources. Close some "
     L"programs, then start the installer again."},
    {eReason::kRunning, kAnyScope, L"VELK-360 is still running. Close it, then start the installer again."},
    {eReason::kHeldByProgram, kAnyScope,
     L"{holder} is using {name}. Close it, then start the installer again."},
    {eReason::kInUse, kAnyScope,
     L"{name} is in use by another program. Close the program that uses it, then start the installer "
     L"again."},
    {eReason::kDiskFull, kAnyScope,
     L"There is not enough free space on the disk for {path}. Free some space, then start the installer "
     L"again."},
    {eReason::kDeclined, kForAllUsers,
     L"Administrator rights were not given, so nothing was installed for all users. Start the installer "
     L"again and confirm the prompt, or choose \"Install for current user only\"."},
    {eReason::kDeclined, kAnyScope,
     L"Administrator rights were not given. Start the installer again and confirm the prompt."},
    {eReason::kNotAFolder, kAnyScope,
     L"{path} is not a folder, but the installer needs a folder of that name. Move or rename it, then start "
     L"the installer again."},
    {eReason::kLink, kForCurrentUser | kWithRights,
     L"{path} is a link to another place, and an installer with administrator rights does not write through "
     L"links that a user may have made. Install without administrator rights, or remove the link."},
    {eReason::kLink, kForAllUsers | kWithRights,
     L"{path} is a link to another place, and an installer with administrator rights does not write through "
     L"links that a user may have made. Remove the link, or choose \"Install for current user only\"."},
    {eReason::kLink, kAnyScope,
     L"{path} is a link to another place, and the installer writes only where a folder's own name leads, "
     L"never through a link. Remove the link, then start the installer again."},
    {eReason::kUserMayNot, kForCurrentUser | kWithRights,
     L"Your own account could not write to {path}, so the installer does not write there for you with "
     L"administrator rights. Choose \"Install for all users\", or install without administrator rights."},
    {eReason::kUserMayNot, kAnyScope,
     L"Your own account could not write to {path}, so the installer does not write there for you."},
    {eReason::kNotAdminOnly, kAnyScope,
     L"The USB driver setup was not started: its folder {path} could not be made so that only administrators "
     L"can change it. The program itself is installed; install the driver from the vendor's setup program."},
    {eReason::kDenied, kForAllUsers | kWithRights,
     L"Windows denied access to {path}, although the installer had administrator rights. Choose \"Install "
     L"for current user only\", or ask whoever manages this computer for access to it."},
    {eReason::kDenied, kForAllUsers,
     L"Windows denied access to {path}. Choose \"Install for current user only\", or ask an administrator to "
     L"install for all users."},
    {eReason::kDenied, kForCurrentUser | kWithRights,
     L"Windows denied access to {path}, although the installer had administrator rights. Choose \"Install "
     L"for all users\", or ask whoever manages this computer for access to it."},
    {eReason::kDenied, kForCurrentUser,
     L"Windows denied your account access to {path}. Choose \"Install for all users\", or ask an "
     L"administrator to give your account access to it."},
    {eReason::kDenied, kAnyScope, L"Windows denied access to {path}."},
    {eReason::kDriverDenied, kAnyScope,
     L"Windows denied access to {path}, so the USB driver setup was not started. The program itself is "
     L"installed; install the driver from the vendor's setup program."},
    {eReason::kNoReport, kForCurrentUser,
     L"The USB driver setup step, run with administrator rights, failed (exit code {code}) without saying "
     L"why. The program itself is installed."},
    {eReason::kNoReport, kAnyScope,
     L"The installation with administrator rights failed (exit code {code}) without saying why."},
    {eReason::kUnreported, kAnyScope,
     L"The installer with administrator rights ended without reporting its outcome (it may have been "
     L"stopped), so the installation is not known to be complete. Start the installer again."},
    {eReason::kSystemMessage, kAnyScope, L"Windows answered for {path}: {message}"},
    {eReason::kCodeOnly, kAnyScope,
     L"Windows answered for {path} with code {code}, which it has no message for."},
};

// The longest path and program name that the words show.
const size_t kLongestPath = 200;
const size_t kLongestProgramName = 60;

bool Holds(unsigned when, const std::optional<sScope>& scope)
{
    if (when == kAnyScope)
        return true;
    if (!scope)
        return false;
    return !((when & kForAllUsers) != 0 && !scope->allUsers) &&
           !((when & kForCurrentUser) != 0 && scope->allUsers) &&
           !((when & kWithRights) != 0 && !scope->elevated) &&
           !((when & kWithoutRights) != 0 && scope->elevated);
}

// Text from outside, as it stands in the words: in double quotes, escaped.
std::wstring Quoted(const std::wstring& text, size_t longest)
{
    return L"\"" + EscapedForPerson(text, longest) + L"\"";
}

// The program that holds the object: by its program file's name, with what it
// calls itself after it where that says more; by what it calls itself alone
// where its file is not known.
std::wstring HolderInWords(const sHolder& holder)
{
    const std::wstring file = Quoted(holder.file, kLongestProgramName);
    if (holder.title.empty() || IsSamePath(holder.title, holder.file))
        return L"The program " + file;
    const std::wstring title = Quoted(holder.title, kLongestProgramName);
    if (holder.file.empty())
        return L"A program that calls itself " + title;
    return L"The program " + file + L", which calls itself " + title + L",";
}

std::wstring CodeInWords(const sSystemCode& code)
{
    // Win32 errors and exit codes in decimal, as Windows writes them; the
    // others in hexadecimal.
    const std::string text = code.kind == eCode::kExitCode || code.kind == eCode::kWin32
                                 ? Decimal(code.value)
                                 : "0x" + HexDigits(code.value, 8);
    return std::wstring(text.begin(), text.end());
}

std::wstring Filled(const wchar_t* words, const sCause& cause)
{
    const std::pair<const wchar_t*, std::wstring> fields[] = {
        {L"{path}", Quoted(cause.object, kLongestPath)},
        {L"{name}", Quoted(LastPartOf(cause.object), kLongestPath)},
        {L"{holder}", HolderInWords(cause.holder)},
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

// What the system's answer itself says, where no other program's use of the
// object explains it.
eReason ReasonOfCode(const sCause& cause)
{
    if (cause.code == NtStatus(cHeldEntry::kLinkRefused))
        return eReason::kLink;
    switch (AsWin32(cause.code))
    {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return eReason::kDiskFull;
    case ERROR_CANCELLED:
        if (cause.operation == eOperation::kElevate)
            return eReason::kDeclined;
        break;
    case ERROR_DIRECTORY:
        return eReason::kNotAFolder;
    case ERROR_INVALID_OWNER:
        return eReason::kNotAdminOnly;
    case ERROR_SHARING_VIOLATION:
        return eReason::kInUse;
    case ERROR_ACCESS_DENIED:
        return cause.operation == eOperation::kCheck ? eReason::kUserMayNot : eReason::kDenied;
    default:
        break;
    }
    if (cause.code.kind == eCode::kNone)
        return eReason::kNone;
    return SystemMessage(cause.code).empty() ? eReason::kCodeOnly : eReason::kSystemMessage;
}
} // namespace

eReason ReasonFor(const cFailure& failure)
{
    switch (FactsOf(failure.StepId()).words)
    {
    case eWords::kDamaged:
        return eReason::kDamaged;
    case eWords::kCopyNotStarted:
        return eReason::kCopyNotStarted;
    case eWords::kNoResources:
        return eReason::kNoResources;
    case eWords::kUnexpected:
        return eReason::kNone;
    case eWords::kByCause:
    case eWords::kDriverStepByCause:
        break;
    }
    const sCause& cause = failure.Cause();
    if (cause.code.kind == eCode::kExitCode)
        return cause.code.value == 0 ? eReason::kUnreported : eReason::kNoReport;
    if (cause.use == eUse::kNone)
    {
        // Neither scope would give the driver setup step other rights: its
        // advice names neither.
        const eReason reason = ReasonOfCode(cause);
        return reason == eReason::kDenied && FactsOf(failure.StepId()).words == eWords::kDriverStepByCause
                   ? eReason::kDriverDenied
                   : reason;
    }
    // Only VELK-360's own program file runs as VELK-360.
    if ((cause.use == eUse::kRunning || cause.holderRunsIt) &&
        IsSamePath(LastPartOf(cause.object), facts::kProgramFile))
        return eReason::kRunning;
    return cause.holder.IsKnown() ? eReason::kHeldByProgram : eReason::kInUse;
}

std::wstring WordsFor(const cFailure& failure)
{
    const eReason reason = ReasonFor(failure);
    for (const sWords& row : kWords)
        if (row.reason == reason && Holds(row.when, failure.Cause().scope))
            return Filled(row.words, failure.Cause());
    return {};
}

std::wstring SystemMessage(const sSystemCode& code)
{
    // An HRESULT of no Win32 error may have a message of its own; an NTSTATUS
    // has one only as the Win32 error it stands for.
    const DWORD error = AsWin32(code);
    const DWORD id = error != 0 || code.kind != eCode::kHResult ? error : code.value;
    if (id == 0)
        return {};
    wchar_t message[512];
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
                                              FORMAT_MESSAGE_MAX_WIDTH_MASK,
                                          nullptr, id, 0, message, 512, nullptr);
    std::wstring text(message, length);
    while (!text.empty() && (text.back() == L' ' || text.back() == L'\r' || text.back() == L'\n'))
        text.pop_back();
    // A message with places to fill in ("Message 0x%1 not found in file %2.")
    // says nothing of this code.
    for (size_t at = text.find(L'%'); at != std::wstring::npos; at = text.find(L'%', at + 1))
        if (at + 1 < text.size() && text[at + 1] >= L'1' && text[at + 1] <= L'9')
            return {};
    return text;
}

} // namespace failure
