// The driver setup program's copy: its folder, its write, its check, its run
// and its removal.
#include "cDriverSetup.h"

#include "../payload/PayloadImages.h"
#include "AdminOnly.h"
#include "FailureTexts.h"
#include "Names.h"
#include "SystemCalls.h"

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

using namespace failure;

namespace
{
const wchar_t* const kFolderPrefix = L"VELK-360-";
const wchar_t* const kFileName = L"CDM212364_Setup.exe";
// The driver setup program's TEMP and TMP, beside it.
const wchar_t* const kSetupTempName = L"Temp";

// The system's temporary folders in the order they are used: SystemTemp in
// the Windows folder where it exists (Windows 11), else, or where an elevated
// installation may not make a folder in it, Temp there. Found from the
// system, never from TEMP or TMP, which the user sets.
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
bool IsOwnFolderName(const std::wstring& name)
{
    const std::wstring prefix = kFolderPrefix;
    if (name.compare(0, prefix.size(), prefix) != 0 || name.size() != prefix.size() + 36)
        return false;
    for (size_t i = 0; i < 36; ++i)
    {
        const wchar_t c = name[prefix.size() + i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != L'-' : !names::IsHexDigit(c))
            return false;
    }
    return true;
}

// A new admin-only folder in `parent`, made and opened in one step (so never
// one that existed already, which could hold a DLL) and read back through its
// handle before anything is put into it: a volume that keeps no access lists
// (FAT, and Wine) gives it none, and a process that is not elevated cannot
// make Administrators its owner. Invalid when it could not be made so.
cHeldEntry CreateAdminOnlyFolder(const cHeldEntry& parent, const std::wstring& name)
{
    cLocalMemory descriptor;
    if (!MakeAdminOnlyDescriptor(descriptor))
        return {};
    cHeldEntry folder = parent.CreateFolderIn(name, descriptor.Get());
    if (folder.IsValid() && !IsAdminOnly(folder.Get()))
    {
        const cHeldEntry::sId id = folder.Id();
        folder.Close();
        parent.RemoveFolderTreeIn(name, id);
    }
    return folder;
}

// A name that nobody can know in advance; empty when there is none.
std::wstring NewDriverFolderName()
{
    GUID id;
    wchar_t idText[40];
    if (FAILED(sys::CoCreateGuid(&id)) || ::StringFromGUID2(id, idText, 40) == 0)
        return {};
    return kFolderPrefix + std::wstring(idText + 1, 36);
}

// The variables that say where a program writes its files (TEMP, TMP) and
// where it finds programs and DLLs (PATH), set for the driver setup program
// while it is started and restored afterwards. The rest of the environment
// names nothing that a program runs.
class cSetupEnvironment
{
public:
    explicit cSetupEnvironment(const std::wstring& temp)
    {
        wchar_t system[MAX_PATH];
        const UINT length = ::GetSystemDirectoryW(system, MAX_PATH);
        wchar_t windows[MAX_PATH];
        const UINT windowsLength = sys::GetSystemWindowsDirectoryW(windows, MAX_PATH);
        if (length == 0 || length >= MAX_PATH || windowsLength == 0 || windowsLength >= MAX_PATH)
            throw kTempAccessFailed;
        // The system's own search path, as Windows sets it by default.
        const std::wstring systemFolder(system, length);
        const std::wstring path = systemFolder + L";" + std::wstring(windows, windowsLength) + L";" +
                                  systemFolder + L"\\Wbem;" + systemFolder + L"\\WindowsPowerShell\\v1.0";
        try
        {
            Set(L"TEMP", temp);
            Set(L"TMP", temp);
            Set(L"PATH", path);
        }
        catch (...)
        {
            Restore();
            throw;
        }
    }
    ~cSetupEnvironment() { Restore(); }
    cSetupEnvironment(const cSetupEnvironment&) = delete;
    cSetupEnvironment& operator=(const cSetupEnvironment&) = delete;

private:
    struct sOld
    {
        const wchar_t* name;
        bool had;
        std::wstring value;
    };

