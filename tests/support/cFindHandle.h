// Owns a search handle of FindFirstFileW and closes it once, so that no throw
// path leaks it.
#pragma once

#include "install/holders/cOwned.h"

#include <windows.h>

struct sFindHandleTraits
{
    using tValue = HANDLE;
    static constexpr HANDLE kEmpty = nullptr;
    // FindFirstFileW reports failure as INVALID_HANDLE_VALUE.
    static bool IsHeld(HANDLE search) { return search != nullptr && search != INVALID_HANDLE_VALUE; }
    static bool Free(HANDLE search) { return ::FindClose(search) != FALSE; }
};
using cFindHandle = cOwned<sFindHandleTraits>;
