// A wide string that a shell function allocated with CoTaskMemAlloc, freed once.
#pragma once

#include "cOwned.h"

#include <objbase.h>

struct sCoTaskMemStringTraits
{
    using tValue = PWSTR;
    static constexpr PWSTR kEmpty = nullptr;
    static bool IsHeld(PWSTR text) { return text != nullptr; }
    static bool Free(PWSTR text)
    {
        ::CoTaskMemFree(text);
        return true;
    }
};
using cCoTaskMemString = cOwned<sCoTaskMemStringTraits>;
