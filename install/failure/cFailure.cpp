#include "cFailure.h"

#include <winternl.h>

namespace failure
{
sSystemCode LastError()
{
    const DWORD error = ::GetLastError();
    return error != 0 ? Win32(error) : sSystemCode();
}

DWORD AsWin32(const sSystemCode& code)
{
    switch (code.kind)
    {
    case eCode::kWin32:
        return code.value;
    case eCode::kNtStatus:
    {
        // A status that Windows maps to no error comes back as "message not
        // found", which stands for none.
        const DWORD error = ::RtlNtStatusToDosError(static_cast<NTSTATUS>(code.value));
        return error != ERROR_MR_MID_NOT_FOUND ? error : 0;
    }
    case eCode::kHResult:
        if (code.value == static_cast<std::uint32_t>(STG_E_MEDIUMFULL))
            return ERROR_DISK_FULL;
        return HRESULT_FACILITY(code.value) == FACILITY_WIN32 ? HRESULT_CODE(code.value) : 0;
    default:
        return 0;
    }
}
} // namespace failure
