// The installation steps: resolve the target folders, write the application,
// create the shortcuts and run the driver setup program.
#include "Installation.h"

#include "../payload/PayloadImages.h"
#include "SystemCalls.h"
#include "cCoTaskMemString.h"
#include "cComPtr.h"
#include "cCreatedFolder.h"
#include "cFindHandle.h"
#include "cHandle.h"
#include "cInstallationLock.h"
#include "cLocalMemory.h"
#include "cTemporaryFile.h"

#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/zstream.h>

#include <zlib.h>

#include <cstdint>
#include <cwctype>
#include <exception>
#include <memory>

#include <sddl.h>

namespace
{
const char* const kCreateFolderFailed = "Unable to create target folder";
const char* const kWriteTargetFailed = "Unable to write to target folder";
const char* const kDataDamaged = "Installation data is damaged";
const char* const kCreateLinkFailed = "Unable to create link";
const char* const kTempAccessFailed = "Unable to access temp directory";
const char* const kWriteTempFailed = "Unable to write to temp directory";
const char* const kUnexpectedFailure = "Installation failed unexpectedly";

const DWORD kTempPathLength = 1024;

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

// The driver setup program runs elevated and unchecked by anybody else, so a
// damaged copy (one flipped bit in a download) must never reach it: the
// embedded bytes must have the length and the CRC-32 that the build computed.
void VerifyDriverSetupImage()
{
    const auto begin = reinterpret_cast<std::uintptr_t>(velk_driver_setup_image);
    const auto end = reinterpret_cast<std::uintptr_t>(velk_driver_setup_image_end);
    if (end - begin != payload::kDriverSetupImageSize)
        throw kDataDamaged;
    const uLong crc =
        ::crc32(::crc32(0, nullptr, 0), velk_driver_setup_image, payload::kDriverSetupImageSize);
    if (crc != payload::kDriverSetupImageCrc32)
        throw kDataDamaged;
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
// open cannot be deleted and stays.
void RemoveStaleTemporaryFiles(const std::wstring& folder)
{
    WIN32_FIND_DATAW entry;
    const cFindHandle search(::FindFirstFileW((folder + L"\\VLK*.tmp").c_str(), &entry));
    if (!search.IsValid())
        return;
    do
    {
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && IsOwnTemporaryName(entry.cFileName))
            ::DeleteFileW((folder + L"\\" + entry.cFileName).c_str());
    } while (::FindNextFileW(search.Get(), &entry));
}

// The elevated installation must not run a program from a folder that the
// user (or anything running as the user) can write to: the file could be
// swapped, or a DLL planted beside it, between the write and the run. So the
// setup program goes into a new folder with an unpredictable name, which only
// SYSTEM and Administrators may change and users may read and run. An existing
// folder of that name is never reused.
std::wstring CreateProtectedFolder(const std::wstring& tempFolder)
{
    GUID id;
    wchar_t idText[40];
    if (FAILED(sys::CoCreateGuid(&id)) || ::StringFromGUID2(id, idText, 40) == 0)
        throw kWriteTempFailed;
    const std::wstring folder = tempFolder + L"VELK-360-" + std::wstring(idText + 1, 36) + L"\\";

    cLocalMemory descriptor;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(
            L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;GRGX;;;BU)", SDDL_REVISION_1, descriptor.Receive(),
            nullptr))
        throw kWriteTempFailed;
    SECURITY_ATTRIBUTES attributes = {sizeof(attributes), descriptor.Get(), FALSE};
    if (!sys::CreateDirectoryW(folder.c_str(), &attributes))
        throw kWriteTempFailed;
    return folder;
}

// Starts the driver setup program and waits until it has ended. Its outcome
// never counts, not even a failed start; gives whether its file may be
// removed now.
bool RunDriverSetup(const std::wstring& path)
{
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof(info);
    // No error box when the program cannot start (removed by an antivirus
    // program, say): an unattended installation would wait on it for ever.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.lpFile = path.c_str();
    info.lpParameters = L"";
    info.nShow = SW_SHOW;
    if (!sys::ShellExecuteExW(&info))
        return true;
    // Started without a handle (through a process that was running already):
    // nobody can tell when it has finished with its file.
    if (info.hProcess == nullptr)
        return false;
    const cHandle process(info.hProcess);
    ::WaitForSingleObject(process.Get(), INFINITE);
    return true;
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
    RemoveStaleTemporaryFiles(folder);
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

    if (!sys::MoveFileExW(temporary.Path().c_str(), path.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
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
    if (FAILED(sys::SavePersistFile(file.Get(), shortcut.c_str(), TRUE)))
        throw kCreateLinkFailed;
}

// The setup file is a copy that nobody needs once the program has ended:
// it is removed then (with its protected folder), and also when it could not
// be written completely.
void InstallUsbDriver(bool allUsers)
{
    wchar_t tempFolder[kTempPathLength];
    const DWORD length = sys::GetTempPathW(kTempPathLength, tempFolder);
    // A length beyond the buffer is the size the path would need: it did not fit.
    if (length == 0 || length >= kTempPathLength)
        throw kTempAccessFailed;
    std::wstring folder(tempFolder, length);
    cCreatedFolder protectedFolder;
    if (allUsers)
    {
        folder = CreateProtectedFolder(folder);
        protectedFolder.Created(folder);
    }

    cTemporaryFile setup(folder + L"CDM212364_Setup.exe");
    {
        cHandle file(::CreateFileW(setup.Path().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.IsValid())
        {
            // Not ours to delete: whatever stands there under that name.
            setup.Keep();
            throw kWriteTempFailed;
        }
        DWORD written = 0;
        if (!sys::WriteFile(file.Get(), velk_driver_setup_image, payload::kDriverSetupImageSize, &written) ||
            written != payload::kDriverSetupImageSize)
            throw kWriteTempFailed;
    }
    if (!RunDriverSetup(setup.Path()))
        setup.Keep();
}

void PerformInstallation(bool allUsers, bool usbDriver, bool desktopIcon)
{
    const cInstallationLock lock;
    // Before anything is written: a damaged installer changes nothing.
    if (usbDriver)
        VerifyDriverSetupImage();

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

    cCreatedFolder createdProgramFolder;
    if (CreateFolder(programFolder))
        createdProgramFolder.Created(programFolder);
    WriteApplicationFile(velk_application_image, payload::kApplicationImageSize, programFile);
    CreateShortcut(programFile, startMenuShortcut);
    if (desktopIcon)
        CreateShortcut(programFile, desktopShortcut);
    if (usbDriver)
        InstallUsbDriver(allUsers);
}

std::string CurrentFailureText()
{
    try
    {
        throw;
    }
    catch (const char* text)
    {
        return text;
    }
    catch (const std::exception& failure)
    {
        return *failure.what() != '\0' ? failure.what() : kUnexpectedFailure;
    }
    catch (...)
    {
        return kUnexpectedFailure;
    }
}
