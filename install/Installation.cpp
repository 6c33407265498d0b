// The installation steps: resolve the target folders, write the application,
// create the shortcuts and run the driver setup program.
#include "Installation.h"

#include "../payload/PayloadImages.h"
#include "ElevatedCopy.h"
#include "FailureTexts.h"
#include "Switches.h"
#include "SystemCalls.h"
#include "cCoTaskMemString.h"
#include "cComPtr.h"
#include "cCreatedFolder.h"
#include "cDriverSetup.h"
#include "cFindHandle.h"
#include "cHandle.h"
#include "cHeldEntry.h"
#include "cInstallationLock.h"
#include "cTemporaryFile.h"

#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/zstream.h>

#include <cstdint>
#include <cwctype>
#include <memory>

namespace
{
using namespace failure;

// A file that another installation uses at that moment (one that went on
// without the lock) is tried again this often, this far apart.
const int kInUseRetries = 20;
const DWORD kInUseRetryMs = 50;

bool IsInUse(HRESULT result)
{
    return result == HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION) || result == STG_E_SHAREVIOLATION ||
           result == STG_E_LOCKVIOLATION;
}

HRESULT QueryKnownFolder(REFKNOWNFOLDERID id, std::wstring& path)
{
    cCoTaskMemString text;
    const HRESULT result = sys::GetKnownFolderPath(id, KF_FLAG_CREATE, nullptr, text.Receive());
    if (SUCCEEDED(result))
        path = text.Get();
    return result;
}

// Gives whether the folder was created now (false: it existed already).
bool CreateFolder(const std::wstring& path)
{
    if (::CreateDirectoryW(path.c_str(), nullptr))
        return true;
    if (::GetLastError() != ERROR_ALREADY_EXISTS)
        throw kCreateFolderFailed;
    return false;
}

// Windows Vista has no per-user program files folder and Wine does not support
// it; both answer that the folder is unknown. Its documented default is
// LocalAppData\Programs, which is used then.
std::wstring GetUserProgramFilesFolder()
{
    std::wstring path;
    const HRESULT result = QueryKnownFolder(FOLDERID_UserProgramFiles, path);
    if (SUCCEEDED(result))
        return path;
    if (result != E_INVALIDARG && result != HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND))
        throw kCreateFolderFailed;
    path = GetKnownFolder(FOLDERID_LocalAppData) + L"\\Programs";
    CreateFolder(path);
    return path;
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

// GetTempFileNameW's names for the prefix "VLK": "VLK", one to four hex
// digits, ".tmp" (in any case).
bool IsOwnTemporaryName(const wchar_t* name)
{
    if (::CompareStringOrdinal(name, 3, L"VLK", 3, TRUE) != CSTR_EQUAL)
        return false;
    const wchar_t* p = name + 3;
    int digits = 0;
    while (digits < 5 && std::iswxdigit(*p))
        ++p, ++digits;
    return digits >= 1 && digits <= 4 && ::CompareStringOrdinal(p, -1, L".tmp", -1, TRUE) == CSTR_EQUAL;
}

// Temporary program files that an installation killed half-way left in the
// program folder. Best effort: a file that another installation still holds
// open cannot be opened for removal and stays; nothing is found through a
// reparse point.
void RemoveStaleTemporaryFiles(const std::wstring& folder)
{
    const cHeldEntry held = cHeldEntry::OpenFolder(folder);
    if (!held.IsValid())
        return;
    WIN32_FIND_DATAW entry;
    const cFindHandle search(::FindFirstFileW((held.Path() + L"\\VLK*.tmp").c_str(), &entry));
    if (!search.IsValid())
        return;
    do
    {
        if ((entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
            IsOwnTemporaryName(entry.cFileName))
            held.OpenFileIn(entry.cFileName, DELETE, 0).Remove();
    } while (::FindNextFileW(search.Get(), &entry));
}

std::wstring FolderOf(const std::wstring& path)
{
    return path.substr(0, path.find_last_of(L'\\'));
}
} // namespace

std::wstring GetKnownFolder(REFKNOWNFOLDERID id)
{
    std::wstring path;
    if (FAILED(QueryKnownFolder(id, path)))
        throw kCreateFolderFailed;
    return path;
}

