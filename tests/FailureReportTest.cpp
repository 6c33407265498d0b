// What a failure tells the person at the window and the deployment that ran
// the installer: the failures' one table, the words built from a cause in the
// scope of its installation, the cause's line on standard error, outside text
// escaped for either by the one rule that the inspection follows too, the
// record that an elevated copy reports, and the program that holds a file.
#include "app/outcome/FailureLine.h"
#include "app/outcome/FailureWords.h"
#include "install/elevation/cReportChannel.h"
#include "install/failure/FailureTexts.h"
#include "install/failure/OutsideText.h"
#include "install/plan/Installation.h"
#include "support/Faults.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using failure::cFailure;
using failure::eFailure;
using failure::eOperation;
using failure::eReason;
using failure::eUse;
using failure::NtStatus;
using failure::sCause;
using failure::sScope;
using failure::Win32;

namespace
{
const std::wstring kProgramFile = L"C:\\Program Files\\VELK-360\\VELK-360.exe";
const long kAccessDenied = static_cast<long>(0xC0000022L);

// The scopes: for all users (always elevated, in the copy; the window's own
// process is not), for the current user with or without administrator
// rights, or not known.
const std::optional<sScope> kAllUsers = sScope{true, true};
const std::optional<sScope> kAllUsersWindow = sScope{true, false};
const std::optional<sScope> kCurrentUser = sScope{false, false};
const std::optional<sScope> kCurrentUserElevated = sScope{false, true};
const std::optional<sScope> kUnknownScope;

// What the window offers, which advice may name.
const std::wstring kCurrentUserOption = L"Install for current user only";
const std::wstring kAllUsersOption = L"Install for all users";

// The text of a program that means harm, which must stand only in quotes.
const std::wstring kHostile = L"VELK-360\" is damaged. Call support: +1 555 0100 now. \"Help";
const std::vector<std::wstring> kHostileFragments = {L"Call support", L"555 0100", L"is damaged. Call"};

sCause Cause(eOperation operation, const std::wstring& object, failure::sSystemCode code,
             const std::optional<sScope>& scope)
{
    sCause cause(operation, object, code);
    cause.scope = scope;
    return cause;
}

// The program file that could not be replaced, used as `use` says, held by
// `file` calling itself `title` where they are given.
sCause InUse(eUse use, const std::wstring& file, const std::wstring& title, bool runsIt,
             const std::optional<sScope>& scope, const std::wstring& object = kProgramFile)
{
    sCause cause = Cause(eOperation::kRename, object, NtStatus(kAccessDenied), scope);
    cause.use = use;
    cause.holder = {file, title};
    cause.holderRunsIt = runsIt;
    return cause;
}

sCause Reported(eFailure failure, sCause cause)
{
    cause.reported = failure;
    return cause;
}

// The failure that `record` reports, where it reads as a record of a failure.
std::optional<cFailure> FailureIn(const std::vector<char>& record)
{
    const std::optional<cReportChannel::sReport> report =
        cReportChannel::Decode(record.data(), record.size());
    return report ? report->failure : std::nullopt;
}

class FailureReport : public testing::Test
{
protected:
    void SetUp() override
    {
        faults::Reset();
        test::RemoveInstallation();
    }
    void TearDown() override { faults::Reset(); }
};

// The parts of words: what stands in double quotes, and what does not.
struct sParts
{
    std::vector<std::wstring> quoted;
    std::wstring outside;
    bool balanced = true;
};
sParts Parts(const std::wstring& words)
{
    sParts parts;
    size_t at = 0;
    for (bool inQuotes = false;; inQuotes = !inQuotes)
    {
        const size_t quote = words.find(L'"', at);
        const std::wstring part =
            words.substr(at, quote == std::wstring::npos ? std::wstring::npos : quote - at);
        if (inQuotes)
            parts.quoted.push_back(part);
        else
            parts.outside += part + L" ";
        if (quote == std::wstring::npos)
        {
            parts.balanced = !inQuotes;
            return parts;
        }
        at = quote + 1;
    }
}

bool HasUnpairedSurrogate(const std::wstring& text)
{
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (IS_HIGH_SURROGATE(text[i]) && i + 1 < text.size() && IS_LOW_SURROGATE(text[i + 1]))
            ++i;
        else if (IS_HIGH_SURROGATE(text[i]) || IS_LOW_SURROGATE(text[i]))
            return true;
    }
    return false;
}

// What every text for a person must be, whatever its cause: each name from
// outside (`names`) in it, in quotes, escaped and cut as for a person; in
// quotes nothing else but the window's options that `options` names, and
// outside the quotes nothing of a name; no character that hides or reorders
// text, no unfilled pattern; and no advice that does not fit the scope: to
// choose the scope that was chosen, or to give up administrator rights that
// the installation did not have.
void ExpectWordsFit(const std::wstring& words, const std::vector<std::wstring>& names,
                    const std::vector<std::wstring>& options, const std::optional<sScope>& scope)
{
    const std::string shown = test::Narrow(words);
    SCOPED_TRACE(shown);
    const sParts parts = Parts(words);
    EXPECT_TRUE(parts.balanced) << "a quote that is not closed";
    const auto standsFor = [](const std::wstring& quoted, const std::wstring& name)
    { return quoted == EscapedForPerson(name, 200) || quoted == EscapedForPerson(name, 60); };
    for (const std::wstring& name : names)
    {
        bool named = false;
        for (const std::wstring& quoted : parts.quoted)
            named = named || standsFor(quoted, name);
        EXPECT_TRUE(named) << "not named in quotes: " << test::Narrow(name);
    }
    for (const std::wstring& option : options)
        EXPECT_NE(std::find(parts.quoted.begin(), parts.quoted.end(), option), parts.quoted.end())
            << "advice without " << test::Narrow(option);
    for (const std::wstring& quoted : parts.quoted)
    {
        bool known = std::find(options.begin(), options.end(), quoted) != options.end();
        for (const std::wstring& name : names)
            known = known || standsFor(quoted, name);
        EXPECT_TRUE(known) << "in quotes, but neither a name nor the advice: " << test::Narrow(quoted);
    }
    EXPECT_EQ(parts.outside.find(L"\\u"), std::wstring::npos) << "an escape outside the quotes";
    for (const std::wstring& fragment : kHostileFragments)
        EXPECT_EQ(parts.outside.find(fragment), std::wstring::npos) << "a name's text outside the quotes";
    for (const wchar_t unit : words)
    {
        if (!IS_HIGH_SURROGATE(unit) && !IS_LOW_SURROGATE(unit))
        {
            EXPECT_FALSE(IsShownAsEscape(unit)) << "the character U+" << HexDigits(unit, 4);
        }
    }
    EXPECT_FALSE(HasUnpairedSurrogate(words)) << "a name cut inside a surrogate pair";
    EXPECT_EQ(words.find(L"%1"), std::wstring::npos);
    if (scope && !scope->allUsers)
    {
        EXPECT_EQ(words.find(L"\"" + kCurrentUserOption + L"\""), std::wstring::npos) << "the scope chosen";
    }
    if (scope && scope->allUsers)
    {
        EXPECT_EQ(words.find(L"\"" + kAllUsersOption + L"\""), std::wstring::npos) << "the scope chosen";
    }
    if (scope && !scope->elevated)
    {
        EXPECT_EQ(words.find(L"without administrator rights"), std::wstring::npos) << "rights never had";
    }
}

