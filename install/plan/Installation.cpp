// The installation steps: the plan finds, holds and checks the targets, then
// the steps write the application, create the shortcuts and run the driver
// setup program. Every write goes through a folder that the plan holds.
#include "Installation.h"

#include "Facts.h"
#include "cDriverSetup.h"
#include "cInstallationLock.h"
#include "cInstallationPlan.h"
#include "install/elevation/ElevatedCopy.h"
#include "install/failure/FailureTexts.h"
#include "install/files/Names.h"
#include "install/files/PathForms.h"
#include "install/files/cHeldEntry.h"
#include "install/files/cTemporaryFile.h"
#include "install/holders/cComPtr.h"
#include "install/system/SystemCalls.h"
#include "payload/PayloadImages.h"

#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/zstream.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

using namespace failure;

namespace
{
// The application is inflated straight into its temporary file in pieces of
// this size: never whole in memory.
const size_t kPieceSize = 1024 * 1024;

// The folder `name` in `parent`, made when it is missing (`made` then
// true), else opened (for the caller to check as the plan checks what it
// finds). `inTheWay` is the failure for a name that is taken by something that
// is no folder.
cHeldEntry OpenOrMakeFolderIn(const cHeldEntry& parent, const std::wstring& name, bool& made,
                              eFailure inTheWay)
{
    cHeldEntry folder = parent.CreateFolderIn(name, nullptr);
    made = folder.IsValid();
    if (made)
        return folder;
    if (!folder.IsNameTaken())
        throw cFailure(eFailure::kCreateFolderFailed, {eOperation::kMake, folder.Path(), folder.Error()});
    folder = cInstallationPlan::HoldFoundFolder(parent, name);
    if (!folder.IsValid())
        throw cFailure(inTheWay, {eOperation::kOpen, folder.Path(), folder.Error()});
    return folder;
}

// The program folder: the one that the plan holds, or one made in the folder
// that the plan holds (with LocalAppData\Programs above it where that is
// missing). One that this run made is removed again at the end if it is
// still empty then (the run failed before it wrote there), through its
// parent: its hold has no right to remove it (see cHeldEntry::CreateFolderIn).
class cProgramFolder
{
public:
    explicit cProgramFolder(const cInstallationPlan& plan) : m_parent(&plan.ProgramFolderParent())
    {
        if (plan.ExistingProgramFolder().IsValid())
        {
            m_held = &plan.ExistingProgramFolder();
            return;
        }
        if (!plan.MissingProgramParent().empty())
        {
            bool made = false;
            m_madeParent = OpenOrMakeFolderIn(*m_parent, plan.MissingProgramParent(), made,
                                              eFailure::kCreateFolderFailed);
            if (!made)
                plan.CheckFoundParent(m_madeParent);
            m_parent = &m_madeParent;
        }
        bool made = false;
        // As the program folder's creation answers that it exists, and its
        // file cannot be written.
        m_folder = OpenOrMakeFolderIn(*m_parent, facts::kProgramFolder, made, eFailure::kWriteTargetFailed);
        if (made)
            m_made = m_folder.Id();
        else
            plan.CheckFoundFolder(m_folder);
        m_held = &m_folder;
    }
    ~cProgramFolder()
    {
        m_folder.Close();
        if (!(m_made == cHeldEntry::sId()))
            m_parent->RemoveFolderIn(facts::kProgramFolder, m_made, false);
    }
    cProgramFolder(const cProgramFolder&) = delete;
    cProgramFolder& operator=(const cProgramFolder&) = delete;

    const cHeldEntry& Held() const { return *m_held; }

private:
    const cHeldEntry* m_parent;
    cHeldEntry m_madeParent;
    cHeldEntry m_folder;
    const cHeldEntry* m_held = nullptr;
    // The folder that this run made, or none.
    cHeldEntry::sId m_made;
};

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

// The shell link's bytes, as IPersistFile would save them.
std::vector<char> ShortcutBytes(const std::wstring& target, const std::wstring& shortcut)
{
    const auto fail = [&](HRESULT result) {
        return cFailure(eFailure::kCreateLinkFailed, {eOperation::kSaveShortcut, shortcut, HResult(result)});
    };
    cComPtr<IShellLinkW> link;
    HRESULT result = sys::CreateShellLink(link.Receive());
    if (FAILED(result))
        throw fail(result);
    link->SetPath(target.c_str());
    cComPtr<IPersistStream> persist;
    cComPtr<IStream> stream;
    if (FAILED(result = sys::QueryPersistStream(link.Get(), persist.Receive())) ||
        FAILED(result = ::CreateStreamOnHGlobal(nullptr, TRUE, stream.Receive())) ||
        FAILED(result = sys::SavePersistStream(persist.Get(), stream.Get())))
        throw fail(result);
    STATSTG facts = {};
    const LARGE_INTEGER start = {};
    if (FAILED(result = stream->Stat(&facts, STATFLAG_NONAME)) ||
        FAILED(result = stream->Seek(start, STREAM_SEEK_SET, nullptr)))
        throw fail(result);
    if (facts.cbSize.QuadPart > 0x100000)
        throw fail(E_UNEXPECTED);
    std::vector<char> bytes(static_cast<size_t>(facts.cbSize.QuadPart));
    ULONG read = 0;
    if (FAILED(result = stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read)))
        throw fail(result);
    if (read != bytes.size())
        throw fail(E_UNEXPECTED);
    return bytes;
}

