// What a failure tells the person at the window and the deployment that ran
// the installer: the words built from its cause, the cause's line on
// standard error, outside text escaped for either, the record that an
// elevated copy reports, and the program that holds a file.
#include "app/FailureLine.h"
#include "install/FailureTexts.h"
#include "install/FailureWords.h"
#include "install/Installation.h"
#include "install/OutsideText.h"
#include "install/cReportChannel.h"
#include "support/Faults.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using failure::cFailure;
using failure::eOperation;
using failure::NtStatus;
using failure::sCause;
using failure::Win32;

namespace
{
const std::wstring kProgramFile = L"C:\\Program Files\\VELK-360\\VELK-360.exe";

sCause Cause(eOperation operation, const std::wstring& object, failure::sSystemCode code)
{
    return sCause(operation, object, code);
}

sCause Held(const std::wstring& holder, bool runsIt)
{
    sCause cause(eOperation::kRename, kProgramFile, NtStatus(static_cast<long>(0xC0000022L)));
    cause.inUse = true;
    cause.holder = holder;
    cause.holderRunsIt = runsIt;
    return cause;
}

sCause Reported(const char* text, sCause cause)
{
    cause.reported = text;
    return cause;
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

// Each kind of cause in its own words, with what to do; a name from outside
// escaped and cut to a length a person can read; the system's message where
// nothing better is known, and nothing where nothing is known.
TEST_F(FailureReport, WordsSayWhatWentWrongAndWhatToDo)
{
    const std::wstring disk = L"There is not enough free space on the disk for " + kProgramFile +
                              L". Free some space, then start the installer again.";
    const std::wstring denied = L"Windows denied access to " + kProgramFile +
                                L". Choose \"Install for current user only\", or ask an administrator to "
                                L"install for all users.";
    const struct
    {
        const char* name;
        cFailure failure;
        std::wstring words;
    } cases[] = {
        {"the installed program still runs", cFailure(failure::kWriteTargetFailed, Held(L"VELK-360", true)),
         L"VELK-360 is still running. Close it, then start the installer again."},
        {"another program holds the file", cFailure(failure::kWriteTargetFailed, Held(L"Notepad", false)),
         L"\"Notepad\" is using VELK-360.exe. Close it, then start the installer again."},
        {"some program holds the file (Wine's Restart Manager names none)",
         cFailure(failure::kWriteTargetFailed, Held(L"", false)),
         L"VELK-360.exe is in use by another program, most likely VELK-360 itself. Close VELK-360 and any "
         L"program that may use the file, then start the installer again."},
        {"a sharing violation on another file",
         cFailure(failure::kCreateLinkFailed, Cause(eOperation::kOpen, L"C:\\x\\VELK-360.lnk", Win32(32))),
         L"VELK-360.lnk is in use by another program. Close the program that uses it, then start the "
         L"installer "
         L"again."},
        {"a full disk",
         cFailure(failure::kWriteTargetFailed, Cause(eOperation::kWrite, kProgramFile, Win32(112))), disk},
        {"a full disk as NTSTATUS",
         cFailure(failure::kWriteTargetFailed,
                  Cause(eOperation::kRename, kProgramFile, NtStatus(static_cast<long>(0xC000007FL)))),
         disk},
        {"a full medium as HRESULT",
         cFailure(failure::kCreateLinkFailed,
                  Cause(eOperation::kSaveShortcut, kProgramFile, failure::HResult(STG_E_MEDIUMFULL))),
         disk},
        {"the consent prompt declined",
         cFailure(failure::kElevationFailed, Cause(eOperation::kElevate, L"C:\\setup.exe", Win32(1223))),
         L"Administrator rights were not given, so nothing was installed for all users. Start the installer "
         L"again and confirm the prompt, or choose \"Install for current user only\"."},
        {"a file where a folder must be",
         cFailure(failure::kWriteTargetFailed, Cause(eOperation::kOpen, L"C:\\Program Files\\VELK-360",
                                                     NtStatus(static_cast<long>(0xC0000103L)))),
         L"C:\\Program Files\\VELK-360 is not a folder, but the installer needs a folder of that name. Move "
         L"or "
         L"rename it, then start the installer again."},
        {"a link",
         cFailure(failure::kWriteTargetFailed,
                  Cause(eOperation::kOpen, L"C:\\p\\VELK-360", NtStatus(cHeldEntry::kLinkRefused))),
         L"C:\\p\\VELK-360 is a link to another place, and an installer with administrator rights does not "
         L"write through links that a user may have made. Install without administrator rights, or remove "
         L"the "
         L"link."},
        {"the user could not write there without the elevation",
         cFailure(failure::kCreateFolderFailed, Cause(eOperation::kCheck, L"C:\\Startup", Win32(5))),
         L"Your own account could not write to C:\\Startup, so the installer does not write there for you "
         L"with "
         L"administrator rights. Choose \"Install for all users\", or install without administrator rights."},
        {"access denied",
         cFailure(failure::kWriteTargetFailed, Cause(eOperation::kMake, kProgramFile, Win32(5))), denied},
        {"a damaged installer",
         cFailure(failure::kDataDamaged,
                  Cause(eOperation::kRead, L"the application embedded in the installer", {})),
         L"The installer file is damaged, so nothing was installed. Download the installer again and start "
         L"the "
         L"new copy."},
        {"the driver setup's folder not admin-only",
         cFailure(failure::kWriteTempFailed, Cause(eOperation::kCheck, L"C:\\windows\\temp\\V", Win32(1307))),
         L"The USB driver setup was not started: its folder C:\\windows\\temp\\V could not be made so that "
         L"only "
         L"administrators can change it. The program itself is installed; install the driver from the "
         L"vendor's setup program."},
        {"the installer's own file not found",
         cFailure(failure::kProcessNotFound, Cause(eOperation::kCheck, L"C:\\%TEMP%\\setup.exe", Win32(161))),
         L"The installer could not start itself with administrator rights from C:\\%TEMP%\\setup.exe. Copy "
         L"the "
         L"installer to a local folder, start it from there, or choose \"Install for current user only\"."},
        {"the elevated copy failed and said nothing",
         cFailure(failure::kProcessFailed,
                  Cause(eOperation::kElevate, L"C:\\setup.exe", {failure::eCode::kExitCode, 1})),
         L"The installation with administrator rights failed (exit code 1) without saying why."},
        {"the elevated copy's own failure decides the words",
         cFailure(failure::kProcessFailed,
                  Reported(failure::kDataDamaged, Cause(eOperation::kCheck, L"x", {}))),
         L"The installer file is damaged, so nothing was installed. Download the installer again and start "
         L"the "
         L"new copy."},
        {"the elevated copy's cause, reported",
         cFailure(failure::kProcessFailed, Reported(failure::kWriteTargetFailed, Held(L"VELK-360", true))),
         L"VELK-360 is still running. Close it, then start the installer again."},
        {"a name that would break or reorder the text",
         cFailure(failure::kWriteTargetFailed, Held(L"Evil\n\u202Eexe.txt\u200B", false)),
         L"\"Evil\\u000A\\u202Eexe.txt\\u200B\" is using VELK-360.exe. Close it, then start the installer "
         L"again."},
        {"a name too long to read, cut in its middle",
         cFailure(failure::kWriteTargetFailed, Held(std::wstring(30, L'a') + std::wstring(40, L'b'), false)),
         L"\"" + std::wstring(28, L'a') + L"..." + std::wstring(29, L'b') +
             L"\" is using VELK-360.exe. Close it, then start the installer again."},
        {"the installation's thread not started",
         cFailure(failure::kThreadNotStarted, Cause(eOperation::kStart, L"the installation's thread", {})),
         L"The installer could not start its work, as Windows is short of memory or other resources. Close "
         L"some programs, then start the installer again."},
        {"nothing known of the cause", cFailure("std::bad_alloc"), L""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(test::Narrow(failure::WordsFor(c.failure)), test::Narrow(c.words));
    }
    // Otherwise the system's own message, with the object.
    const cFailure other(failure::kCreateFolderFailed, Cause(eOperation::kFind, L"known folder ProgramFiles",
                                                             failure::HResult(E_OUTOFMEMORY)));
    const std::wstring message = failure::SystemMessage(other.Cause().code);
    ASSERT_FALSE(message.empty());
    EXPECT_EQ(failure::WordsFor(other), message + L" (known folder ProgramFiles)");
}

// The cause's line: what, on what, the system's code and its message, the
// program that holds the file; every name escaped so that it writes no line
// of its own.
TEST_F(FailureReport, CauseLineSaysWhatOnWhatAndWhy)
{
    const std::string denied = test::Narrow(failure::SystemMessage(Win32(5)));
    sCause quoted(eOperation::kMake, L"C:\\a \"b\"\nc", Win32(5));
    const struct
    {
        const char* name;
        sCause cause;
        std::string line;
    } cases[] = {
        {"a Win32 error", Cause(eOperation::kWrite, L"C:\\x.exe", Win32(5)),
         "cause: write \"C:\\\\x.exe\": Win32 error 5: " + denied},
        {"an NTSTATUS, with the Win32 error it stands for, held by a program that runs it",
         Held(L"VELK-360", true),
         "cause: rename \"C:\\\\Program Files\\\\VELK-360\\\\VELK-360.exe\": NTSTATUS 0xC0000022 (Win32 "
         "error 5): " +
             denied + "; in use by another program; held by \"VELK-360\", which runs it"},
        {"an exit code", Cause(eOperation::kElevate, L"C:\\s.exe", {failure::eCode::kExitCode, 7}),
         "cause: elevate \"C:\\\\s.exe\": exit code 7"},
        {"the elevated copy's report",
         Reported(failure::kCreateLinkFailed, Cause(eOperation::kSaveShortcut, L"C:\\l.lnk", {})),
         "cause: the elevated installer failed with \"Unable to create link\": make shortcut "
         "\"C:\\\\l.lnk\""},
        {"a name with quotes and a line break", quoted,
         "cause: make \"C:\\\\a \\\"b\\\"\\u000Ac\": Win32 error 5: " + denied},
        {"nothing known", sCause(), ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CauseLine(c.cause), c.line);
        EXPECT_EQ(CauseLine(c.cause).find('\n'), std::string::npos);
    }
}

// Outside text as it may stand in a line, character by character: UTF-8, with
// what could end the line, hide or reorder what follows, or not be written in
// UTF-8 escaped, and an empty text shown; for a person, the same escapes with
// backslashes as they are.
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
        {L"say \"\"", "say \\\"\\\"", L"say \"\""},
        {L"\u00E9 \u0434 \u00A0\u20AC", "\xC3\xA9 \xD0\xB4 \xC2\xA0\xE2\x82\xAC",
         L"\u00E9 \u0434 \u00A0\u20AC"},
        {L"\U0001F600", "\xF0\x9F\x98\x80", L"\U0001F600"},
        {std::wstring(L"a\0b", 3), "a\\u0000b", L"a\\u0000b"},
        {L"\r\n\t\x1B[2K\x7F", "\\u000D\\u000A\\u0009\\u001B[2K\\u007F",
         L"\\u000D\\u000A\\u0009\\u001B[2K\\u007F"},
        {L"\x80\x85\x9F", "\\u0080\\u0085\\u009F", L"\\u0080\\u0085\\u009F"},
        {L"\u202Egol.exe", "\\u202Egol.exe", L"\\u202Egol.exe"},
        {L"\u200B\u200E\u2066\u00AD\uFEFF", "\\u200B\\u200E\\u2066\\u00AD\\uFEFF",
         L"\\u200B\\u200E\\u2066\\u00AD\\uFEFF"},
        {L"\u2028\u2029", "\\u2028\\u2029", L"\\u2028\\u2029"},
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
    // Cut for a person between two characters, never inside a pair.
    EXPECT_EQ(EscapedForPerson(L"abcd\U0001F600efgh", 8), L"ab...fgh");
    EXPECT_EQ(EscapedForPerson(L"ab\U0001F600cdefgh", 8), L"ab...fgh");
}

// The driver setup step's elevated copy names its failure by its exit code,
// both ways: one code for each of its own failures, 1 for any other, and
// "Installation process failed" for a code that is none of them.
TEST_F(FailureReport, TheDriverStepsExitCodesNameItsFailures)
{
    const struct
    {
        DWORD code;
        const char* text;
    } cases[] = {
        {1, failure::kProcessFailed}, {2, failure::kTempAccessFailed}, {3, failure::kWriteTempFailed},
        {4, failure::kDataDamaged},   {5, failure::kProcessFailed},    {0xC0000005, failure::kProcessFailed},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.code);
        EXPECT_STREQ(failure::DriverStepFailure(c.code), c.text);
        if (c.code >= 2 && c.code <= 4)
        {
            EXPECT_EQ(failure::DriverStepExitCode(c.text), c.code);
        }
    }
    EXPECT_EQ(failure::DriverStepExitCode(failure::kCreateLinkFailed), 1u);
    EXPECT_EQ(failure::DriverStepExitCode("std::bad_alloc"), 1u);
}

// The elevated copy's record is read field by field: one that is not
// exactly one of ours (cut, grown, another text, operation or code kind,
// names longer than a record holds) reports nothing; names that are too long
// are cut when the record is made.
TEST_F(FailureReport, ARecordReportsOnlyWhatItHolds)
{
    const cFailure sent = test::ReportedFailure();
    const std::vector<char> record = cReportChannel::Encode(sent);
    const std::optional<cFailure> read = cReportChannel::Decode(record.data(), record.size());
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->Text(), sent.Text());
    EXPECT_STREQ(read->Cause().reported, "Unable to write to target folder");
    EXPECT_EQ(read->Cause().operation, sent.Cause().operation);
    EXPECT_EQ(read->Cause().object, sent.Cause().object);
    EXPECT_EQ(read->Cause().code, sent.Cause().code);
    EXPECT_EQ(read->Cause().holder, sent.Cause().holder);
    EXPECT_TRUE(read->Cause().inUse && read->Cause().holderRunsIt);

