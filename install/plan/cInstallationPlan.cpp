#include "cInstallationPlan.h"

#include "Facts.h"
#include "install/failure/FailureTexts.h"
#include "install/files/PathForms.h"
#include "install/system/KnownFolders.h"
#include "install/system/UnelevatedAccess.h"

using namespace failure;

namespace
{
const long kNameNotFound = static_cast<long>(0xC0000034L);           // STATUS_OBJECT_NAME_NOT_FOUND
const long kFolderSharingViolation = static_cast<long>(0xC0000043L); // STATUS_SHARING_VIOLATION
// A folder that another installation opens for removal at that moment is
// tried again this often, this far apart.
const int kFolderRetries = 20;
const DWORD kFolderRetryMs = 50;

bool IsBelow(const std::wstring& path, const std::wstring& folder)
{
    return path.size() > folder.size() && path[folder.size()] == L'\\' &&
           IsSamePath(path.substr(0, folder.size()), folder);
}

bool IsMissing(const cHeldEntry& entry)
{
    const DWORD error = AsWin32(entry.Error());
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Windows Vista has no per-user program files folder and Wine does not support
// it; both answer that the folder is unknown. Its documented default is
// LocalAppData\Programs, which is used then (`inLocalAppData` true).
std::wstring UserProgramFilesFolder(bool& inLocalAppData)
{
    std::wstring path;
    const HRESULT result = QueryKnownFolder(FOLDERID_UserProgramFiles, KF_FLAG_CREATE, path);
    inLocalAppData = FAILED(result);
    if (SUCCEEDED(result))
        return path;
    if (result != E_INVALIDARG && result != HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND))
        throw cFailure(eFailure::kCreateFolderFailed,
                       {eOperation::kFind, KnownFolderName(FOLDERID_UserProgramFiles), HResult(result)});
    return GetKnownFolder(FOLDERID_LocalAppData) + L"\\Programs";
}
} // namespace

cInstallationPlan::cInstallationPlan(const sChoices& choices, bool elevated)
    : m_checksUser(elevated && !choices.allUsers)
{
    // Every folder is looked up before any is opened; only the desktop's
    // waits for the desktop shortcut, so that a desktop redirected to a server
    // that is offline does not stop an installation that puts nothing there.
    bool inLocalAppData = false;
    const std::wstring programFiles =
        choices.allUsers ? GetKnownFolder(FOLDERID_ProgramFiles) : UserProgramFilesFolder(inLocalAppData);
    m_programFile = JoinPath(JoinPath(programFiles, facts::kProgramFolder), facts::kProgramFile);
    const std::wstring startMenu =
        GetKnownFolder(choices.allUsers ? FOLDERID_CommonPrograms : FOLDERID_Programs);
    const std::wstring desktop =
        choices.desktopIcon ? GetKnownFolder(choices.allUsers ? FOLDERID_PublicDesktop : FOLDERID_Desktop)
                            : std::wstring();
    if (m_checksUser)
    {
        m_profile.path = GetKnownFolder(FOLDERID_Profile);
        m_profile.finalPath = HoldKnownFolder(m_profile.path, eFailure::kCreateFolderFailed).Path();
    }

    // The folder LocalAppData\Programs, where Windows has no per-user program
    // files folder, is made by the steps when it is missing: until then the
    // folder it is to be made in is the one held.
    bool missing = false;
    m_programParent =
        HoldKnownFolder(programFiles, eFailure::kCreateFolderFailed, inLocalAppData ? &missing : nullptr);
    if (missing)
    {
        m_programParent =
            HoldKnownFolder(programFiles.substr(0, programFiles.rfind(L'\\')), eFailure::kCreateFolderFailed);
        m_missingParent = programFiles.substr(programFiles.rfind(L'\\') + 1);
        CheckUnelevated(m_programParent, FILE_ADD_SUBDIRECTORY, eFailure::kCreateFolderFailed);
    }
    else
        HoldProgramFolder();

    m_startMenu = HoldKnownFolder(startMenu, eFailure::kCreateLinkFailed);
    CheckUnelevated(m_startMenu, FILE_ADD_FILE, eFailure::kCreateFolderFailed);
    CheckReplaced(m_startMenu, facts::kShortcutFile, eFailure::kCreateFolderFailed);
    if (choices.desktopIcon)
    {
        m_desktop = HoldKnownFolder(desktop, eFailure::kCreateLinkFailed);
        CheckUnelevated(m_desktop, FILE_ADD_FILE, eFailure::kCreateFolderFailed);
        CheckReplaced(m_desktop, facts::kShortcutFile, eFailure::kCreateFolderFailed);
    }
}

