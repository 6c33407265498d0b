// The installation steps: resolve the target folders, write the application,
// create the shortcuts and run the driver setup program.
#include "Installation.h"

#include "../payload/PayloadImages.h"
#include "SystemCalls.h"
#include "cCoTaskMemString.h"
#include "cComPtr.h"
#include "cHandle.h"
#include "cLocalMemory.h"

#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/zstream.h>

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

const DWORD kTempPathLength = 1024;

HRESULT QueryKnownFolder(REFKNOWNFOLDERID id, std::wstring& path)
{
    cCoTaskMemString text;
    const HRESULT result = sys::GetKnownFolderPath(id, KF_FLAG_CREATE, nullptr, text.Receive());
    if (SUCCEEDED(result))
        path = text.Get();
    return result;
}

void CreateFolder(const std::wstring& path)
{
    if (!::CreateDirectoryW(path.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
        throw kCreateFolderFailed;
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

// Removes a temporary file unless it has been moved into place.
class cTemporaryFile
{
public:
    explicit cTemporaryFile(std::wstring path) : m_path(std::move(path)) {}
    ~cTemporaryFile()
    {
        if (!m_path.empty())
            ::DeleteFileW(m_path.c_str());
    }
    cTemporaryFile(const cTemporaryFile&) = delete;
    cTemporaryFile& operator=(const cTemporaryFile&) = delete;

    const std::wstring& Path() const { return m_path; }
    void Keep() { m_path.clear(); }

private:
    std::wstring m_path;
};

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

// The application is written to a temporary file beside the program file and
// moved over it only when complete, so a failed update never leaves a
// truncated program behind.
void WriteApplicationFile(const unsigned char* image, std::int32_t imageSize, const std::wstring& path)
{
    const std::unique_ptr<char[]> application = InflateApplication(image, imageSize);

    wchar_t temporaryName[MAX_PATH];
    if (::GetTempFileNameW(FolderOf(path).c_str(), L"VLK", 0, temporaryName) == 0)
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
    if (!file.Close())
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

void InstallUsbDriver(bool allUsers)
{
    wchar_t tempFolder[kTempPathLength];
    const DWORD length = sys::GetTempPathW(kTempPathLength, tempFolder);
    // A length beyond the buffer is the size the path would need: it did not fit.
    if (length == 0 || length >= kTempPathLength)
        throw kTempAccessFailed;
    std::wstring folder(tempFolder, length);
    if (allUsers)
        folder = CreateProtectedFolder(folder);
    const std::wstring setupPath = folder + L"CDM212364_Setup.exe";

    {
        cHandle file(::CreateFileW(setupPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.IsValid())
            throw kWriteTempFailed;
        DWORD written = 0;
        if (!sys::WriteFile(file.Get(), velk_driver_setup_image, payload::kDriverSetupImageSize, &written) ||
            written != payload::kDriverSetupImageSize)
            throw kWriteTempFailed;
    }

    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpFile = setupPath.c_str();
    info.lpParameters = L"";
    info.nShow = SW_SHOW;
    // The setup program's own outcome never counts, not even a failed start.
    if (sys::ShellExecuteExW(&info) && info.hProcess != nullptr)
    {
        const cHandle process(info.hProcess);
        ::WaitForSingleObject(process.Get(), INFINITE);
    }
}

void PerformInstallation(bool allUsers, bool usbDriver, bool desktopIcon)
{
    const std::wstring programFolder =
        (allUsers ? GetKnownFolder(FOLDERID_ProgramFiles) : GetUserProgramFilesFolder()) + L"\\VELK-360";
    const std::wstring programFile = programFolder + L"\\VELK-360.exe";
    const std::wstring startMenuShortcut =
        GetKnownFolder(allUsers ? FOLDERID_CommonPrograms : FOLDERID_Programs) + L"\\VELK-360.lnk";
    const std::wstring desktopShortcut =
        GetKnownFolder(allUsers ? FOLDERID_PublicDesktop : FOLDERID_Desktop) + L"\\VELK-360.lnk";

    CreateFolder(programFolder);
    WriteApplicationFile(velk_application_image, payload::kApplicationImageSize, programFile);
    CreateShortcut(programFile, startMenuShortcut);
    if (desktopIcon)
        CreateShortcut(programFile, desktopShortcut);
    if (usbDriver)
        InstallUsbDriver(allUsers);
}