// The application is written to a temporary file beside the program file,
// flushed to the disk and only then moved over it, so that neither a failed
// update nor a power loss right after it leaves a truncated or empty program.
void WriteApplicationFile(const unsigned char* image, std::int32_t imageSize, const std::wstring& path)
{
    const std::unique_ptr<char[]> application = InflateApplication(image, imageSize);

    const std::wstring folder = FolderOf(path);
    wchar_t temporaryName[MAX_PATH];
    if (::GetTempFileNameW(folder.c_str(), L"VLK", 0, temporaryName) == 0)
        throw kWriteTargetFailed;
    cTemporaryFile temporary(temporaryName);

    cHandle file(::CreateFileW(temporary.Path().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid())
        throw kWriteTargetFailed;
    DWORD written = 0;
    if (!sys::WriteFile(file.Get(), application.get(), payload::kApplicationSize, &written) ||
        written != payload::kApplicationSize)
        throw kWriteTargetFailed;
    if (!sys::FlushFileBuffers(file.Get()) || !file.Close())
        throw kWriteTargetFailed;

    // By name: the program folder lies under Program Files, which only
    // administrators change, or, for the current user, in the user's own
    // folders, written with the user's own rights. Another installation that
    // went on without the lock may be replacing the program file at this
    // same moment, and then this replacement is refused (as access denied,
    // or as a sharing violation): tried again, briefly.
    const DWORD flags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    BOOL moved = sys::MoveFileExW(temporary.Path().c_str(), path.c_str(), flags);
    for (int retry = 0;
         retry < kInUseRetries && !moved &&
         (::GetLastError() == ERROR_ACCESS_DENIED || ::GetLastError() == ERROR_SHARING_VIOLATION);
         ++retry)
    {
        ::Sleep(kInUseRetryMs);
        moved = sys::MoveFileExW(temporary.Path().c_str(), path.c_str(), flags);
    }
    if (!moved)
        throw kWriteTargetFailed;
    temporary.Keep();
}

void CreateShortcut(const std::wstring& target, const std::wstring& shortcut)
{
    cComPtr<IShellLinkW> link;
    if (FAILED(sys::CreateShellLink(link.Receive())))
        throw kCreateLinkFailed;
    link->SetPath(target.c_str());

    cComPtr<IPersistFile> file;
    if (FAILED(sys::QueryPersistFile(link.Get(), file.Receive())))
        throw kCreateLinkFailed;
    // Another installation that went on without the lock may be writing the
    // same shortcut at this moment: a file in use is tried again, briefly.
    HRESULT saved = sys::SavePersistFile(file.Get(), shortcut.c_str(), TRUE);
    for (int retry = 0; retry < kInUseRetries && IsInUse(saved); ++retry)
    {
        ::Sleep(kInUseRetryMs);
        saved = sys::SavePersistFile(file.Get(), shortcut.c_str(), TRUE);
    }
    if (FAILED(saved))
        throw kCreateLinkFailed;
}

namespace
{
// The driver setup asks for administrator rights itself. Run from an
// unelevated installation it would run elevated beside whatever the user's
// programs put next to it; an elevated copy of the installer makes it a
// folder that they cannot change. Its outcome never counts.
void RunDriverSetupElevated(HWND owner)
{
    try
    {
        RunElevatedCopy(switches::ForDriverSetup(), owner);
    }
    catch (...)
    {
    }
}
} // namespace

void InstallUsbDriver(bool elevated, HWND owner)
{
    cDriverSetup::VerifyImage();
    if (!elevated)
    {
        RunDriverSetupElevated(owner);
        return;
    }
    std::unique_ptr<cDriverSetup> setup;
    {
        const cInstallationLock lock;
        if (lock.IsOwned())
            cDriverSetup::RemoveStaleFolders(true);
        setup = std::make_unique<cDriverSetup>();
    }
    setup->Run();
}

void PerformInstallation(bool allUsers, bool usbDriver, bool desktopIcon, HWND owner)
{
    // Before anything is written: a damaged installer changes nothing.
    if (usbDriver)
        cDriverSetup::VerifyImage();

    const std::wstring programFolder =
        (allUsers ? GetKnownFolder(FOLDERID_ProgramFiles) : GetUserProgramFilesFolder()) + L"\\VELK-360";
    const std::wstring programFile = programFolder + L"\\VELK-360.exe";
    const std::wstring startMenuShortcut =
        GetKnownFolder(allUsers ? FOLDERID_CommonPrograms : FOLDERID_Programs) + L"\\VELK-360.lnk";
    // Only when asked for: a desktop redirected to a server that is offline
    // must not stop an installation that puts nothing there.
    const std::wstring desktopShortcut =
        desktopIcon ? GetKnownFolder(allUsers ? FOLDERID_PublicDesktop : FOLDERID_Desktop) + L"\\VELK-360.lnk"
                    : std::wstring();

    std::unique_ptr<cDriverSetup> driverSetup;
    {
        // The installer's own writes, one installation at a time.
        const cInstallationLock lock;
        // What looks left over by an interrupted installation is known to be
        // only while no other installation writes.
        if (lock.IsOwned())
            cDriverSetup::RemoveStaleFolders(allUsers);
        cCreatedFolder createdProgramFolder;
        if (CreateFolder(programFolder))
            createdProgramFolder.Created(programFolder);
        else if (lock.IsOwned())
            RemoveStaleTemporaryFiles(programFolder);
        WriteApplicationFile(velk_application_image, payload::kApplicationImageSize, programFile);
        CreateShortcut(programFile, startMenuShortcut);
        if (desktopIcon)
            CreateShortcut(programFile, desktopShortcut);
        if (usbDriver && allUsers)
            driverSetup = std::make_unique<cDriverSetup>();
    }
    // The driver setup program is no write of the installer's and may run for
    // as long as it likes: other installations need not wait for it.
    if (driverSetup)
        driverSetup->Run();
    else if (usbDriver)
        RunDriverSetupElevated(owner);
}
