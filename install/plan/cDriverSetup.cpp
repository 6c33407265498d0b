// The driver setup program's copy: its folder, its write, its check, its run
// and its removal.
#include "cDriverSetup.h"

#include "Facts.h"
#include "MachineEnvironment.h"
#include "install/failure/FailureTexts.h"
#include "install/files/Names.h"
#include "install/files/PathForms.h"
#include "install/system/AdminOnly.h"
#include "install/system/SystemCalls.h"
#include "install/system/SystemFolders.h"
#include "payload/PayloadImages.h"

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

using namespace failure;

namespace
{
// The driver setup program's TEMP and TMP, beside it.
const wchar_t* const kSetupTempName = L"Temp";
// Where the embedded image is found damaged.
const wchar_t* const kEmbeddedImage = L"the driver setup embedded in the installer";

// The system's temporary folders in the order they are used: SystemTemp in
// the Windows folder where it exists (Windows 11), else, or where an elevated
// installation may not make a folder in it, Temp there. Found from the
// system, never from TEMP or TMP, which the user sets. Where there is none,
// `why` says what failed last.
std::vector<cHeldEntry> SystemTempFolders(sCause& why)
{
    std::vector<cHeldEntry> folders;
    std::wstring windows;
    if (!ReadWindowsFolder(windows, why))
        return folders;
    for (const wchar_t* name : {L"SystemTemp", L"Temp"})
    {
        cHeldEntry folder = cHeldEntry::OpenFolder(JoinPath(windows, name));
        if (folder.IsValid())
            folders.push_back(std::move(folder));
        else
            why = {eOperation::kOpen, folder.Path(), folder.Error()};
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

// A new admin-only folder in `parent`, made and opened in one step (so never
// one that existed already, which could hold a DLL) and read back through its
// handle before anything is put into it: a volume that keeps no access lists
// (FAT, and Wine) gives it none, and a process that is not elevated cannot
// make Administrators its owner. Invalid when it could not be made so; `why`
// then says what failed.
cHeldEntry CreateAdminOnlyFolder(const cHeldEntry& parent, const std::wstring& name, sCause& why)
{
    cLocalMemory descriptor;
    if (!MakeAdminOnlyDescriptor(descriptor))
    {
        why = {eOperation::kMake, JoinPath(parent.Path(), name), LastError()};
        return {};
    }
    cHeldEntry folder = parent.CreateFolderIn(name, descriptor.Get());
    if (!folder.IsValid())
        why = {eOperation::kMake, folder.Path(), folder.Error()};
    else if (!IsAdminOnly(folder.Get()))
    {
        // The owner that it reads back with is not one that may own it.
        why = {eOperation::kCheck, folder.Path(), Win32(ERROR_INVALID_OWNER)};
        const cHeldEntry::sId id = folder.Id();
        folder.Close();
        parent.RemoveFolderIn(name, id, true);
    }
    return folder;
}

} // namespace

void cDriverSetup::VerifyImage()
{
    // The driver setup program runs elevated and unchecked by anybody else, so
    // a damaged copy (one flipped bit in a download) must never reach it.
    const auto begin = reinterpret_cast<std::uintptr_t>(velk_driver_setup_image);
    const auto end = reinterpret_cast<std::uintptr_t>(velk_driver_setup_image_end);
    const uLong crc =
        ::crc32(::crc32(0, nullptr, 0), velk_driver_setup_image, payload::kDriverSetupImageSize);
    if (end - begin != payload::kDriverSetupImageSize || crc != payload::kDriverSetupImageCrc32)
        throw cFailure(eFailure::kDataDamaged, {eOperation::kCheck, kEmbeddedImage});
}

void cDriverSetup::RemoveStaleFolders(bool elevated)
{
    std::vector<cHeldEntry> temps;
    sCause none;
    if (elevated)
        temps = SystemTempFolders(none);
    else
        temps.push_back(UserTempFolder());
    for (const cHeldEntry& temp : temps)
        for (const cHeldEntry::sListed& listed : temp.List())
        {
            // A reparse point may lead anywhere, and is never followed.
            if ((listed.attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
                (listed.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 || !names::IsUniqueName(listed.name))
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
    sCause why;
    std::vector<cHeldEntry> temps = SystemTempFolders(why);
    if (temps.empty())
        throw cFailure(eFailure::kTempAccessFailed, why);
    for (cHeldEntry& temp : temps)
    {
        sSystemCode error;
        const std::wstring name = names::NewUniqueName(&error);
        if (name.empty())
            why = {eOperation::kMake, temp.Path(), error};
        else
            m_folder = CreateAdminOnlyFolder(temp, name, why);
        if (m_folder.IsValid())
        {
            m_systemTemp = std::move(temp);
            m_folderName = name;
            break;
        }
    }
    if (!m_folder.IsValid())
        throw cFailure(eFailure::kWriteTempFailed, why);
    m_setupTemp = CreateAdminOnlyFolder(m_folder, kSetupTempName, why);
    if (!m_setupTemp.IsValid())
        throw cFailure(eFailure::kWriteTempFailed, why);
    WriteCopy();
    HoldAndCheckCopy();
}

void cDriverSetup::WriteCopy()
{
    // A part written (a full disk) goes with the folder.
    cHeldEntry file = m_folder.CreateFileIn(facts::kDriverSetupFile);
    if (!file.IsValid())
        throw cFailure(eFailure::kWriteTempFailed, {eOperation::kMake, file.Path(), file.Error()});
    sSystemCode error;
    if (!file.Write(velk_driver_setup_image, payload::kDriverSetupImageSize, error))
        throw cFailure(eFailure::kWriteTempFailed, {eOperation::kWrite, file.Path(), error});
    if (!file.Close())
        throw cFailure(eFailure::kWriteTempFailed, {eOperation::kWrite, file.Path(), LastError()});
}

// Between the write and this open the file was closed. From this open on
// nobody else can write, rename or delete it (the loader's and the consent
// prompt's opens for reading and running still can), so the bytes checked
// here are the bytes that run.
void cDriverSetup::HoldAndCheckCopy()
{
    m_copy = m_folder.OpenFileIn(facts::kDriverSetupFile, GENERIC_READ, FILE_SHARE_READ);
    if (!m_copy.IsValid())
        throw cFailure(eFailure::kWriteTempFailed, {eOperation::kOpen, m_copy.Path(), m_copy.Error()});
    const cFailure damaged(eFailure::kDataDamaged, {eOperation::kCheck, m_copy.Path()});
    const DWORD kChunkSize = 64 * 1024;
    const std::unique_ptr<unsigned char[]> chunk(new unsigned char[kChunkSize]);
    DWORD offset = 0;
    for (;;)
    {
        DWORD read = 0;
        if (!::ReadFile(m_copy.Get(), chunk.get(), kChunkSize, &read, nullptr))
            throw cFailure(eFailure::kWriteTempFailed, {eOperation::kRead, m_copy.Path(), LastError()});
        if (read == 0)
            break;
        if (read > payload::kDriverSetupImageSize - offset ||
            std::memcmp(chunk.get(), velk_driver_setup_image + offset, read) != 0)
            throw damaged;
        offset += read;
    }
    if (offset != payload::kDriverSetupImageSize)
        throw damaged;
}

void cDriverSetup::Run()
{
    // Built for it alone: the installer's own environment, handles and
    // working folder are the user's, whose programs can set them.
    const std::vector<wchar_t> environment = MachineEnvironmentBlock(m_setupTemp.Path());
    std::wstring commandLine = L"\"" + m_copy.Path() + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    // No standard handles: without this flag a program started from one with
    // a console or redirected streams gets them all the same (Wine hands a
    // GUI program its parent's), a deployment tool's output files among them.
    startup.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
    startup.wShowWindow = SW_SHOW;
    PROCESS_INFORMATION started = {};
    // By name, as a process is started only by name; the name is the checked
    // copy's: its admin-only folder is held without delete sharing (no rename
    // or link can take its place), and the copy's hold lets nobody write,
    // rename or delete it until the program has ended.
    if (!sys::CreateProcessW(m_copy.Path().c_str(), &commandLine[0], FALSE, CREATE_UNICODE_ENVIRONMENT,
                             environment.data(), m_folder.Path().c_str(), &startup, &started))
        return;
    const cHandle process(started.hProcess);
    const cHandle thread(started.hThread);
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
    if (!m_folderName.empty())
        m_systemTemp.RemoveFolderIn(m_folderName, folder, true);
    m_systemTemp.Close();
}