    void Set(const wchar_t* name, const std::wstring& value)
    {
        sOld old{name, false, {}};
        const DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
        if (size != 0)
        {
            old.value.resize(size);
            const DWORD length = ::GetEnvironmentVariableW(name, &old.value[0], size);
            old.had = length < size;
            old.value.resize(old.had ? length : 0);
        }
        m_old.push_back(std::move(old));
        if (!::SetEnvironmentVariableW(name, value.c_str()))
            throw kTempAccessFailed;
    }

    void Restore()
    {
        for (auto old = m_old.rbegin(); old != m_old.rend(); ++old)
            ::SetEnvironmentVariableW(old->name, old->had ? old->value.c_str() : nullptr);
        m_old.clear();
    }

    std::vector<sOld> m_old;
};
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
    std::vector<cHeldEntry> temps;
    if (elevated)
        temps = SystemTempFolders();
    else
        temps.push_back(UserTempFolder());
    for (const cHeldEntry& temp : temps)
        for (const cHeldEntry::sListed& listed : temp.List())
        {
            // A reparse point may lead anywhere, and is never followed.
            if ((listed.attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
                (listed.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 || !IsOwnFolderName(listed.name))
                continue;
            // The folder of a copy that runs, or is about to, is held by its
            // installation without delete sharing, and does not open.
            cHeldEntry folder =
                temp.OpenFolderIn(listed.name, DELETE | FILE_LIST_DIRECTORY | FILE_TRAVERSE | READ_CONTROL,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE);
            // In the system's folders anybody may make a folder of that name.
            if (folder.IsValid() && (!elevated || IsAdminOnly(folder.Get())))
                folder.RemoveTree();
        }
}

cDriverSetup::cDriverSetup()
{
    try
    {
        Make();
    }
    catch (...)
    {
        Remove();
        throw;
    }
}

cDriverSetup::~cDriverSetup()
{
    Remove();
}

void cDriverSetup::Make()
{
    std::vector<cHeldEntry> temps = SystemTempFolders();
    if (temps.empty())
        throw kTempAccessFailed;
    for (cHeldEntry& temp : temps)
    {
        const std::wstring name = NewDriverFolderName();
        if (!name.empty())
            m_folder = CreateAdminOnlyFolder(temp, name);
        if (m_folder.IsValid())
        {
            m_systemTemp = std::move(temp);
            m_folderName = name;
            break;
        }
    }
    if (!m_folder.IsValid())
        throw kWriteTempFailed;
    m_setupTemp = CreateAdminOnlyFolder(m_folder, kSetupTempName);
    if (!m_setupTemp.IsValid())
        throw kWriteTempFailed;
    WriteCopy();
    HoldAndCheckCopy();
}

void cDriverSetup::WriteCopy()
{
    // A part written (a full disk) goes with the folder.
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
    info.lpDirectory = m_folder.Path().c_str();
    info.nShow = SW_SHOW;
    BOOL started = FALSE;
    {
        const cSetupEnvironment environment(m_setupTemp.Path());
        // By name, as the shell takes only names; the name is the checked
        // copy's: its admin-only folder is held without delete sharing (no
        // rename or link can take its place), and the copy's hold lets nobody
        // write, rename or delete it until the program has ended.
        started = sys::ShellExecuteExW(&info);
    }
    if (!started)
        return;
    // Started without a handle (through a process that was running already):
    // nobody can tell when it has finished with its files, which stay.
    if (info.hProcess == nullptr)
    {
        m_keep = true;
        return;
    }
    const cHandle process(info.hProcess);
    ::WaitForSingleObject(process.Get(), INFINITE);
}

void cDriverSetup::Remove()
{
    m_copy.Close();
    m_setupTemp.Close();
    // Opened anew to be removed, which its hold may not do; between the two
    // opens it is not held, so it is removed only if it is still the folder
    // that was made.
    const cHeldEntry::sId folder = m_folder.Id();
    m_folder.Close();
    if (!m_keep && !m_folderName.empty())
        m_systemTemp.RemoveFolderTreeIn(m_folderName, folder);
    m_systemTemp.Close();
}