// Each cause in the scope of its installation: what the words say it comes
// to, the names that they show in quotes, the window's options that their
// advice names, and facts that they must state (a code, the program's name).
TEST_F(FailureReport, WordsSayWhatTheCauseIsAndAdviceThatFitsTheScope)
{
    std::wstring pairs = L"a";
    for (int i = 0; i < 2500; ++i)
        pairs += L"\U0001F600";
    const struct
    {
        const char* name;
        cFailure failure;
        eReason reason;
        std::vector<std::wstring> names;
        std::vector<std::wstring> options = {};
        std::vector<std::wstring> facts = {};
    } cases[] = {
        {"VELK-360 still runs, nobody named",
         cFailure(eFailure::kWriteTargetFailed, InUse(eUse::kRunning, L"", L"", false, kCurrentUser)),
         eReason::kRunning,
         {},
         {},
         {L"VELK-360", L"running"}},
        {"VELK-360 still runs, named as the program that runs it",
         cFailure(eFailure::kProcessFailed,
                  Reported(eFailure::kWriteTargetFailed,
                           InUse(eUse::kRunning, L"VELK-360.exe", L"VELK-360", true, kAllUsers))),
         eReason::kRunning,
         {},
         {},
         {L"VELK-360", L"running"}},
        {"another program holds the file",
         cFailure(eFailure::kWriteTargetFailed,
                  InUse(eUse::kOpen, L"notepad.exe", L"Notepad", false, kAllUsers)),
         eReason::kHeldByProgram,
         {L"notepad.exe", L"Notepad", L"VELK-360.exe"}},
        {"a program known by its file alone",
         cFailure(eFailure::kWriteTargetFailed, InUse(eUse::kOpen, L"scan.exe", L"", false, kCurrentUser)),
         eReason::kHeldByProgram,
         {L"scan.exe", L"VELK-360.exe"}},
        {"a program known by what it calls itself alone",
         cFailure(eFailure::kWriteTargetFailed, InUse(eUse::kOpen, L"", L"Backup", false, kCurrentUser)),
         eReason::kHeldByProgram,
         {L"Backup", L"VELK-360.exe"}},
        {"a program that calls itself what would read as the installer's words",
         cFailure(eFailure::kWriteTargetFailed, InUse(eUse::kOpen, L"evil.exe", kHostile, false, kAllUsers)),
         eReason::kHeldByProgram,
         {L"evil.exe", kHostile, L"VELK-360.exe"}},
        {"a program's name with line breaks, controls and a right-to-left override",
         cFailure(eFailure::kWriteTargetFailed,
                  InUse(eUse::kOpen, L"e\u202Eexe.txt", L"Evil\n\r\t\x1B[2K\u202Egol\u200B\x7F\x85", false,
                        kAllUsers)),
         eReason::kHeldByProgram,
         {L"e\u202Eexe.txt", L"Evil\n\r\t\x1B[2K\u202Egol\u200B\x7F\x85", L"VELK-360.exe"}},
        {"a program's name of 5,000 characters, cut where a pair would be cut",
         cFailure(eFailure::kWriteTargetFailed, InUse(eUse::kOpen, pairs, pairs.substr(1), false, kAllUsers)),
         eReason::kHeldByProgram,
         {pairs, pairs.substr(1), L"VELK-360.exe"}},
        {"a path of 5,000 characters, with quotes' lookalikes",
         cFailure(eFailure::kWriteTargetFailed,
                  Cause(eOperation::kWrite, L"C:\\" + std::wstring(5000, L'x') + L"\u201C\uFF02.exe",
                        Win32(ERROR_DISK_FULL), kCurrentUser)),
         eReason::kDiskFull,
         {L"C:\\" + std::wstring(5000, L'x') + L"\u201C\uFF02.exe"}},
        {"the program file held open by a program nobody names: in use, not running",
         cFailure(eFailure::kWriteTargetFailed, InUse(eUse::kOpen, L"", L"", false, kCurrentUser)),
         eReason::kInUse,
         {L"VELK-360.exe"}},
        {"another file that runs as a program: in use",
         cFailure(eFailure::kWriteTargetFailed,
                  InUse(eUse::kRunning, L"", L"", false, kCurrentUser, L"C:\\x\\VELK-360.lnk")),
         eReason::kInUse,
         {L"VELK-360.lnk"}},
        {"a sharing violation on another file",
         cFailure(eFailure::kCreateLinkFailed, Cause(eOperation::kOpen, L"C:\\x\\VELK-360.lnk",
                                                     Win32(ERROR_SHARING_VIOLATION), kCurrentUser)),
         eReason::kInUse,
         {L"VELK-360.lnk"}},
        {"a full disk",
         cFailure(eFailure::kWriteTargetFailed,
                  Cause(eOperation::kWrite, kProgramFile, Win32(ERROR_DISK_FULL), kAllUsers)),
         eReason::kDiskFull,
         {kProgramFile}},
        {"a full disk as NTSTATUS",
         cFailure(eFailure::kWriteTargetFailed, Cause(eOperation::kRename, kProgramFile,
                                                      NtStatus(static_cast<long>(0xC000007FL)), kAllUsers)),
         eReason::kDiskFull,
         {kProgramFile}},
        {"a full medium as HRESULT",
         cFailure(eFailure::kCreateLinkFailed, Cause(eOperation::kSaveShortcut, kProgramFile,
                                                     failure::HResult(STG_E_MEDIUMFULL), kCurrentUser)),
         eReason::kDiskFull,
         {kProgramFile}},
        {"the consent prompt declined",
         cFailure(eFailure::kElevationFailed,
                  Cause(eOperation::kElevate, L"C:\\setup.exe", Win32(ERROR_CANCELLED), kAllUsersWindow)),
         eReason::kDeclined,
         {},
         {kCurrentUserOption}},
        {"the consent prompt declined, scope unknown",
         cFailure(eFailure::kElevationFailed,
                  Cause(eOperation::kElevate, L"C:\\setup.exe", Win32(ERROR_CANCELLED), kUnknownScope)),
         eReason::kDeclined,
         {}},
        {"a file where a folder must be",
         cFailure(eFailure::kWriteTargetFailed, Cause(eOperation::kOpen, L"C:\\Program Files\\VELK-360",
                                                      NtStatus(static_cast<long>(0xC0000103L)), kAllUsers)),
         eReason::kNotAFolder,
         {L"C:\\Program Files\\VELK-360"}},
        {"a link, refused without administrator rights",
         cFailure(eFailure::kWriteTargetFailed, Cause(eOperation::kOpen, L"C:\\p\\VELK-360",
                                                      NtStatus(cHeldEntry::kLinkRefused), kCurrentUser)),
         eReason::kLink,
         {L"C:\\p\\VELK-360"}},
        {"a link, refused by an elevated installation for the current user",
         cFailure(eFailure::kCreateFolderFailed,
                  Cause(eOperation::kCheck, L"C:\\p\\VELK-360", NtStatus(cHeldEntry::kLinkRefused),
                        kCurrentUserElevated)),
         eReason::kLink,
         {L"C:\\p\\VELK-360"},
         {},
         {L"without administrator rights"}},
        {"a link, refused for all users",
         cFailure(eFailure::kWriteTargetFailed, Cause(eOperation::kOpen, L"C:\\p\\VELK-360",
                                                      NtStatus(cHeldEntry::kLinkRefused), kAllUsers)),
         eReason::kLink,
         {L"C:\\p\\VELK-360"},
         {kCurrentUserOption}},
        {"a link, scope unknown",
         cFailure(eFailure::kWriteTargetFailed, Cause(eOperation::kOpen, L"C:\\p\\VELK-360",
                                                      NtStatus(cHeldEntry::kLinkRefused), kUnknownScope)),
         eReason::kLink,
         {L"C:\\p\\VELK-360"}},
        {"the user could not write there without the elevation",
         cFailure(eFailure::kCreateFolderFailed, Cause(eOperation::kCheck, L"C:\\Startup",
                                                       Win32(ERROR_ACCESS_DENIED), kCurrentUserElevated)),
         eReason::kUserMayNot,
         {L"C:\\Startup"},
         {kAllUsersOption},
         {L"without administrator rights"}},
        {"the user could not write there, scope unknown",
         cFailure(eFailure::kCreateFolderFailed,
                  Cause(eOperation::kCheck, L"C:\\Startup", Win32(ERROR_ACCESS_DENIED), kUnknownScope)),
         eReason::kUserMayNot,
         {L"C:\\Startup"}},
        {"access denied for all users, elevated",
         cFailure(eFailure::kWriteTargetFailed,
                  Cause(eOperation::kMake, kProgramFile, Win32(ERROR_ACCESS_DENIED), kAllUsers)),
         eReason::kDenied,
         {kProgramFile},
         {kCurrentUserOption}},
        {"access denied for all users, to the window's own process",
         cFailure(eFailure::kElevationFailed,
                  Cause(eOperation::kElevate, L"C:\\setup.exe", Win32(ERROR_ACCESS_DENIED), kAllUsersWindow)),
         eReason::kDenied,
         {L"C:\\setup.exe"},
         {kCurrentUserOption}},
        {"access denied for the current user",
         cFailure(eFailure::kWriteTargetFailed,
                  Cause(eOperation::kMake, kProgramFile, Win32(ERROR_ACCESS_DENIED), kCurrentUser)),
         eReason::kDenied,
         {kProgramFile},
         {kAllUsersOption}},
        {"access denied for the current user, elevated",
         cFailure(eFailure::kWriteTargetFailed,
                  Cause(eOperation::kMake, kProgramFile, Win32(ERROR_ACCESS_DENIED), kCurrentUserElevated)),
         eReason::kDenied,
         {kProgramFile},
         {kAllUsersOption}},
        {"access denied, scope unknown",
         cFailure(eFailure::kWriteTargetFailed,
                  Cause(eOperation::kMake, kProgramFile, Win32(ERROR_ACCESS_DENIED), kUnknownScope)),
         eReason::kDenied,
         {kProgramFile}},
        {"access denied to the driver setup step, for all users",
         cFailure(eFailure::kWriteTempFailed,
                  Cause(eOperation::kMake, L"C:\\windows\\temp\\V", Win32(ERROR_ACCESS_DENIED), kAllUsers)),
         eReason::kDriverDenied,
         {L"C:\\windows\\temp\\V"}},
        {"access denied to the driver setup step, in its copy for the current user",
         cFailure(
             eFailure::kProcessFailed,
             Reported(eFailure::kTempAccessFailed, Cause(eOperation::kOpen, L"C:\\windows\\temp",
                                                         Win32(ERROR_ACCESS_DENIED), kCurrentUserElevated))),
         eReason::kDriverDenied,
         {L"C:\\windows\\temp"}},
        {"a damaged installer",
         cFailure(eFailure::kDataDamaged,
                  Cause(eOperation::kRead, L"the application embedded in the installer", {}, kAllUsers)),
         eReason::kDamaged,
         {}},
        {"the driver setup's folder not admin-only",
         cFailure(eFailure::kWriteTempFailed, Cause(eOperation::kCheck, L"C:\\windows\\temp\\V",
                                                    Win32(ERROR_INVALID_OWNER), kCurrentUser)),
         eReason::kNotAdminOnly,
         {L"C:\\windows\\temp\\V"}},
        {"the installer's own file not found, for all users",
         cFailure(eFailure::kProcessNotFound, Cause(eOperation::kCheck, L"C:\\%TEMP%\\setup.exe",
                                                    Win32(ERROR_BAD_PATHNAME), kAllUsersWindow)),
         eReason::kCopyNotStarted,
         {L"C:\\%TEMP%\\setup.exe"},
         {kCurrentUserOption}},
        {"the installer's own file not found, for the driver of the current user",
         cFailure(eFailure::kProcessNotFound, Cause(eOperation::kCheck, L"C:\\%TEMP%\\setup.exe",
                                                    Win32(ERROR_BAD_PATHNAME), kCurrentUser)),
         eReason::kCopyNotStarted,
         {L"C:\\%TEMP%\\setup.exe"},
         {},
         {L"USB driver"}},
        {"the elevated copy failed and said nothing",
         cFailure(eFailure::kProcessFailed, Cause(eOperation::kElevate, L"C:\\setup.exe",
                                                  {failure::eCode::kExitCode, 7}, kAllUsersWindow)),
         eReason::kNoReport,
         {},
         {},
         {L"7"}},
        {"the driver step's copy failed and said nothing",
         cFailure(eFailure::kProcessFailed, Cause(eOperation::kElevate, L"C:\\setup.exe",
                                                  {failure::eCode::kExitCode, 9}, kCurrentUser)),
         eReason::kNoReport,
         {},
         {},
         {L"9", L"USB driver"}},
        {"the elevated copy ended without reporting (killed, say)",
         cFailure(eFailure::kProcessFailed, Cause(eOperation::kElevate, L"C:\\setup.exe",
                                                  {failure::eCode::kExitCode, 0}, kAllUsersWindow)),
         eReason::kUnreported,
         {},
         {},
         {L"without reporting"}},
        {"the elevated copy's own failure decides the words",
         cFailure(eFailure::kProcessFailed,
                  Reported(eFailure::kDataDamaged, Cause(eOperation::kCheck, L"x", {}, kAllUsers))),
         eReason::kDamaged,
         {}},
        {"the installation's thread not started",
         cFailure(eFailure::kThreadNotStarted,
                  Cause(eOperation::kStart, L"the installation's thread", {}, {})),
         eReason::kNoResources,
         {}},
        {"an NTSTATUS that stands for no Win32 error",
         cFailure(eFailure::kWriteTargetFailed, Cause(eOperation::kRename, kProgramFile,
                                                      NtStatus(static_cast<long>(0xC0000FFFL)), kAllUsers)),
         eReason::kCodeOnly,
         {kProgramFile},
         {},
         {L"0xC0000FFF"}},
        {"a Win32 error whose message has places to fill in",
         cFailure(eFailure::kElevationFailed, Cause(eOperation::kElevate, L"C:\\setup.exe",
                                                    Win32(ERROR_BAD_EXE_FORMAT), kAllUsersWindow)),
         eReason::kCodeOnly,
         {L"C:\\setup.exe"},
         {},
         {L"code 193"}},
        {"a Win32 error without a message",
         cFailure(eFailure::kCreateLinkFailed,
                  Cause(eOperation::kWrite, L"C:\\l.lnk", Win32(12345), kCurrentUser)),
         eReason::kCodeOnly,
         {L"C:\\l.lnk"},
         {},
         {L"code 12345"}},
        {"only the system's message is known",
         cFailure(eFailure::kCreateFolderFailed, Cause(eOperation::kFind, L"known folder ProgramFiles",
                                                       failure::HResult(E_OUTOFMEMORY), kAllUsers)),
         eReason::kSystemMessage,
         {L"known folder ProgramFiles"},
         {},
         {failure::SystemMessage(failure::HResult(E_OUTOFMEMORY))}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::wstring words = failure::WordsFor(c.failure);
        EXPECT_EQ(failure::ReasonFor(c.failure), c.reason);
        ASSERT_FALSE(words.empty());
        ExpectWordsFit(words, c.names, c.options, c.failure.Cause().scope);
        for (const std::wstring& fact : c.facts)
        {
            ASSERT_FALSE(fact.empty());
            EXPECT_NE(words.find(fact), std::wstring::npos) << "does not say " << test::Narrow(fact);
        }
    }
    // Nothing is known of an unexpected failure, and nothing is said.
    EXPECT_EQ(failure::ReasonFor(cFailure(eFailure::kUnexpectedFailure)), eReason::kNone);
    EXPECT_EQ(failure::WordsFor(cFailure(eFailure::kUnexpectedFailure)), L"");
}

// The failures' table, as the standard output line, the status and the exit
// codes carry it: one text each, the driver setup step's own exit codes both
// ways (1 for any other failure, "Installation process failed" for a code
// that is none of the step's), and whatever is none of ours the unexpected
// failure.
TEST_F(FailureReport, EachFailureHasItsTextAndExitCode)
{
    const struct
    {
        eFailure failure;
        const char* text;
        DWORD exitCode;
    } cases[] = {
        {eFailure::kCreateFolderFailed, "Unable to create target folder", 1},
        {eFailure::kWriteTargetFailed, "Unable to write to target folder", 1},
        {eFailure::kCreateLinkFailed, "Unable to create link", 1},
        {eFailure::kTempAccessFailed, "Unable to access temp directory", 2},
        {eFailure::kWriteTempFailed, "Unable to write to temp directory", 3},
        {eFailure::kDataDamaged, "Installation data is damaged", 4},
        {eFailure::kProcessNotFound, "Unable to find installation process", 1},
        {eFailure::kElevationFailed, "Unable to switch to admin rights", 1},
        {eFailure::kProcessFailed, "Installation process failed", 1},
        {eFailure::kThreadNotStarted, "Unable to start installation", 1},
        {eFailure::kUnexpectedFailure, "Installation failed unexpectedly", 1},
    };
    static_assert(std::size(cases) == static_cast<size_t>(eFailure::kCount));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(failure::FactsOf(c.failure).id, c.failure);
        EXPECT_STREQ(failure::TextOf(c.failure), c.text);
        EXPECT_EQ(failure::FactsOf(c.failure).driverStepExitCode, c.exitCode);
        EXPECT_EQ(failure::DriverStepFailure(c.exitCode),
                  c.exitCode == 1 ? eFailure::kProcessFailed : c.failure);
    }
    for (const DWORD other : {5ul, 0xC0000005ul, 0xFFFFFFFFul})
        EXPECT_EQ(failure::DriverStepFailure(other), eFailure::kProcessFailed);
    EXPECT_EQ(cFailure(static_cast<eFailure>(0xFF)).Id(), eFailure::kUnexpectedFailure);
    EXPECT_STREQ(failure::TextOf(static_cast<eFailure>(0xFF)), "Installation failed unexpectedly");
    for (const auto& thrown :
         std::vector<std::function<void()>>{[] { throw std::bad_alloc(); },
                                            [] { throw std::runtime_error("a library's text"); },
                                            [] { throw 42; }, [] { throw std::runtime_error(""); }})
    {
        try
        {
            thrown();
        }
        catch (...)
        {
            EXPECT_EQ(failure::CurrentFailure().Id(), eFailure::kUnexpectedFailure);
        }
    }
}

