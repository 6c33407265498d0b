// The copy of the driver setup program that an installation runs. Its
// manifest asks for administrator rights, so it runs elevated: only the bytes
// that the installer carries may run, and nothing of anybody else's may lie
// beside them. The copy is therefore made only by an elevated installation,
// in a new folder of the system's temporary folder (never the user's, whose
// folders the user can rename whatever their access lists say) that only
// SYSTEM and Administrators may change. The folder is made and opened in one
// step and held without delete sharing until it is removed, so nobody can
// rename, replace or link it away; the copy is read back and compared with
// the embedded image through a handle that lets nobody else write, rename or
// delete it, held until the program has ended. The copy and its folder are
// removed then.
#pragma once

#include "cHeldEntry.h"

class cDriverSetup
{
public:
    // Before anything is written: the embedded image must have the length
    // and the CRC-32 that the build computed. Throws "Installation data is
    // damaged".
    static void VerifyImage();
    // Folders "VELK-360-<GUID>" that killed installations left, with the
    // copy in them: for an elevated installation in the system's temporary
    // folder, only those that an elevated installation made; else in the
    // user's temporary folder, where earlier installers put them. Best
    // effort: a folder whose copy is still in use stays, nothing is found
    // through a reparse point, and nothing else is touched.
    static void RemoveStaleFolders(bool elevated);

    // Writes and checks the copy; only for an elevated installation. Throws
    // "Unable to access temp directory", "Unable to write to temp directory"
    // or "Installation data is damaged". The copy and its folder are removed
    // when the object ends, or when the constructor throws, unless the
    // program may still need them.
    cDriverSetup();

    cDriverSetup(const cDriverSetup&) = delete;
    cDriverSetup& operator=(const cDriverSetup&) = delete;

    // Starts the program and waits until it has ended. Its outcome never
    // counts, not even a failed start.
    void Run();

private:
    // Removes the copy from its held folder when it ends, unless kept: the
    // copy's own handle is for reading only, as the loader and the consent
    // prompt share only reading with it.
    class cCopyRemoval
    {
    public:
        explicit cCopyRemoval(const cHeldEntry& folder) : m_folder(folder) {}
        ~cCopyRemoval();
        cCopyRemoval(const cCopyRemoval&) = delete;
        cCopyRemoval& operator=(const cCopyRemoval&) = delete;
        void Keep() { m_keep = true; }

    private:
        const cHeldEntry& m_folder;
        bool m_keep = false;
    };

    static void RemoveStaleFoldersIn(const cHeldEntry& temp, bool elevated);
    void WriteCopy();
    void HoldAndCheckCopy();

    // Ended in the reverse order: the copy closed and removed, then its
    // folder removed, then the temporary folder let go.
    cHeldEntry m_temp;
    cHeldEntry m_folder;
    cCopyRemoval m_copyRemoval;
    cHeldEntry m_copy; // open for reading, sharing only reading, while the copy lives
};
