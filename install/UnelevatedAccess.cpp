/*
 * Answers an access question by running an access check with an unelevated token against the
 * security descriptor read from the open handle. The token comes from the helper first, then the
 * descriptor; a failure at any step ends in false, so "cannot tell" reads as "may not".
 */
#include "UnelevatedAccess.h"

#include "SystemCalls.h"
#include "cHandle.h"
#include "cLocalMemory.h"

#include <aclapi.h>

namespace
{
// An identification token of the user without the elevation.
cHandle UnelevatedToken()
{
    TOKEN_LINKED_TOKEN linked = {};
    if (sys::QueryProcessToken(TokenLinkedToken, &linked, sizeof(linked)))
        return cHandle(linked.LinkedToken);
    HANDLE own = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY, &own))
        return {};
    const cHandle held(own);
    HANDLE duplicate = nullptr;
    // An access check takes only an impersonation token, and a process token is a primary one;
    // identification level is enough for checking.
    if (!::DuplicateToken(held.Get(), SecurityIdentification, &duplicate))
        return {};
    return cHandle(duplicate);
}
} // namespace

bool UnelevatedUserMay(HANDLE entry, ACCESS_MASK access)
{
    const cHandle token = UnelevatedToken();
    cLocalMemory descriptor;
    // Owner and group are read too, since an access check rejects a descriptor without them.
    if (!token.IsValid() ||
        ::GetSecurityInfo(entry, SE_FILE_OBJECT,
                          OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                          nullptr, nullptr, nullptr, nullptr, descriptor.Receive()) != ERROR_SUCCESS)
        return false;
    GENERIC_MAPPING mapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
    // Room for the privileges that an access check may name.
    alignas(8) unsigned char privileges[256];
    DWORD privilegesSize = sizeof(privileges);
    DWORD grantedAccess = 0;
    BOOL granted = FALSE;
    // A denial is a successful call with `granted` FALSE, so both results must hold.
    return sys::AccessCheck(entry, descriptor.Get(), token.Get(), access, &mapping,
                            reinterpret_cast<PRIVILEGE_SET*>(privileges), &privilegesSize, &grantedAccess,
                            &granted) &&
           granted;
}
