// Serialises the installers' own writes on the machine. Two installers
// started together (a double click, two deployment jobs) would otherwise
// write the same program file and shortcuts at once; the second one waits
// for the first. The lock is held only while the installer writes (never
// while an outside program runs) and waited for only so long: a lock that
// stays taken (a stalled installer, or a process that took the name) delays
// an installation by at most kLockWaitMs, and it then goes on without it.
#pragma once

#include "install/holders/cHandle.h"
#include "install/holders/cOwned.h"

class cInstallationLock
{
public:
    // The mutex, in the global namespace (see cInstallationLock.cpp).
    static const wchar_t* const kName;
    static const unsigned long kLockWaitMs = 30000;

    cInstallationLock();

    cInstallationLock(const cInstallationLock&) = delete;
    cInstallationLock& operator=(const cInstallationLock&) = delete;

    // Whether no other installation writes now: only then may files that
    // look left over by an interrupted installation be taken for stale.
    bool IsOwned() const { return m_ownership.IsValid(); }

private:
    // This thread's ownership of a mutex, released once.
    struct sOwnershipTraits
    {
        using tValue = HANDLE;
        static constexpr HANDLE kEmpty = nullptr;
        static bool IsHeld(HANDLE mutex) { return mutex != nullptr; }
        static bool Free(HANDLE mutex) { return ::ReleaseMutex(mutex) != FALSE; }
    };

    cHandle m_mutex;
    // Released before the mutex is closed.
    cOwned<sOwnershipTraits> m_ownership;
};
