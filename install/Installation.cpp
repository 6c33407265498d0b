// The installation steps: resolve the target folders, write the application,
// create the shortcuts and run the driver setup program. Every write goes
// through a held folder (cHeldEntry).
#include "Installation.h"

#include "../payload/PayloadImages.h"
#include "ElevatedCopy.h"
#include "FailureTexts.h"
#include "Names.h"
#include "PathForms.h"
#include "SystemCalls.h"
#include "UnelevatedAccess.h"
#include "cCoTaskMemString.h"
#include "cComPtr.h"
#include "cDriverSetup.h"
#include "cHeldEntry.h"
#include "cInstallationLock.h"
#include "cTemporaryFile.h"

#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/zstream.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace
{
using namespace failure;

// The steps of one run: all of them, or the driver setup step alone.
struct sSteps
{
    bool program;
    bool allUsers;
    bool desktopIcon;
    bool usbDriver;
};

HRESULT QueryKnownFolder(REFKNOWNFOLDERID id, std::wstring& path)
{
    cCoTaskMemString text;
    const HRESULT result = sys::GetKnownFolderPath(id, KF_FLAG_CREATE, nullptr, text.Receive());
    if (SUCCEEDED(result))
        path = text.Get();
    return result;
}

// The user's profile folder as its path reads and where it really is: set
// for an elevated installation in the user's folders, where the user can
// make links that the installation must not follow.
struct sUserProfile
{
    std::wstring path;
    std::wstring finalPath;
};

bool IsBelow(const std::wstring& path, const std::wstring& folder)
{
    return path.size() > folder.size() && path[folder.size()] == L'\\' &&
           IsSamePath(path.substr(0, folder.size()), folder);
}

// A folder that Windows names, held. It is followed where it is a link, as
// only its owner can make one there: an administrator for the machine's
// folders, an administrator too above the user's profile folder (one who
// moved the profiles), but the user below it. So an elevated installation
// for the current user refuses a folder below the user's profile that is not
// where its path says, and one where its user could not do `access` without
// the elevation. `unopened` is the text for a folder that does not open.
cHeldEntry HoldFolder(const std::wstring& path, const sUserProfile& profile, ACCESS_MASK access,
                      const char* unopened)
{
    cHeldEntry folder = cHeldEntry::OpenFolder(path);
    if (!folder.IsValid())
        throw unopened;
    if (profile.path.empty())
        return folder;
    if (IsBelow(path, profile.path))
    {
        if (!IsSamePath(folder.Path(), profile.finalPath + path.substr(profile.path.size())))
            throw kCreateFolderFailed;
    }
    if (!UnelevatedUserMay(folder.Get(), access))
        throw kCreateFolderFailed;
    return folder;
}

// The folder `name` in `parent`, made when it is missing (`made` then
// true). Shared with other installations that use it at the same time, which
// may also remove it when it is empty. `inTheWay` is the text for a name that
// is taken by something that is no folder.
cHeldEntry OpenOrMakeFolderIn(const cHeldEntry& parent, const std::wstring& name, bool& made,
                              const char* inTheWay)
{
    bool taken = false;
    cHeldEntry folder = parent.CreateFolderIn(name, nullptr, &taken);
    made = folder.IsValid();
    if (!made && !taken)
        throw kCreateFolderFailed;
    if (!made)
        folder = parent.OpenFolderIn(name, FILE_LIST_DIRECTORY | FILE_TRAVERSE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    if (!folder.IsValid())
        throw inTheWay;
    return folder;
}

// A folder of the installation in `parent`, found or made and held. One
// that this run made is removed again at the end if it is still empty then
// (the run failed before it wrote there), through its parent: its hold has no
// right to remove it (see cHeldEntry::CreateFolderIn).
class cInstallationFolder
{
public:
    cInstallationFolder(const cHeldEntry& parent, const wchar_t* name) : m_parent(parent), m_name(name)
    {
        bool made = false;
        // As the program folder's creation answers that it exists, and its
        // file cannot be written.
        m_folder = OpenOrMakeFolderIn(parent, name, made, kWriteTargetFailed);
        if (made)
            m_made = m_folder.Id();
    }
    ~cInstallationFolder()
    {
        m_folder.Close();
        if (!(m_made == cHeldEntry::sId()))
            m_parent.RemoveFolderIn(m_name, m_made, false);
    }
    cInstallationFolder(const cInstallationFolder&) = delete;
    cInstallationFolder& operator=(const cInstallationFolder&) = delete;

    const cHeldEntry& Held() const { return m_folder; }

private:
    const cHeldEntry& m_parent;
    const std::wstring m_name;
    // The folder that this run made, or none.
    cHeldEntry::sId m_made;
    cHeldEntry m_folder;
};

// Windows Vista has no per-user program files folder and Wine does not support
// it; both answer that the folder is unknown. Its documented default is
// LocalAppData\Programs, which is used then (`inLocalAppData` true), and made
// when it is missing.
std::wstring UserProgramFilesFolder(bool& inLocalAppData)
{
    std::wstring path;
    const HRESULT result = QueryKnownFolder(FOLDERID_UserProgramFiles, path);
    inLocalAppData = FAILED(result);
    if (SUCCEEDED(result))
        return path;
    if (result != E_INVALIDARG && result != HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND))
        throw kCreateFolderFailed;
    return GetKnownFolder(FOLDERID_LocalAppData) + L"\\Programs";
}

// Inflates the whole application image into memory; a short or corrupt image
// (wrong length, bad CRC-32, data past the expected end) is refused before
// anything is written.
std::unique_ptr<char[]> InflateApplication(const unsigned char* image, std::int32_t imageSize)
{
    // The stream reports zlib errors through the log, which would show a
    // message box later; the caller reports the failure instead.
    wxLogNull noLog;
    wxMemoryInputStream compressed(image, static_cast<size_t>(imageSize));
    wxZlibInputStream inflated(compressed, wxZLIB_GZIP);
    std::unique_ptr<char[]> buffer(new char[payload::kApplicationSize]);
    inflated.Read(buffer.get(), payload::kApplicationSize);
    if (inflated.LastRead() != payload::kApplicationSize)
        throw kDataDamaged;
    // zlib checks the CRC-32 and the length only at the trailer, so one more
    // read must find the clean end of the stream.
    char extra;
    inflated.Read(&extra, 1);
    if (inflated.LastRead() != 0 || inflated.GetLastError() != wxSTREAM_EOF)
        throw kDataDamaged;
    return buffer;
}

// Puts `size` bytes under `name` in `folder`, replacing the file of that
// name only once they are all on the disk (see cTemporaryFile).
bool ReplaceFileIn(const cHeldEntry& folder, const std::wstring& name, const void* data, DWORD size)
{
    cTemporaryFile temporary(folder);
    return temporary.Write(data, size) && temporary.ReplaceInto(name);
}

// Temporary files that an installation killed half-way left in a folder it
// writes. Best effort: a file that another installation still holds open
// cannot be opened for removal and stays; nothing is reached through a
// reparse point.
void RemoveStaleTemporaryFiles(const cHeldEntry& folder)
{
    for (const cHeldEntry::sListed& listed : folder.List())
        if ((listed.attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
            names::IsTemporaryName(listed.name))
            folder.OpenFileIn(listed.name, DELETE, 0).Remove();
}

std::wstring FolderOf(const std::wstring& path)
{
    return path.substr(0, path.find_last_of(L'\\'));
}

std::wstring NameOf(const std::wstring& path)
{
    return path.substr(path.find_last_of(L'\\') + 1);
}

// The shell link's bytes, as IPersistFile would save them.
std::vector<char> ShortcutBytes(const std::wstring& target)
{
    cComPtr<IShellLinkW> link;
    if (FAILED(sys::CreateShellLink(link.Receive())))
        throw kCreateLinkFailed;
    link->SetPath(target.c_str());
    cComPtr<IPersistStream> persist;
    cComPtr<IStream> stream;
    if (FAILED(sys::QueryPersistStream(link.Get(), persist.Receive())) ||
        FAILED(::CreateStreamOnHGlobal(nullptr, TRUE, stream.Receive())) ||
        FAILED(sys::SavePersistStream(persist.Get(), stream.Get())))
        throw kCreateLinkFailed;
    STATSTG facts = {};
    const LARGE_INTEGER start = {};
    if (FAILED(stream->Stat(&facts, STATFLAG_NONAME)) || facts.cbSize.QuadPart > 0x100000 ||
        FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr)))
        throw kCreateLinkFailed;
    std::vector<char> bytes(static_cast<size_t>(facts.cbSize.QuadPart));
    ULONG read = 0;
    if (FAILED(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read)) || read != bytes.size())
        throw kCreateLinkFailed;
    return bytes;
}

} // namespace

