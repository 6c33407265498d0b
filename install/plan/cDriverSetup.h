// The copy of the driver setup program that an elevated installation runs,
// in a new folder of its own in the system's temporary folder that only
// SYSTEM and Administrators may change, with a temporary folder of its own
// beside it (docs/security.md says why each of these).
#pragma once

#include "install/files/cHeldEntry.h"

#include <string>

class cDriverSetup
{
public:
    // Before anything is written: the embedded image must have the length
    // and the CRC-32 that the build computed. Throws "Installation data is
    // damaged". Every failure below is a failure::cFailure with its cause.
    static void VerifyImage();
    // Folders "VELK-360-<GUID>" that killed installations left, with what is
    // in them: for an elevated process in the system's temporary folders,
    // only those that are admin-only; else in the user's temporary folder,
    // where earlier installers put them. Best effort: what is still in use
    // stays, nothing is reached through a reparse point, and nothing else is
    // touched.
    static void RemoveStaleFolders(bool elevated);

    // Makes the folder, writes the copy and checks it; for an elevated
    // process only. Throws "Unable to access temp directory", "Unable to
    // write to temp directory" or "Installation data is damaged", having
    // removed what it made.
    cDriverSetup();
    // Removes the copy, what the program left in its temporary folder, and
    // the folder, but for what is still in use.
    ~cDriverSetup();

    cDriverSetup(const cDriverSetup&) = delete;
    cDriverSetup& operator=(const cDriverSetup&) = delete;

    // Starts the program, in its folder, with its own temporary folder, the
    // machine's environment, no standard handles and none of the installer's
    // other handles, and waits until it has ended. What the program does, and
    // whether the system starts it at all, never counts; throws "Unable to
    // access temp directory" when its environment cannot be built (the
    // system's folders cannot be read), and then it is not started.
    void Run();

private:
    void Make();
    void WriteCopy();
    void HoldAndCheckCopy();
    // Everything made, in the one order that works: the holds of the copy and
    // of the folders let go, then the folder removed with what is in it
    // through the system's temporary folder, which is let go last.
    void Remove();

    cHeldEntry m_systemTemp;
    std::wstring m_folderName;
    cHeldEntry m_folder;
    cHeldEntry m_setupTemp;
    // Open for reading, sharing only reading, while the copy lives.
    cHeldEntry m_copy;
};
