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
        return ::RtlNtStatusToDosError(static_cast<NTSTATUS>(code.value));
    case eCode::kHResult:
        if (code.value == static_cast<std::uint32_t>(STG_E_MEDIUMFULL))
            return ERROR_DISK_FULL;
        return HRESULT_FACILITY(code.value) == FACILITY_WIN32 ? HRESULT_CODE(code.value) : 0;
    default:
        return 0;
    }
}
} // namespace failure
