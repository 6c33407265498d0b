// A block that a Windows function allocated with LocalAlloc, freed once.
#pragma once

#include "cOwned.h"

#include <windows.h>

struct sLocalMemoryTraits
{
    using tValue = void*;
    static constexpr void* kEmpty = nullptr;
    static bool IsHeld(void* memory) { return memory != nullptr; }
    static bool Free(void* memory) { return ::LocalFree(memory) == nullptr; }
};
using cLocalMemory = cOwned<sLocalMemoryTraits>;