cHeldEntry cInstallationPlan::HoldFoundFolder(const cHeldEntry& parent, const std::wstring& name)
{
    // Shared with other installations that use it at the same time, but
    // without delete sharing: nobody can move or rename it while this
    // installation waits for the lock and writes, or remove it (another
    // installation that made it and failed leaves it to this one). Moved
    // away, it would get the program file and its temporary file while the
    // shortcuts named the old place. Such an installation opens it for
    // removal for a moment, which is waited for.
    const DWORD kShared = FILE_SHARE_READ | FILE_SHARE_WRITE;
    const ACCESS_MASK kAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | READ_CONTROL;
    cHeldEntry folder = parent.OpenFolderIn(name, kAccess, kShared);
    for (int retry = 0; retry < kFolderRetries && folder.Error() == NtStatus(kFolderSharingViolation);
         ++retry)
    {
        ::Sleep(kFolderRetryMs);
        folder = parent.OpenFolderIn(name, kAccess, kShared);
    }
    return folder;
}

void cInstallationPlan::HoldProgramFolder()
{
    m_programFolder = HoldFoundFolder(m_programParent, facts::kProgramFolder);
    if (m_programFolder.IsValid())
    {
        CheckFoundFolder(m_programFolder);
        return;
    }
    // Something that is not a folder (a file, a link) where the program
    // folder must be: as its creation would answer that it exists, and the
    // program file could not be written.
    if (!(m_programFolder.Error() == NtStatus(kNameNotFound)))
        throw cFailure(eFailure::kWriteTargetFailed,
                       {eOperation::kOpen, m_programFolder.Path(), m_programFolder.Error()});
    CheckUnelevated(m_programParent, FILE_ADD_SUBDIRECTORY, eFailure::kCreateFolderFailed);
}

void cInstallationPlan::CheckFoundFolder(const cHeldEntry& folder) const
{
    CheckUnelevated(folder, FILE_ADD_FILE, eFailure::kCreateFolderFailed);
    CheckReplaced(folder, facts::kProgramFile, eFailure::kCreateFolderFailed);
}

void cInstallationPlan::CheckFoundParent(const cHeldEntry& folder) const
{
    CheckUnelevated(folder, FILE_ADD_SUBDIRECTORY, eFailure::kCreateFolderFailed);
}

// A folder that Windows names, held. It is followed where it is a link, as
// only its owner can make one there: an administrator for the machine's
// folders, an administrator too above the user's profile folder (one who
// moved the profiles), but the user below it. So an elevated installation
// for the current user refuses a folder below the user's profile that is not
// where its path says. `text` is the failure of a folder that does not open;
// where `missing` is given, a folder that does not exist sets it instead and
// gives an invalid entry.
cHeldEntry cInstallationPlan::HoldKnownFolder(const std::wstring& path, eFailure text, bool* missing) const
{
    cHeldEntry folder = cHeldEntry::OpenFolder(path);
    if (missing != nullptr && IsMissing(folder))
    {
        *missing = true;
        return {};
    }
    if (!folder.IsValid())
        throw cFailure(text, {eOperation::kOpen, path, folder.Error()});
    if (m_checksUser && !m_profile.path.empty() && IsBelow(path, m_profile.path) &&
        !IsSamePath(folder.Path(), m_profile.finalPath + path.substr(m_profile.path.size())))
        throw cFailure(eFailure::kCreateFolderFailed,
                       {eOperation::kCheck, path, NtStatus(cHeldEntry::kLinkRefused)});
    return folder;
}

void cInstallationPlan::CheckUnelevated(const cHeldEntry& entry, ACCESS_MASK access, eFailure text) const
{
    sSystemCode why;
    if (m_checksUser && !UnelevatedUserMay(entry.Get(), access, why))
        throw cFailure(text, {eOperation::kCheck, entry.Path(), why});
}

// Replacing a file takes it away (the rename over it deletes it), which the
// user must be able to do without the elevation.
void cInstallationPlan::CheckReplaced(const cHeldEntry& folder, const wchar_t* name, eFailure text) const
{
    if (!m_checksUser)
        return;
    // Opened to read its security alone, shared with everybody, and let go
    // again: the rename can only replace a file that nobody holds, and a user
    // who may replace it gains nothing from swapping it in between.
    const cHeldEntry existing =
        folder.OpenFileIn(name, READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    if (existing.IsValid())
        CheckUnelevated(existing, DELETE, text);
}
