// The installation lock: a mutex that all sessions and users share.
#include "cInstallationLock.h"

#include "Facts.h"
#include "install/holders/cLocalMemory.h"

#include <sddl.h>

namespace
{
// Whoever creates the mutex first sets its access list: SYSTEM and
// Administrators may do anything, every signed-in user may wait on it and
// release it, so that an installation of any of them can take it later.
const wchar_t* const kAccess = L"D:(A;;GA;;;SY)(A;;GA;;;BA)(A;;0x00100001;;;AU)";

HANDLE OpenMutex(const wchar_t* name)
{
    cLocalMemory descriptor;
    SECURITY_ATTRIBUTES attributes = {sizeof(attributes), nullptr, FALSE};
    if (::ConvertStringSecurityDescriptorToSecurityDescriptorW(kAccess, SDDL_REVISION_1, descriptor.Receive(),
                                                               nullptr))
        attributes.lpSecurityDescriptor = descriptor.Get();
    return ::CreateMutexExW(&attributes, name, 0, SYNCHRONIZE | MUTEX_MODIFY_STATE);
}
} // namespace

// In the global namespace, so that an elevated installation, one for the
// current user and one run by a deployment tool as SYSTEM in another session
// all meet.
const wchar_t* const cInstallationLock::kName = facts::kInstallationLock;

cInstallationLock::cInstallationLock() : m_mutex(OpenMutex(kName))
{
    // Serialising is a courtesy to other installations: when the lock cannot
    // be had, this installation runs unserialised rather than failing.
    if (!m_mutex.IsValid())
        return;
    // An abandoned lock (an installer that was killed) passes to this one.
    const DWORD waited = ::WaitForSingleObject(m_mutex.Get(), kLockWaitMs);
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED)
        m_ownership.Reset(m_mutex.Get());
}