void WriteApplicationFile(const cHeldEntry& folder, const std::wstring& name, const unsigned char* image,
                          std::int32_t imageSize)
{
    const std::unique_ptr<char[]> application = InflateApplication(image, imageSize);
    if (!ReplaceFileIn(folder, name, application.get(), payload::kApplicationSize))
        throw kWriteTargetFailed;
}

void CreateShortcut(const cHeldEntry& folder, const std::wstring& target, const std::wstring& name)
{
    const std::vector<char> bytes = ShortcutBytes(target);
    if (!ReplaceFileIn(folder, name, bytes.data(), static_cast<DWORD>(bytes.size())))
        throw kCreateLinkFailed;
}

namespace
{
// The folders and files of the program steps, held from the moment they are
// found or made.
struct sProgramTargets
{
    cHeldEntry programFiles;
    cHeldEntry startMenu;
    cHeldEntry desktop;
    std::wstring programFile;
};

sProgramTargets FindProgramTargets(const sSteps& steps, bool elevated)
{
    sProgramTargets targets;
    bool inLocalAppData = false;
    const std::wstring programFiles =
        steps.allUsers ? GetKnownFolder(FOLDERID_ProgramFiles) : UserProgramFilesFolder(inLocalAppData);
    targets.programFile = programFiles + L"\\VELK-360\\VELK-360.exe";
    const std::wstring startMenu =
        GetKnownFolder(steps.allUsers ? FOLDERID_CommonPrograms : FOLDERID_Programs);
    // Only when asked for: a desktop redirected to a server that is offline
    // must not stop an installation that puts nothing there.
    const std::wstring desktop =
        steps.desktopIcon ? GetKnownFolder(steps.allUsers ? FOLDERID_PublicDesktop : FOLDERID_Desktop)
                          : std::wstring();
    sUserProfile profile;
    if (elevated && !steps.allUsers)
    {
        profile.path = GetKnownFolder(FOLDERID_Profile);
        profile.finalPath = HoldFolder(profile.path, {}, 0, kCreateFolderFailed).Path();
    }
    if (inLocalAppData)
    {
        bool made = false;
        OpenOrMakeFolderIn(
            HoldFolder(FolderOf(programFiles), profile, FILE_ADD_SUBDIRECTORY, kCreateFolderFailed),
            NameOf(programFiles), made, kCreateFolderFailed);
    }
    targets.programFiles = HoldFolder(programFiles, profile, FILE_ADD_SUBDIRECTORY, kCreateFolderFailed);
    // A shortcut's folder that does not open fails as the shortcut's save
    // would.
    targets.startMenu = HoldFolder(startMenu, profile, FILE_ADD_FILE, kCreateLinkFailed);
    if (steps.desktopIcon)
        targets.desktop = HoldFolder(desktop, profile, FILE_ADD_FILE, kCreateLinkFailed);
    return targets;
}

// Whether the driver setup step runs in this process: where it is elevated,
// and also without elevation where no elevated copy may be started, alone
// (the elevated copy itself, which must not start another) or for all users
// (an unattended installation, which must not ask anybody): the step then
// fails. Else it runs in an elevated copy.
bool DriverStepRunsHere(const sSteps& steps, bool elevated)
{
    return elevated || steps.allUsers || !steps.program;
}

void Install(const sSteps& steps, HWND owner)
{
    // Before anything is written: a damaged installer changes nothing.
    if (steps.usbDriver)
        cDriverSetup::VerifyImage();
    const bool elevated = IsProcessElevated();
    sProgramTargets targets;
    if (steps.program)
        targets = FindProgramTargets(steps, elevated);

    std::unique_ptr<cDriverSetup> driverSetup;
    {
        // The installer's own writes, one installation at a time.
        const cInstallationLock lock;
        // What looks left over by an interrupted installation is known to be
        // only while no other installation writes.
        if (lock.IsOwned())
            cDriverSetup::RemoveStaleFolders(elevated);
        if (steps.program)
        {
            cInstallationFolder programFolder(targets.programFiles, L"VELK-360");
            if (lock.IsOwned())
            {
                RemoveStaleTemporaryFiles(programFolder.Held());
                RemoveStaleTemporaryFiles(targets.startMenu);
                if (steps.desktopIcon)
                    RemoveStaleTemporaryFiles(targets.desktop);
            }
            WriteApplicationFile(programFolder.Held(), L"VELK-360.exe", velk_application_image,
                                 payload::kApplicationImageSize);
            CreateShortcut(targets.startMenu, targets.programFile, L"VELK-360.lnk");
            if (steps.desktopIcon)
                CreateShortcut(targets.desktop, targets.programFile, L"VELK-360.lnk");
        }
        if (steps.usbDriver && DriverStepRunsHere(steps, elevated))
            driverSetup = std::make_unique<cDriverSetup>();
    }
    // The driver setup program is no write of the installer's and may run for
    // as long as it likes: other installations need not wait for it.
    if (driverSetup)
        driverSetup->Run();
    else if (steps.usbDriver)
        InstallDriverInElevatedCopy(owner);
}
} // namespace

std::wstring GetKnownFolder(REFKNOWNFOLDERID id)
{
    std::wstring path;
    if (FAILED(QueryKnownFolder(id, path)))
        throw kCreateFolderFailed;
    return path;
}

void PerformInstallation(bool allUsers, bool usbDriver, bool desktopIcon, HWND owner)
{
    Install({true, allUsers, desktopIcon, usbDriver}, owner);
}

void InstallUsbDriver()
{
    Install({false, false, false, true}, nullptr);
}