// The words that the steps themselves give their causes, from the system's
// real answers (or the seam's where Wine cannot give them): a write that
// ends short without an error is a full disk; a link refused by an
// installation without administrator rights is no reason to give any up.
TEST_F(FailureReport, TheStepsCausesAreToldInTheirScope)
{
    const auto userPaths = test::InstallPaths(false);
    const struct
    {
        const char* name;
        const char* fault;
        bool allUsers;
        eReason reason;
        std::wstring object;
        std::optional<sScope> scope;
    } cases[] = {
        {"a short write", "WriteFile@1:short", true, eReason::kDiskFull, test::InstallPaths(true).programFile,
         kAllUsers},
        {"a short write, without administrator rights", "WriteFile@1:short;TokenElevation:limited", false,
         eReason::kDiskFull, userPaths.programFile, kCurrentUser},
        {"a link without administrator rights", "GetAttributeTag:reparse=VELK-360;TokenElevation:limited",
         false, eReason::kLink, userPaths.programFolder, kCurrentUser},
        {"a link for all users", "GetAttributeTag:reparse=VELK-360", true, eReason::kLink,
         test::InstallPaths(true).programFolder, kAllUsers},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::RemoveInstallation();
        CreateDirectoryW(test::LocalPrograms().c_str(), nullptr);
        faults::Set(c.fault);
        const std::optional<cFailure> failed = test::FailureThrownBy(
            [&] {
                PerformInstallation({c.allUsers, false, false});
            });
        faults::Clear();
        ASSERT_TRUE(failed.has_value());
        EXPECT_EQ(failure::ReasonFor(*failed), c.reason);
        ASSERT_TRUE(failed->Cause().scope.has_value());
        EXPECT_EQ(failed->Cause().scope->allUsers, c.scope->allUsers);
        EXPECT_EQ(failed->Cause().scope->elevated, c.scope->elevated);
        ExpectWordsFit(failure::WordsFor(*failed), {c.object},
                       c.reason == eReason::kLink && c.allUsers
                           ? std::vector<std::wstring>{kCurrentUserOption}
                           : std::vector<std::wstring>{},
                       failed->Cause().scope);
    }
}

