// A Win32 kernel handle, closed once.
#pragma once

#include "cOwned.h"

#include <windows.h>

struct sHandleTraits
{
    using tValue = HANDLE;
    static constexpr HANDLE kEmpty = nullptr;
    // CreateFileW reports failure as INVALID_HANDLE_VALUE, process calls as null.
    static bool IsHeld(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
    static bool Free(HANDLE handle) { return ::CloseHandle(handle) != FALSE; }
};
using cHandle = cOwned<sHandleTraits>;
