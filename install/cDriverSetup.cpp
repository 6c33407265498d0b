// The driver setup program's copy: its folder, its write, its check, its run
// and its removal.
#include "cDriverSetup.h"

#include "../payload/PayloadImages.h"
#include "SystemCalls.h"
#include "cFindHandle.h"
#include "cLocalMemory.h"

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <cwctype>
#include <memory>

#include <sddl.h>

namespace
{
const char* const kDataDamaged = "Installation data is damaged";
const char* const kTempAccessFailed = "Unable to access temp directory";
const char* const kWriteTempFailed = "Unable to write to temp directory";

const DWORD kTempPathLength = 1024;
const wchar_t* const kFolderPrefix = L"VELK-360-";
const wchar_t* const kFileName = L"CDM212364_Setup.exe";

// The temporary folder with its trailing backslash, or an empty text.
std::wstring TempFolder()
{
    wchar_t folder[kTempPathLength];
    const DWORD length = sys::GetTempPathW(kTempPathLength, folder);
    // A length beyond the buffer is the size the path would need: it did not fit.
    if (length == 0 || length >= kTempPathLength)
        return {};
    return std::wstring(folder, length);
}

// "VELK-360-" and a GUID as StringFromGUID2 writes it, without the braces.
bool IsOwnFolderName(const wchar_t* name)
{
    const size_t prefix = std::wcslen(kFolderPrefix);
    if (std::wcsncmp(name, kFolderPrefix, prefix) != 0 || std::wcslen(name) != prefix + 36)
        return false;
    for (size_t i = 0; i < 36; ++i)
    {
        const wchar_t c = name[prefix + i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != L'-' : !std::iswxdigit(c))
            return false;
    }
    return true;
}

// A new folder with an unpredictable name, never one that exists already: a
// folder made in advance could hold a program or a DLL of somebody else's.
// For the elevated installation only SYSTEM and Administrators may change it,
// users may read and run: no process of the user can plant a DLL beside the
// program that then runs elevated.
std::wstring CreateFolder(bool allUsers)
{
    const std::wstring tempFolder = TempFolder();
    if (tempFolder.empty())
        throw kTempAccessFailed;
    GUID id;
    wchar_t idText[40];
    if (FAILED(sys::CoCreateGuid(&id)) || ::StringFromGUID2(id, idText, 40) == 0)
        throw kWriteTempFailed;
    const std::wstring folder = tempFolder + kFolderPrefix + std::wstring(idText + 1, 36) + L"\\";

    cLocalMemory descriptor;
    SECURITY_ATTRIBUTES attributes = {sizeof(attributes), nullptr, FALSE};
    if (allUsers)
    {
        if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(
                L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;GRGX;;;BU)", SDDL_REVISION_1,
                descriptor.Receive(), nullptr))
            throw kWriteTempFailed;
        attributes.lpSecurityDescriptor = descriptor.Get();
    }
    if (!sys::CreateDirectoryW(folder.c_str(), &attributes))
        throw kWriteTempFailed;
    return folder;
}
} // namespace

void cDriverSetup::VerifyImage()
{
    // The driver setup program runs elevated and unchecked by anybody else, so
    // a damaged copy (one flipped bit in a download) must never reach it.
    const auto begin = reinterpret_cast<std::uintptr_t>(velk_driver_setup_image);
    const auto end = reinterpret_cast<std::uintptr_t>(velk_driver_setup_image_end);
    if (end - begin != payload::kDriverSetupImageSize)
        throw kDataDamaged;
    const uLong crc =
        ::crc32(::crc32(0, nullptr, 0), velk_driver_setup_image, payload::kDriverSetupImageSize);
    if (crc != payload::kDriverSetupImageCrc32)
        throw kDataDamaged;
}

void cDriverSetup::RemoveStaleFolders()
{
    const std::wstring tempFolder = TempFolder();
    if (tempFolder.empty())
        return;
    WIN32_FIND_DATAW entry;
    const cFindHandle search(::FindFirstFileW((tempFolder + kFolderPrefix + L"*").c_str(), &entry));
    if (!search.IsValid())
        return;
    do
    {
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 || !IsOwnFolderName(entry.cFileName))
            continue;
        // A copy that runs, or is about to, is held open and stays; so does a
        // folder with anything else in it.
        const std::wstring folder = tempFolder + entry.cFileName + L"\\";
        ::DeleteFileW((folder + kFileName).c_str());
        ::RemoveDirectoryW(folder.c_str());
    } while (::FindNextFileW(search.Get(), &entry));
}

cDriverSetup::cDriverSetup(bool allUsers)
    : m_folder(CreateFolder(allUsers)), m_copyFile(m_folder.Path() + kFileName)
{
    WriteCopy();
    HoldAndCheckCopy();
}

void cDriverSetup::WriteCopy()
{
    // CREATE_NEW: the folder is new, so a file found under this name was put
    // there by somebody else; it is never written into (and goes with the
    // folder).
    cHandle file(::CreateFileW(m_copyFile.Path().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid())
        throw kWriteTempFailed;
    DWORD written = 0;
    if (!sys::WriteFile(file.Get(), velk_driver_setup_image, payload::kDriverSetupImageSize, &written) ||
        written != payload::kDriverSetupImageSize || !file.Close())
        throw kWriteTempFailed;
}

// Between the write and this open the file was closed, and anything running
// as the same user could have replaced it. From this open on nobody else can
// write, rename or delete it (the loader's and the consent prompt's opens for
// reading and running still can), so the bytes checked here are the bytes
// that run.
void cDriverSetup::HoldAndCheckCopy()
{
    m_copy.Reset(::CreateFileW(m_copyFile.Path().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!m_copy.IsValid())
        throw kWriteTempFailed;
    const DWORD kChunkSize = 64 * 1024;
    const std::unique_ptr<unsigned char[]> chunk(new unsigned char[kChunkSize]);
    DWORD offset = 0;
    for (;;)
    {
        DWORD read = 0;
        if (!::ReadFile(m_copy.Get(), chunk.get(), kChunkSize, &read, nullptr))
            throw kWriteTempFailed;
        if (read == 0)
            break;
        if (read > payload::kDriverSetupImageSize - offset ||
            std::memcmp(chunk.get(), velk_driver_setup_image + offset, read) != 0)
            throw kDataDamaged;
        offset += read;
    }
    if (offset != payload::kDriverSetupImageSize)
        throw kDataDamaged;
}

void cDriverSetup::Run()
{
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof(info);
    // No error box when the program cannot start (removed by an antivirus
    // program, say): an unattended installation would wait on it for ever.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.lpFile = m_copyFile.Path().c_str();
    info.lpParameters = L"";
    info.nShow = SW_SHOW;
    if (!sys::ShellExecuteExW(&info))
        return;
    // Started without a handle (through a process that was running already):
    // nobody can tell when it has finished with its file, which stays.
    if (info.hProcess == nullptr)
    {
        m_copyFile.Keep();
        return;
    }
    const cHandle process(info.hProcess);
    ::WaitForSingleObject(process.Get(), INFINITE);
}