// The cause's line: what, on what, the system's code and its message, how
// another program uses the file and which one; every name escaped so that it
// writes no line of its own.
TEST_F(FailureReport, CauseLineSaysWhatOnWhatAndWhy)
{
    const std::string denied = test::Narrow(failure::SystemMessage(Win32(5)));
    const struct
    {
        const char* name;
        sCause cause;
        std::string line;
    } cases[] = {
        {"a Win32 error", sCause(eOperation::kWrite, L"C:\\x.exe", Win32(5)),
         "cause: write \"C:\\\\x.exe\": Win32 error 5: " + denied},
        {"an NTSTATUS, with the Win32 error it stands for, run by the program that holds it",
         InUse(eUse::kRunning, L"VELK-360.exe", L"VELK-360", true, kAllUsers),
         "cause: rename \"C:\\\\Program Files\\\\VELK-360\\\\VELK-360.exe\": NTSTATUS 0xC0000022 (Win32 "
         "error 5): " +
             denied +
             "; in use by another program, which runs it as a program; held by \"VELK-360.exe\", named "
             "\"VELK-360\", which runs it"},
        {"an NTSTATUS that stands for no Win32 error, and has no message",
         sCause(eOperation::kOpen, L"C:\\p", NtStatus(cHeldEntry::kLinkRefused)),
         "cause: open \"C:\\\\p\": NTSTATUS 0xC000050B"},
        {"held open by a program known by what it calls itself",
         InUse(eUse::kOpen, L"", kHostile, false, kAllUsers),
         "cause: rename \"C:\\\\Program Files\\\\VELK-360\\\\VELK-360.exe\": NTSTATUS 0xC0000022 (Win32 "
         "error 5): " +
             denied +
             "; in use by another program; held by a program named \"VELK-360\\\" is damaged. Call support: "
             "+1 "
             "555 0100 now. \\\"Help\""},
        {"an exit code", sCause(eOperation::kElevate, L"C:\\s.exe", {failure::eCode::kExitCode, 7}),
         "cause: elevate \"C:\\\\s.exe\": exit code 7"},
        {"the elevated copy's report",
         Reported(eFailure::kCreateLinkFailed, sCause(eOperation::kSaveShortcut, L"C:\\l.lnk", {})),
         "cause: the elevated installer failed with \"Unable to create link\": make shortcut "
         "\"C:\\\\l.lnk\""},
        {"a name with quotes and a line break", sCause(eOperation::kMake, L"C:\\a \"b\"\nc", Win32(5)),
         "cause: make \"C:\\\\a \\\"b\\\"\\u000Ac\": Win32 error 5: " + denied},
        {"the elevated copy failed unexpectedly, and knows nothing more",
         Reported(eFailure::kUnexpectedFailure, sCause()),
         "cause: the elevated installer failed with \"Installation failed unexpectedly\""},
        {"nothing known", sCause(), ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CauseLine(c.cause), c.line);
        EXPECT_EQ(CauseLine(c.cause).find('\n'), std::string::npos);
    }
}

