#include "AdminOnly.h"

#include "SystemCalls.h"

#include <sddl.h>

#include <string>

namespace
{
const ACCESS_MASK kChanging = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES |
                              FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE |
                              GENERIC_ALL | MAXIMUM_ALLOWED;

bool IsAdministrative(PSID sid)
{
    return ::IsWellKnownSid(sid, WinLocalSystemSid) || ::IsWellKnownSid(sid, WinBuiltinAdministratorsSid);
}
} // namespace

bool MakeAdminOnlyDescriptor(cLocalMemory& descriptor)
{
    const std::wstring text = std::wstring(kAdminOnlyOwner) + kAdminOnlyAccessList;
    return ::ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1,
                                                                  descriptor.Receive(), nullptr) != FALSE;
}

bool IsAdminOnly(HANDLE entry)
{
    PSID owner = nullptr;
    PACL dacl = nullptr;
    cLocalMemory descriptor;
    if (sys::ReadFileSecurity(entry, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, &dacl,
                              descriptor.Receive()) != ERROR_SUCCESS ||
        owner == nullptr || !IsAdministrative(owner))
        return false;
    // No list at all lets everybody do anything.
    if (dacl == nullptr)
        return false;
    for (DWORD i = 0; i < dacl->AceCount; ++i)
    {
        void* ace = nullptr;
        if (!::GetAce(dacl, i, &ace))
            return false;
        const BYTE type = static_cast<ACE_HEADER*>(ace)->AceType;
        // A denying entry grants nothing.
        if (type == ACCESS_DENIED_ACE_TYPE)
            continue;
        // Entries whose effect depends on a condition or an object type are
        // never made here.
        if (type != ACCESS_ALLOWED_ACE_TYPE)
            return false;
        const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        if ((allowed->Mask & kChanging) != 0 && !IsAdministrative(const_cast<DWORD*>(&allowed->SidStart)))
            return false;
    }
    return true;
}
