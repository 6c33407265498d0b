// The copy of the driver setup program that an installation runs. Only the
// bytes that the installer carries may ever run: the copy is written into a
// new folder with an unpredictable name in the temporary folder, read back
// and compared with the embedded image through a handle that lets nobody
// else write, rename or delete it, and that handle is held until the program
// has ended. The copy and its folder are removed then.
#pragma once

#include "cCreatedFolder.h"
#include "cHandle.h"
#include "cTemporaryFile.h"

class cDriverSetup
{
public:
    // Before anything is written: the embedded image must have the length
    // and the CRC-32 that the build computed. Throws "Installation data is
    // damaged".
    static void VerifyImage();
    // Folders "VELK-360-<GUID>" that a killed installation left in the
    // temporary folder, with the copy in them. Best effort: a folder whose
    // copy is still in use stays, and nothing else is touched.
    static void RemoveStaleFolders();

    // Writes and checks the copy. For all users (elevated) the folder's
    // access list lets only SYSTEM and Administrators change it. Throws
    // "Unable to access temp directory", "Unable to write to temp directory"
    // or "Installation data is damaged". The copy and its folder are removed
    // when the object ends, or when the constructor throws, unless the
    // program may still need them.
    explicit cDriverSetup(bool allUsers);

    cDriverSetup(const cDriverSetup&) = delete;
    cDriverSetup& operator=(const cDriverSetup&) = delete;

    // Starts the program and waits until it has ended. Its outcome never
    // counts, not even a failed start.
    void Run();

private:
    void WriteCopy();
    void HoldAndCheckCopy();

    // Ended in the reverse order: the handle is closed, then the copy
    // deleted, then the folder removed if that left it empty.
    cCreatedFolder m_folder; // with its trailing backslash
    cTemporaryFile m_copyFile;
    cHandle m_copy; // open for reading, sharing only reading, while the copy lives
};