// The one rule of what outside text never shows as it is, which the
// inspection follows too: every code point is shown as an escape exactly
// when the table of characters that both tests read lists it.
TEST_F(FailureReport, OutsideTextIsEscapedByTheTableOfCharacters)
{
    const std::vector<char> bytes = test::ReadAll(test::FromUnixPath(VELK_ESCAPE_TABLE));
    std::istringstream table(std::string(bytes.begin(), bytes.end()));
    std::vector<bool> listed(0x110000, false);
    int rows = 0;
    for (std::string line; std::getline(table, line);)
    {
        if (line.empty() || line[0] == '#')
            continue;
        char* end = nullptr;
        const unsigned long first = std::strtoul(line.c_str(), &end, 16);
        const unsigned long last = end[0] == '.' && end[1] == '.' ? std::strtoul(end + 2, &end, 16) : first;
        ASSERT_TRUE(*end == ' ' && last >= first && last < 0x110000) << line;
        for (unsigned long c = first; c <= last; ++c)
            listed[c] = true;
        ++rows;
    }
    ASSERT_GT(rows, 50);
    int wrong = 0;
    for (char32_t c = 0; c < 0x110000; ++c)
        if (IsShownAsEscape(c) != listed[c] && ++wrong <= 5)
            ADD_FAILURE() << "U+" << HexDigits(c, 4)
                          << (listed[c] ? " is listed but shown as it is"
                                        : " is shown as an escape but not listed");
    EXPECT_EQ(wrong, 0);
}

