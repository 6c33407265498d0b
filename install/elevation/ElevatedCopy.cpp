#include "ElevatedCopy.h"

#include "Switches.h"
#include "cReportChannel.h"
#include "install/failure/FailureTexts.h"
#include "install/files/PathForms.h"
#include "install/holders/cHandle.h"
#include "install/system/SystemCalls.h"
#include "install/system/SystemFolders.h"

#include <optional>

using namespace failure;

namespace
{
const DWORD kModulePathLength = 1024;

// The installer's own file and its folder, held from start-up until the
// process ends; why the file is not held, where it is not. Held before the
// program's other static objects are made, so these need none of that.
cHandle g_runningFile;
cHandle g_runningFolder;
eOperation g_unheldOperation = eOperation::kNone;
sSystemCode g_unheldCode;

// Why the running file is not held.
sCause WhyNotHeld()
{
    wchar_t path[kModulePathLength];
    const DWORD length = ::GetModuleFileNameW(nullptr, path, kModulePathLength);
    return {g_unheldOperation,
            length > 0 && length < kModulePathLength ? std::wstring(path, length)
                                                     : L"the installer's own file",
            g_unheldCode};
}

// Whether the shell reads the path as it stands. Windows' shell takes lpFile
// as it is; Wine's expands %VARIABLES% in it whatever the mask says, so that
// a folder named "%TEMP%" would start a program of that name elsewhere.
bool ReadsAsItStands(const std::wstring& path)
{
    wchar_t expanded[kModulePathLength];
    const DWORD length = ::ExpandEnvironmentStringsW(path.c_str(), expanded, kModulePathLength);
    return length != 0 && length <= kModulePathLength && path == expanded;
}

// The short (8.3) form of a path, or an empty text where it has none.
std::wstring ShortForm(const std::wstring& path)
{
    wchar_t shortPath[kModulePathLength];
    const DWORD length = ::GetShortPathNameW(ToLongPathForm(path).c_str(), shortPath, kModulePathLength);
    if (length == 0 || length >= kModulePathLength)
        return {};
    return FromLongPathForm(std::wstring(shortPath, length));
}

// The running file as the shell must be given it to start exactly this file:
// the path of the held file as the system names it through its handle (never
// the path it was started by, which a link on the way may lead elsewhere by
// now), as it is, or its short form where it is longer than the shell takes
// or would be read as another path.
std::wstring OwnPathForShell()
{
    const std::wstring path = FinalPathOf(g_runningFile.Get());
    if (path.empty())
        throw cFailure(eFailure::kProcessNotFound,
                       {eOperation::kOpen, L"the installer's own file", LastError()});
    if (path.size() < MAX_PATH && ReadsAsItStands(path))
        return path;
    const std::wstring shortPath = ShortForm(path);
    if (shortPath.empty() || shortPath.size() >= MAX_PATH || !ReadsAsItStands(shortPath))
        throw cFailure(eFailure::kProcessNotFound, {eOperation::kCheck, path, Win32(ERROR_BAD_PATHNAME)});
    return shortPath;
}

// The system folder, a working folder that no user can change.
std::wstring SystemFolder()
{
    std::wstring folder;
    sCause why;
    if (!ReadSystemFolder(folder, why))
        throw cFailure(eFailure::kProcessNotFound, why);
    return folder;
}
} // namespace

bool IsProcessElevated()
{
    TOKEN_ELEVATION elevation = {};
    return sys::QueryProcessToken(TokenElevation, &elevation, sizeof(elevation)) &&
           elevation.TokenIsElevated != 0;
}

