// The driver setup program's copy: its folder, its write, its check, its run
// and its removal.
#include "cDriverSetup.h"

#include "../payload/PayloadImages.h"
#include "FailureTexts.h"
#include "SystemCalls.h"
#include "cFindHandle.h"
#include "cLocalMemory.h"

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <cwctype>
#include <memory>
#include <vector>

#include <sddl.h>

using namespace failure;

namespace
{
const wchar_t* const kFolderPrefix = L"VELK-360-";
const wchar_t* const kFileName = L"CDM212364_Setup.exe";
// SYSTEM and Administrators may do anything, users may read and run.
const wchar_t* const kFolderAccess = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;GRGX;;;BU)";
const ACCESS_MASK kChanging = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES |
                              FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE |
                              GENERIC_ALL;

// The system's temporary folders, which only administrators can change beyond
// adding entries of their own, in the order they are used: SystemTemp in the
// Windows folder where it exists (Windows 11), else, or where an elevated
// installation may not make a folder in it, Temp there. Found from the
// system, never from TEMP or TMP, which the user sets. An administrator may
// have moved them with a junction, which is followed.
std::vector<cHeldEntry> SystemTempFolders()
{
    std::vector<cHeldEntry> folders;
    wchar_t windows[MAX_PATH];
    const UINT length = sys::GetSystemWindowsDirectoryW(windows, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return folders;
    for (const wchar_t* name : {L"\\SystemTemp", L"\\Temp"})
    {
        cHeldEntry folder = cHeldEntry::OpenFolder(std::wstring(windows, length) + name);
        if (folder.IsValid())
            folders.push_back(std::move(folder));
    }
    return folders;
}

cHeldEntry UserTempFolder()
{
    wchar_t folder[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH)
        return {};
    return cHeldEntry::OpenFolder(std::wstring(folder, length));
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

bool IsAdministrative(PSID sid)
{
    return ::IsWellKnownSid(sid, WinLocalSystemSid) || ::IsWellKnownSid(sid, WinBuiltinAdministratorsSid);
}

// Whether an elevated installation made the folder: owned by SYSTEM or
// Administrators, with an access list that lets nobody else change it. A
// folder that a user made in the system's temporary folder is the user's.
bool IsMadeElevated(HANDLE folder)
{
    PSID owner = nullptr;
    PACL dacl = nullptr;
    cLocalMemory descriptor;
    if (sys::ReadFileSecurity(folder, &owner, &dacl, descriptor.Receive()) != ERROR_SUCCESS ||
        owner == nullptr || dacl == nullptr || !IsAdministrative(owner))
        return false;
    for (DWORD i = 0; i < dacl->AceCount; ++i)
    {
        void* ace = nullptr;
        if (!::GetAce(dacl, i, &ace))
            return false;
        const BYTE type = static_cast<ACE_HEADER*>(ace)->AceType;
        if (type == ACCESS_DENIED_ACE_TYPE)
            continue;
        if (type != ACCESS_ALLOWED_ACE_TYPE)
            return false;
        const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        if ((allowed->Mask & kChanging) != 0 && !IsAdministrative(const_cast<DWORD*>(&allowed->SidStart)))
            return false;
    }
    return true;
}

// A new folder with an unpredictable name, made and opened in one step, so
// never one that existed already (a folder made in advance could hold a DLL).
// Invalid when it could not be made.
cHeldEntry CreateFolder(const cHeldEntry& temp)
{
    GUID id;
    wchar_t idText[40];
    cLocalMemory descriptor;
    if (FAILED(sys::CoCreateGuid(&id)) || ::StringFromGUID2(id, idText, 40) == 0 ||
        !::ConvertStringSecurityDescriptorToSecurityDescriptorW(kFolderAccess, SDDL_REVISION_1,
                                                                descriptor.Receive(), nullptr))
        return {};
    return temp.CreateFolderIn(kFolderPrefix + std::wstring(idText + 1, 36), descriptor.Get());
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

void cDriverSetup::RemoveStaleFolders(bool elevated)
{
    std::vector<cHeldEntry> folders;
    if (elevated)
        folders = SystemTempFolders();
    else
        folders.push_back(UserTempFolder());
    for (const cHeldEntry& temp : folders)
        RemoveStaleFoldersIn(temp, elevated);
}

void cDriverSetup::RemoveStaleFoldersIn(const cHeldEntry& temp, bool elevated)
{
    if (!temp.IsValid())
        return;
    WIN32_FIND_DATAW entry;
    const cFindHandle search(::FindFirstFileW((temp.Path() + L"\\" + kFolderPrefix + L"*").c_str(), &entry));
    if (!search.IsValid())
        return;
    do
    {
        // A reparse point may lead anywhere, and is never followed.
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
            (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 || !IsOwnFolderName(entry.cFileName))
            continue;
        // The folder of a copy that runs, or is about to, is held by its
        // installation without delete sharing, and does not open.
        cHeldEntry folder = temp.OpenFolderIn(entry.cFileName, DELETE | FILE_LIST_DIRECTORY | READ_CONTROL,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE);
        if (!folder.IsValid() || (elevated && !IsMadeElevated(folder.Get())))
            continue;
        folder.OpenFileIn(kFileName, DELETE, 0).Remove();
        // Only when that left it empty.
        folder.Remove();
    } while (::FindNextFileW(search.Get(), &entry));
}

cDriverSetup::cCopyRemoval::~cCopyRemoval()
{
    if (!m_keep)
        m_folder.OpenFileIn(kFileName, DELETE, 0).Remove();
}

cDriverSetup::cDriverSetup() : m_copyRemoval(m_folder)
{
    std::vector<cHeldEntry> temps = SystemTempFolders();
    if (temps.empty())
        throw kTempAccessFailed;
    for (cHeldEntry& temp : temps)
    {
        m_folder = CreateFolder(temp);
        if (m_folder.IsValid())
        {
            m_temp = std::move(temp);
            break;
        }
    }
    if (!m_folder.IsValid())
        throw kWriteTempFailed;
    m_folder.RemoveOnClose(true);
    WriteCopy();
    HoldAndCheckCopy();
}

void cDriverSetup::WriteCopy()
{
    // A part written (a full disk) goes with the copy when the object ends.
    cHeldEntry file = m_folder.CreateFileIn(kFileName);
    if (!file.IsValid())
        throw kWriteTempFailed;
    DWORD written = 0;
    if (!sys::WriteFile(file.Get(), velk_driver_setup_image, payload::kDriverSetupImageSize, &written) ||
        written != payload::kDriverSetupImageSize || !file.Close())
        throw kWriteTempFailed;
}

// Between the write and this open the file was closed. From this open on
// nobody else can write, rename or delete it (the loader's and the consent
// prompt's opens for reading and running still can), so the bytes checked
// here are the bytes that run.
void cDriverSetup::HoldAndCheckCopy()
{
    m_copy = m_folder.OpenFileIn(kFileName, GENERIC_READ, FILE_SHARE_READ);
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
    info.lpFile = m_copy.Path().c_str();
    info.lpParameters = L"";
    info.nShow = SW_SHOW;
    if (!sys::ShellExecuteExW(&info))
        return;
    // Started without a handle (through a process that was running already):
    // nobody can tell when it has finished with its file, which stays.
    if (info.hProcess == nullptr)
    {
        m_copyRemoval.Keep();
        return;
    }
    const cHandle process(info.hProcess);
    ::WaitForSingleObject(process.Get(), INFINITE);
}