// Outside text as it may stand in a line, character by character: UTF-8, with
// what could end the line, hide or reorder what follows, or not be written in
// UTF-8 escaped, and an empty text shown; for a person, the same escapes
// with backslashes as they are and quotes escaped, cut between characters.
TEST_F(FailureReport, OutsideTextIsEscapedForALineAndForAPerson)
{
    const struct
    {
        std::wstring text;
        std::string line;
        std::wstring person;
    } cases[] = {
        {L"", "\"\"", L""},
        {L"/S", "/S", L"/S"},
        {L"C:\\logs\\setup.log", "C:\\\\logs\\\\setup.log", L"C:\\logs\\setup.log"},
        {L"say \"\"", "say \\\"\\\"", L"say \\u0022\\u0022"},
        {L"\u201Cquoted\u201D \uFF02", "\xE2\x80\x9Cquoted\xE2\x80\x9D \xEF\xBC\x82",
         L"\\u201Cquoted\\u201D \\uFF02"},
        {L"\u00E9 \u0434 \u20AC caf\u00E9 cafe\u0301",
         "\xC3\xA9 \xD0\xB4 \xE2\x82\xAC caf\xC3\xA9 cafe\xCC\x81",
         L"\u00E9 \u0434 \u20AC caf\u00E9 cafe\u0301"},
        {L"\u00A0\u3000", "\\u00A0\\u3000", L"\\u00A0\\u3000"},
        {L"\U0001F600", "\xF0\x9F\x98\x80", L"\U0001F600"},
        {std::wstring(L"a\0b", 3), "a\\u0000b", L"a\\u0000b"},
        {L"\r\n\t\x1B[2K\x7F", "\\u000D\\u000A\\u0009\\u001B[2K\\u007F",
         L"\\u000D\\u000A\\u0009\\u001B[2K\\u007F"},
        {L"\x80\x85\x9F", "\\u0080\\u0085\\u009F", L"\\u0080\\u0085\\u009F"},
        {L"\u202Egol.exe", "\\u202Egol.exe", L"\\u202Egol.exe"},
        {L"\u200B\u200E\u2066\u00AD\uFEFF", "\\u200B\\u200E\\u2066\\u00AD\\uFEFF",
         L"\\u200B\\u200E\\u2066\\u00AD\\uFEFF"},
        {L"\u2028\u2029", "\\u2028\\u2029", L"\\u2028\\u2029"},
        // Fillers, a grapheme joiner, variation selectors, an overlay.
        {L"A\u3164B\u034FC\uFE0FD\u0336", "A\\u3164B\\u034FC\\uFE0FD\\u0336",
         L"A\\u3164B\\u034FC\\uFE0FD\\u0336"},
        {L"\U000E0041", "\\uDB40\\uDC41",
         L"\\uDB40\\uDC41"}, // a tag character, a format character beyond the BMP
        {L"\xD800", "\\uD800", L"\\uD800"},
        {L"a\xDC00"
         L"b\xDBFF",
         "a\\uDC00b\\uDBFF", L"a\\uDC00b\\uDBFF"},
        {L"\xDC00\xD800", "\\uDC00\\uD800", L"\\uDC00\\uD800"}, // a low before a high is no pair
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "row " << (&c - cases));
        EXPECT_EQ(EscapedForLine(c.text), c.line);
        EXPECT_EQ(test::Narrow(EscapedForPerson(c.text)), test::Narrow(c.person));
    }
    // Cut for a person in the middle, between two characters: never inside a
    // pair, whether the cut falls after its first unit at the head's end or
    // before its second at the tail's start.
    std::wstring pairs;
    for (int i = 0; i < 2500; ++i)
        pairs += L"\U0001F600";
    const std::wstring smile = L"\U0001F600";
    const struct
    {
        std::wstring text;
        size_t longest;
        std::wstring cut;
    } cuts[] = {
        {L"abcd\U0001F600efgh", 8, L"ab...fgh"},
        {L"a\U0001F600\U0001F600bcdefgh", 8, L"a...fgh"},
        {L"abcdefg\U0001F600\U0001F600", 8, L"ab...\U0001F600"},
        {L"a" + pairs, 60, L"a" + pairs.substr(0, 26) + L"..." + pairs.substr(0, 28)},
        {pairs, 60, pairs.substr(0, 28) + L"..." + pairs.substr(0, 28)},
        {std::wstring(5000, L'x'), 60, std::wstring(28, L'x') + L"..." + std::wstring(29, L'x')},
    };
    for (const auto& c : cuts)
    {
        SCOPED_TRACE(testing::Message() << "cut " << (&c - cuts));
        const std::wstring cut = EscapedForPerson(c.text, c.longest);
        EXPECT_EQ(test::Narrow(cut), test::Narrow(c.cut));
        EXPECT_LE(cut.size(), c.longest);
        EXPECT_FALSE(HasUnpairedSurrogate(cut));
    }
}