    // Offsets of the fields after the 8-byte magic, 4 bytes each.
    const auto changed = [&](size_t at, unsigned value)
    {
        std::vector<char> copy = record;
        for (int i = 0; i < 4; ++i)
            copy[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
        return copy;
    };
    const struct
    {
        const char* name;
        std::vector<char> record;
    } cases[] = {
        {"another magic", changed(0, 0x58585858)},
        {"another version", changed(8, 2)},
        {"a text that is none of ours", changed(12, static_cast<unsigned>(failure::kTexts.size()))},
        {"an operation that is none", changed(16, static_cast<unsigned>(eOperation::kCount))},
        {"a code kind that is none", changed(20, static_cast<unsigned>(failure::eCode::kCount))},
        {"flags that are none", changed(28, 4)},
        {"a name longer than a record holds",
         changed(32, static_cast<unsigned>(cReportChannel::kMaxObject + 1))},
        {"a length that does not fit the record", changed(36, 1000)},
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
    sCause longNames(eOperation::kOpen, std::wstring(5000, L'o'), {});
    longNames.holder = std::wstring(5000, L'h');
    const std::vector<char> cut = cReportChannel::Encode(cFailure("not one of ours", longNames));
    const std::optional<cFailure> cutRead = cReportChannel::Decode(cut.data(), cut.size());
    ASSERT_TRUE(cutRead.has_value());
    EXPECT_EQ(cutRead->Cause().object.size(), cReportChannel::kMaxObject);
    EXPECT_EQ(cutRead->Cause().holder.size(), cReportChannel::kMaxHolder);
    EXPECT_EQ(cutRead->Text(), failure::kUnexpectedFailure);
}

// A program file that another program holds open fails the update with the
// file in use (Wine makes the sharing violation for real), and the Restart
// Manager names the program (Wine's names none, so its answer comes through
// the seam): the installed program itself, still running, or another one.
TEST_F(FailureReport, TheProgramThatHoldsTheFileIsNamed)
{
    const auto paths = test::InstallPaths(true);
    ASSERT_TRUE(CreateDirectoryW(paths.programFolder.c_str(), nullptr));
    ASSERT_TRUE(CopyFileW(test::FromUnixPath(VELK_APP_INPUT).c_str(), paths.programFile.c_str(), FALSE));
    // The installed program, running from its file.
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION running = {};
    std::wstring commandLine = L"\"" + paths.programFile + L"\"";
    ASSERT_TRUE(CreateProcessW(paths.programFile.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0,
                               nullptr, nullptr, &startup, &running));
    const cHandle process(running.hProcess);
    const cHandle thread(running.hThread);
    const std::shared_ptr<void> end(nullptr, [&](void*) { TerminateProcess(process.Get(), 0); });
    // Held open without sharing, as Windows holds a running program's file
    // against a rename over it.
    const cHandle held(
        CreateFileW(paths.programFile.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held.IsValid());
    const struct
    {
        const char* name;
        std::string fault;
        const wchar_t* holder;
        bool runsIt;
        std::wstring words;
    } cases[] = {
        {"no program named", "", L"", false,
         L"VELK-360.exe is in use by another program, most likely VELK-360 itself. Close VELK-360 and any "
         L"program that may use the file, then start the installer again."},
        {"another program named", "RmGetList:holder=Notepad", L"Notepad", false,
         L"\"Notepad\" is using VELK-360.exe. Close it, then start the installer again."},
        {"the installed program itself", "RmGetList:process=" + std::to_string(running.dwProcessId),
         L"VELK-360", true, L"VELK-360 is still running. Close it, then start the installer again."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        faults::Set(c.fault);
        const cFailure failed = test::FailureThrownBy([] { PerformInstallation({.allUsers = true}); });
        faults::Clear();
        EXPECT_EQ(failed.Text(), failure::kWriteTargetFailed);
        EXPECT_TRUE(failed.Cause().inUse);
        EXPECT_EQ(failed.Cause().object, paths.programFile);
        EXPECT_EQ(test::Narrow(failed.Cause().holder), test::Narrow(c.holder));
        EXPECT_EQ(failed.Cause().holderRunsIt, c.runsIt);
        EXPECT_EQ(test::Narrow(failure::WordsFor(failed)), test::Narrow(c.words));
    }
}
} // namespace
