#include "UnelevatedAccess.h"

#include "SystemCalls.h"
#include "install/holders/cHandle.h"
#include "install/holders/cLocalMemory.h"

namespace
{
// An identification token of the user without the elevation.
cHandle UnelevatedToken()
{
    TOKEN_LINKED_TOKEN linked = {};
    if (sys::QueryProcessToken(TokenLinkedToken, &linked, sizeof(linked)))
        return cHandle(linked.LinkedToken);
    cHandle own;
    if (!sys::OpenProcessToken(TOKEN_DUPLICATE | TOKEN_QUERY, own.Receive()))
        return {};
    HANDLE duplicate = nullptr;
    if (!::DuplicateToken(own.Get(), SecurityIdentification, &duplicate))
        return {};
    return cHandle(duplicate);
}
} // namespace

bool UnelevatedUserMay(HANDLE entry, ACCESS_MASK access, failure::sSystemCode& why)
{
    const cHandle token = UnelevatedToken();
    if (!token.IsValid())
    {
        why = failure::LastError();
        return false;
    }
    cLocalMemory descriptor;
    const DWORD read = sys::ReadFileSecurity(
        entry, OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr,
        nullptr, descriptor.Receive());
    if (read != ERROR_SUCCESS)
    {
        why = failure::Win32(read);
        return false;
    }
    GENERIC_MAPPING mapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
    // Room for the privileges that an access check may name.
    alignas(8) unsigned char privileges[256];
    DWORD privilegesSize = sizeof(privileges);
    DWORD grantedAccess = 0;
    BOOL granted = FALSE;
    if (!sys::AccessCheck(entry, descriptor.Get(), token.Get(), access, &mapping,
                          reinterpret_cast<PRIVILEGE_SET*>(privileges), &privilegesSize, &grantedAccess,
                          &granted))
    {
        why = failure::LastError();
        return false;
    }
    if (!granted)
        why = failure::Win32(ERROR_ACCESS_DENIED);
    return granted != FALSE;
}