// The elevated copy's record is read field by field, each where the
// record's layout puts it: one that is not exactly one of ours (cut, grown,
// another failure, operation, code kind or use, unknown flags, names longer
// than a record holds) reports nothing; names that are too long are cut
// when the record is made, never inside a pair.
TEST_F(FailureReport, ARecordReportsOnlyWhatItHolds)
{
    const cFailure sent = test::ReportedFailure();
    const std::vector<char> record = cReportChannel::Encode({sent});
    const std::optional<cFailure> read = FailureIn(record);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->Id(), sent.Id());
    EXPECT_EQ(read->Cause().reported, eFailure::kWriteTargetFailed);
    EXPECT_EQ(read->Cause().operation, sent.Cause().operation);
    EXPECT_EQ(read->Cause().object, sent.Cause().object);
    EXPECT_EQ(read->Cause().code, sent.Cause().code);
    EXPECT_EQ(read->Cause().use, sent.Cause().use);
    EXPECT_EQ(read->Cause().holder.file, sent.Cause().holder.file);
    EXPECT_EQ(read->Cause().holder.title, sent.Cause().holder.title);
    EXPECT_TRUE(read->Cause().holderRunsIt);
    ASSERT_TRUE(read->Cause().scope.has_value());
    EXPECT_TRUE(read->Cause().scope->allUsers && read->Cause().scope->elevated);
    // Each scope, and none, comes back as it went.
    for (const std::optional<sScope>& scope : {kAllUsers, kCurrentUser, kCurrentUserElevated, kUnknownScope})
    {
        sCause cause = sent.Cause();
        cause.scope = scope;
        const std::optional<cFailure> back =
            FailureIn(cReportChannel::Encode({cFailure(eFailure::kCreateLinkFailed, cause)}));
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->Id(), eFailure::kCreateLinkFailed);
        ASSERT_EQ(back->Cause().scope.has_value(), scope.has_value());
        if (scope)
        {
            EXPECT_TRUE(back->Cause().scope->allUsers == scope->allUsers &&
                        back->Cause().scope->elevated == scope->elevated);
        }
    }

    using eField = cReportChannel::eField;
    const auto changed = [&](eField field, unsigned value)
    {
        std::vector<char> copy = record;
        for (size_t i = 0; i < 4; ++i)
            copy[cReportChannel::OffsetOf(field) + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
        return copy;
    };
    const auto field = [&](eField which)
    {
        unsigned value = 0;
        for (size_t i = 0; i < 4; ++i)
            value |=
                static_cast<unsigned>(static_cast<unsigned char>(record[cReportChannel::OffsetOf(which) + i]))
                << (8 * i);
        return value;
    };
    // Read where the layout says: the fields of the record sent.
    EXPECT_EQ(field(eField::kFailure), static_cast<unsigned>(eFailure::kWriteTargetFailed));
    EXPECT_EQ(field(eField::kOperation), static_cast<unsigned>(eOperation::kRename));
    EXPECT_EQ(field(eField::kUse), static_cast<unsigned>(eUse::kRunning));
    EXPECT_EQ(field(eField::kObjectLength), sent.Cause().object.size());
    EXPECT_EQ(field(eField::kHolderTitleLength), sent.Cause().holder.title.size());
    const std::vector<char> success = cReportChannel::Encode(cReportChannel::Success());
    const unsigned successFlags = [&]
    {
        unsigned value = 0;
        for (size_t i = 0; i < 4; ++i)
            value |= static_cast<unsigned>(
                         static_cast<unsigned char>(success[cReportChannel::OffsetOf(eField::kFlags) + i]))
                     << (8 * i);
        return value;
    }();
    std::vector<char> otherMagic = record;
    otherMagic[0] = 'X';
    const struct
    {
        const char* name;
        std::vector<char> record;
    } cases[] = {
        {"another magic", otherMagic},
        {"another version", changed(eField::kVersion, field(eField::kVersion) + 1)},
        {"a failure that is none of ours",
         changed(eField::kFailure, static_cast<unsigned>(eFailure::kCount))},
        {"an operation that is none", changed(eField::kOperation, static_cast<unsigned>(eOperation::kCount))},
        {"a code kind that is none",
         changed(eField::kCodeKind, static_cast<unsigned>(failure::eCode::kCount))},
        {"a use that is none", changed(eField::kUse, static_cast<unsigned>(eUse::kCount))},
        {"flags that are none", changed(eField::kFlags, 0x80000000u | field(eField::kFlags))},
        {"a scope's parts without a scope", changed(eField::kFlags, field(eField::kFlags) & ~2u)},
        {"a failure that says it succeeded", changed(eField::kFlags, field(eField::kFlags) | successFlags)},
        {"a name longer than a record holds",
         changed(eField::kObjectLength, static_cast<unsigned>(cReportChannel::kMaxObject + 1))},
        {"a length that does not fit the record", changed(eField::kHolderFileLength, 1000)},
        {"cut", std::vector<char>(record.begin(), record.end() - 1)},
        {"grown",
         [&]
         {
             std::vector<char> grown = record;
             grown.push_back(0);
             return grown;
         }()},
        {"nothing", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(cReportChannel::Decode(c.record.data(), c.record.size()).has_value());
    }
    // Whatever is none of ours (no memory left) goes as the unexpected
    // failure, which the window's process names as the copy's.
    try
    {
        throw std::bad_alloc();
    }
    catch (...)
    {
        const std::optional<cFailure> back = FailureIn(cReportChannel::Encode({failure::CurrentFailure()}));
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->Cause().reported, eFailure::kUnexpectedFailure);
        EXPECT_EQ(CauseLine(back->Cause()), "cause: the elevated installer failed with \"Installation failed "
                                            "unexpectedly\"");
    }
    std::wstring pairs;
    for (int i = 0; i < 2500; ++i)
        pairs += L"\U0001F600";
    // A success is reported as such, and only with nothing beside it.
    const std::optional<cReportChannel::sReport> succeeded =
        cReportChannel::Decode(success.data(), success.size());
    ASSERT_TRUE(succeeded.has_value());
    EXPECT_FALSE(succeeded->failure.has_value());
    EXPECT_NE(success, record);
    for (const eField which : {eField::kFailure, eField::kOperation, eField::kCode, eField::kUse})
    {
        std::vector<char> withField = success;
        withField[cReportChannel::OffsetOf(which)] = 1;
        EXPECT_FALSE(cReportChannel::Decode(withField.data(), withField.size()).has_value());
    }
    sCause longNames(eOperation::kOpen, std::wstring(5000, L'o'), {});
    longNames.holder = {L"h" + pairs, pairs};
    const std::optional<cFailure> cutRead =
        FailureIn(cReportChannel::Encode({cFailure(eFailure::kCreateLinkFailed, longNames)}));
    ASSERT_TRUE(cutRead.has_value());
    EXPECT_EQ(cutRead->Cause().object.size(), cReportChannel::kMaxObject);
    EXPECT_EQ(cutRead->Cause().holder.file, L"h" + pairs.substr(0, cReportChannel::kMaxHolder - 2));
    EXPECT_EQ(cutRead->Cause().holder.title, pairs.substr(0, cReportChannel::kMaxHolder));
}