// Which steps an installation runs: all that the choices ask for, or the
// driver setup step alone.
enum class eSteps
{
    kAll,
    kDriverSetupOnly,
};

// Whether the driver setup step runs in this process: where it is elevated,
// and also without elevation where no elevated copy may be started, alone
// (the elevated copy itself, which must not start another) or for all users
// (an unattended installation, which must not ask anybody): the step then
// fails. Else it runs in an elevated copy.
bool DriverStepRunsHere(const sChoices& choices, eSteps steps, bool elevated)
{
    return elevated || choices.allUsers || steps == eSteps::kDriverSetupOnly;
}

// The whole installation, or the driver setup step alone.
void InstallIn(const sChoices& choices, eSteps steps, HWND owner, bool elevated)
{
    // Before anything is written: a damaged installer changes nothing.
    if (choices.usbDriver)
        cDriverSetup::VerifyImage();
    std::optional<cInstallationPlan> plan;
    if (steps == eSteps::kAll)
        plan.emplace(choices, elevated);

    std::unique_ptr<cDriverSetup> driverSetup;
    {
        // The installer's own writes, one installation at a time.
        const cInstallationLock lock;
        // What looks left over by an interrupted installation is known to be
        // only while no other installation writes.
        if (lock.IsOwned())
            cDriverSetup::RemoveStaleFolders(elevated);
        if (plan)
        {
            const cProgramFolder programFolder(*plan);
            if (lock.IsOwned())
            {
                RemoveStaleTemporaryFiles(programFolder.Held());
                RemoveStaleTemporaryFiles(plan->StartMenu());
                if (choices.desktopIcon)
                    RemoveStaleTemporaryFiles(plan->Desktop());
            }
            WriteApplicationFile(programFolder.Held(), facts::kProgramFile, velk_application_image,
                                 payload::kApplicationImageSize);
            CreateShortcut(plan->StartMenu(), plan->ProgramFile(), facts::kShortcutFile);
            if (choices.desktopIcon)
                CreateShortcut(plan->Desktop(), plan->ProgramFile(), facts::kShortcutFile);
        }
        if (choices.usbDriver && DriverStepRunsHere(choices, steps, elevated))
            driverSetup = std::make_unique<cDriverSetup>();
    }
    // The driver setup program is no write of the installer's and may run for
    // as long as it likes: other installations need not wait for it.
    if (driverSetup)
        driverSetup->Run();
    else if (choices.usbDriver)
        InstallDriverInElevatedCopy(owner);
}

// The same; its failures tell their scope (an elevated copy's report keeps
// the copy's own).
void Install(const sChoices& choices, eSteps steps, HWND owner)
{
    const bool elevated = IsProcessElevated();
    try
    {
        InstallIn(choices, steps, owner, elevated);
    }
    catch (cFailure& failed)
    {
        failed.SetScope({choices.allUsers, elevated});
        throw;
    }
}
} // namespace

void WriteApplicationFile(const cHeldEntry& folder, const std::wstring& name, const unsigned char* image,
                          std::int32_t imageSize)
{
    const cFailure damaged(eFailure::kDataDamaged,
                           {eOperation::kRead, L"the application embedded in the installer"});
    // The stream reports zlib errors through the log, which would show a
    // message box later; the failure is reported instead.
    wxLogNull noLog;
    wxMemoryInputStream compressed(image, static_cast<size_t>(imageSize));
    wxZlibInputStream inflated(compressed, wxZLIB_GZIP);
    cTemporaryFile file(folder, name, eFailure::kWriteTargetFailed);
    const std::unique_ptr<char[]> piece(new char[kPieceSize]);
    size_t total = 0;
    for (;;)
    {
        inflated.Read(piece.get(), kPieceSize);
        const size_t read = inflated.LastRead();
        if (read == 0)
            break;
        total += read;
        if (total > payload::kApplicationSize)
            throw damaged;
        file.Write(piece.get(), static_cast<DWORD>(read));
    }
    // zlib checks the CRC-32 and the length at the trailer: only a stream that
    // ended there cleanly, with every byte, is the application.
    if (total != payload::kApplicationSize || inflated.GetLastError() != wxSTREAM_EOF)
        throw damaged;
    file.ReplaceIt();
}

void CreateShortcut(const cHeldEntry& folder, const std::wstring& target, const std::wstring& name)
{
    const std::vector<char> bytes = ShortcutBytes(target, JoinPath(folder.Path(), name));
    cTemporaryFile file(folder, name, eFailure::kCreateLinkFailed);
    file.Write(bytes.data(), static_cast<DWORD>(bytes.size()));
    file.ReplaceIt();
}

void PerformInstallation(const sChoices& choices, HWND owner)
{
    Install(choices, eSteps::kAll, owner);
}

void InstallUsbDriver()
{
    sChoices driverSetup;
    driverSetup.usbDriver = true;
    Install(driverSetup, eSteps::kDriverSetupOnly, nullptr);
}