void HoldRunningFile()
{
    g_runningFolder.Close();
    g_runningFile.Close();
    wchar_t path[kModulePathLength];
    // A filled buffer means the path was cut: it would name something else.
    const DWORD length = sys::GetModuleFileNameW(path, kModulePathLength);
    if (length == 0 || length >= kModulePathLength)
    {
        g_unheldOperation = eOperation::kFind;
        g_unheldCode = length == 0 ? LastError() : Win32(ERROR_INSUFFICIENT_BUFFER);
        return;
    }
    g_runningFile.Reset(sys::OpenRunningFile(ToLongPathForm(std::wstring(path, length)).c_str()));
    if (!g_runningFile.IsValid())
    {
        g_unheldOperation = eOperation::kOpen;
        g_unheldCode = LastError();
        return;
    }
    // The folder that holds the file now, by the path of the file's handle;
    // with the right to list it, as an open with attribute rights alone is
    // not held to sharing.
    const std::wstring held = FinalPathOf(g_runningFile.Get());
    const size_t end = held.find_last_of(L'\\');
    if (end != std::wstring::npos)
        g_runningFolder.Reset(::CreateFileW(
            ToLongPathForm(held.substr(0, end == 2 ? 3 : end)).c_str(), FILE_LIST_DIRECTORY | SYNCHRONIZE,
            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

namespace
{
// Starts the held file with `parameters` and gives its exit code once it has
// ended, with what it reported; nothing when it was not started (`notStarted`
// then says why). Throws "Unable to switch to admin rights" when its exit
// code cannot be read, and before it starts anything when there is no
// channel that the copy could report on: an outcome that cannot be reported
// cannot count.
struct sCopyOutcome
{
    std::wstring path;
    DWORD exitCode = 0;
    std::optional<cReportChannel::sReport> reported;

    bool ReportedSuccess() const { return reported && !reported->failure; }
};
std::optional<sCopyOutcome> RunElevatedCopy(std::wstring parameters, HWND owner, sCause& notStarted)
{
    // Only a held file is sure to be the file that runs.
    if (!g_runningFile.IsValid())
        throw cFailure(eFailure::kProcessNotFound, WhyNotHeld());
    const std::wstring ownPath = OwnPathForShell();
    const std::wstring workingFolder = SystemFolder();
    cReportChannel channel;
    if (!channel.IsOpen())
        throw cFailure(eFailure::kElevationFailed, channel.WhyNotOpen());
    parameters += L" " + switches::ForReport(channel.Name());
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof(info);
    // No error box when the shell cannot start the copy: the window would sit
    // in "Installing..." behind it. The consent prompt is no error box and
    // still appears, in front of its owner window rather than flashing in the
    // task bar. The running file was checked by the attachment manager when
    // it was started; asked again, a downloaded installer would prompt twice.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOZONECHECKS;
    info.hwnd = owner;
    info.lpVerb = L"runas";
    info.lpFile = ownPath.c_str();
    info.lpParameters = parameters.c_str();
    info.lpDirectory = workingFolder.c_str();
    info.nShow = SW_SHOW;
    // By name, as the shell starts a program only by name: the name is the
    // one that the system gives for the held file, which nobody can rename,
    // replace or change, in its folder, which nobody can rename either while
    // this process holds it; so the name still leads to the file it named.
    if (!sys::ShellExecuteExW(&info))
    {
        notStarted = {eOperation::kElevate, ownPath, LastError()};
        return std::nullopt;
    }
    if (info.hProcess == nullptr)
    {
        // Handed to a process that already ran: nothing to wait for.
        notStarted = {eOperation::kElevate, ownPath, Win32(ERROR_INVALID_HANDLE)};
        return std::nullopt;
    }
    const cHandle process(info.hProcess);
    sCopyOutcome outcome;
    outcome.path = ownPath;
    outcome.reported = channel.WaitFor(process.Get(), ::GetProcessId(process.Get()));
    if (!sys::GetExitCodeProcess(process.Get(), &outcome.exitCode))
        throw cFailure(eFailure::kElevationFailed, {eOperation::kElevate, ownPath, LastError()});
    return outcome;
}

// The failure `failure` of a copy that ended with `exitCode`, with the cause
// it reported (and the scope that it ran in); where it reported none, its
// exit code is all that is known (0 for one that ended without a report, as a
// killed process does under Wine).
cFailure CopyFailed(eFailure failure, const sCopyOutcome& outcome)
{
    if (outcome.reported && outcome.reported->failure)
        return cFailure(failure, outcome.reported->failure->Cause());
    return cFailure(failure, {eOperation::kElevate, outcome.path, {eCode::kExitCode, outcome.exitCode}});
}
} // namespace

void InstallInElevatedCopy(const sChoices& choices, HWND owner)
{
    try
    {
        sCause notStarted;
        const std::optional<sCopyOutcome> outcome =
            RunElevatedCopy(switches::ForInstallation(choices), owner, notStarted);
        if (!outcome)
            throw cFailure(eFailure::kElevationFailed, notStarted);
        // Done only as reported: an exit code 0 alone proves nothing.
        if (outcome->exitCode != 0 || !outcome->ReportedSuccess())
            throw CopyFailed(eFailure::kProcessFailed, *outcome);
    }
    catch (cFailure& failed)
    {
        // An installation for all users, from this process as it runs.
        failed.SetScope({true, IsProcessElevated()});
        throw;
    }
}

void InstallDriverInElevatedCopy(HWND owner)
{
    sCause notStarted;
    const std::optional<sCopyOutcome> outcome =
        RunElevatedCopy(switches::ForDriverSetup(), owner, notStarted);
    if (!outcome)
        return;
    if (outcome->exitCode != 0)
        throw CopyFailed(DriverStepFailure(outcome->exitCode), *outcome);
    if (!outcome->ReportedSuccess())
        throw CopyFailed(eFailure::kProcessFailed, *outcome);
}