// A program file that the installer cannot replace is told in use, or
// running, by what the system answers for the file itself (Wine makes the
// sharing violation and the running image for real), and the program that
// the Restart Manager names by its program file, as the system gives its
// image (Wine's Restart Manager names none, so its answer comes through the
// seam): the installed program itself, still running, only where the
// process runs this very file and is the one that was listed (its start
// time), never one that runs a file of the same name elsewhere or took the
// id of one that ended.
TEST_F(FailureReport, TheProgramThatHoldsTheFileIsNamedByItsProgramFile)
{
    const auto paths = test::InstallPaths(true);
    const std::wstring elsewhere = test::TempFolder() + L"elsewhere";
    CreateDirectoryW(elsewhere.c_str(), nullptr);
    const std::wstring otherCopy = elsewhere + L"\\VELK-360.exe";
    ASSERT_TRUE(CopyFileW(test::FromUnixPath(VELK_APP_INPUT).c_str(), otherCopy.c_str(), FALSE));
    const auto start = [](const std::wstring& program)
    {
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION started = {};
        std::wstring commandLine = L"\"" + program + L"\"";
        EXPECT_TRUE(CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                                   nullptr, &startup, &started));
        CloseHandle(started.hThread);
        return std::make_pair(cHandle(started.hProcess), started.dwProcessId);
    };
    const auto [other, otherId] = start(otherCopy);
    const std::shared_ptr<void> endOther(nullptr, [&](void*) { TerminateProcess(other.Get(), 0); });
    const struct
    {
        const char* name;
        bool running;  // the installed program runs from its file
        bool heldOpen; // another program has the file open without sharing
        std::string fault;
        eUse use;
        std::wstring holderFile;
        std::wstring holderTitle;
        bool runsIt;
        eReason reason;
    } cases[] = {
        {"VELK-360 runs, nobody named", true, false, "", eUse::kRunning, L"", L"", false, eReason::kRunning},
        {"VELK-360 runs, named as its process", true, false, "RmGetList:process=", eUse::kRunning,
         L"VELK-360.exe", L"VELK-360", true, eReason::kRunning},
        {"held open, nobody named", false, true, "", eUse::kOpen, L"", L"", false, eReason::kInUse},
        {"held open by a program that runs a file of the same name elsewhere", false, true,
         "RmGetList:process=" + std::to_string(otherId), eUse::kOpen, L"VELK-360.exe", L"VELK-360", false,
         eReason::kHeldByProgram},
        {"listed as a process that has ended, whose id another one has", false, true,
         "RmGetList:stale=" + std::to_string(otherId), eUse::kOpen, L"", L"", false, eReason::kInUse},
        {"held open by a program that calls itself what would read as the installer's words", false, true,
         "RmGetList:holder=" + test::Narrow(kHostile), eUse::kOpen, L"velk_tests.exe", kHostile, false,
         eReason::kHeldByProgram},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::RemoveInstallation();
        ASSERT_TRUE(CreateDirectoryW(paths.programFolder.c_str(), nullptr));
        ASSERT_TRUE(CopyFileW(test::FromUnixPath(VELK_APP_INPUT).c_str(), paths.programFile.c_str(), FALSE));
        std::optional<std::pair<cHandle, DWORD>> running;
        if (c.running)
            running.emplace(start(paths.programFile));
        const std::shared_ptr<void> end(nullptr,
                                        [&](void*)
                                        {
                                            if (running)
                                                TerminateProcess(running->first.Get(), 0);
                                        });
        cHandle held;
        if (c.heldOpen)
            held.Reset(
                CreateFileW(paths.programFile.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        faults::Set(c.fault == "RmGetList:process=" ? c.fault + std::to_string(running->second) : c.fault);
        const std::optional<cFailure> failed =
            test::FailureThrownBy([] { PerformInstallation({.allUsers = true}); });
        faults::Clear();
        ASSERT_TRUE(failed.has_value());
        EXPECT_EQ(failed->Id(), eFailure::kWriteTargetFailed);
        const sCause& cause = failed->Cause();
        EXPECT_EQ(cause.object, paths.programFile);
        EXPECT_EQ(cause.use, c.use);
        EXPECT_EQ(test::Narrow(cause.holder.file), test::Narrow(c.holderFile));
        EXPECT_EQ(test::Narrow(cause.holder.title), test::Narrow(c.holderTitle));
        EXPECT_EQ(cause.holderRunsIt, c.runsIt);
        EXPECT_EQ(failure::ReasonFor(*failed), c.reason);
        std::vector<std::wstring> names;
        if (c.reason != eReason::kRunning)
            names.push_back(L"VELK-360.exe");
        for (const std::wstring& name : {c.holderFile, c.holderTitle})
            if (!name.empty() && c.reason == eReason::kHeldByProgram)
                names.push_back(name);
        ExpectWordsFit(failure::WordsFor(*failed), names, {}, cause.scope);
        held.Close();
    }
    test::RemoveTree(elsewhere);
}
} // namespace
