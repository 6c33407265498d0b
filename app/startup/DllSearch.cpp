// Keeps DLLs that lie beside the installer (in a downloads folder, say) from
// being loaded in place of system DLLs.
//
// The DLLs imported at load time are ones that Windows always takes from the
// system folder (Known DLLs, and the common controls, which the manifest
// binds side by side). VERSION.dll, OLEACC.dll, NORMALIZ.dll and RSTRTMGR.dll
// are not: they are imported with delay-load stubs and loaded here from the
// system folder by full path.
// Everything loaded later by name (by wx, the shell or COM) searches the
// system folder only, from the process's first constructor on.
#include "install/system/SystemFolders.h"

#include <windows.h>

#include <delayimp.h>

#include <string>

namespace
{
HMODULE LoadFromSystemFolder(const char* name)
{
    std::wstring path;
    failure::sCause why;
    if (!ReadSystemFolder(path, why))
        return nullptr;
    path += L'\\';
    // A DLL's name in an import table is ASCII.
    for (const char* c = name; *c != '\0'; ++c)
        path += static_cast<wchar_t>(static_cast<unsigned char>(*c));
    return ::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

FARPROC WINAPI OnDelayLoad(unsigned notification, PDelayLoadInfo info)
{
    if (notification == dliNotePreLoadLibrary)
        return reinterpret_cast<FARPROC>(LoadFromSystemFolder(info->szDll));
    return nullptr;
}

// Runs before every other constructor of the program, wx's included.
__attribute__((constructor(101))) void RestrictDllSearch()
{
    using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);
    // Windows 7 with KB2533623 and later; older systems keep the delay-load
    // hook's protection and drop the current folder from the search.
    const auto setDefault = reinterpret_cast<SetDefaultDllDirectoriesFunction>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
    if (setDefault == nullptr || !setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32))
        ::SetDllDirectoryW(L"");
}
} // namespace

// The delay-load helper calls these; both are defined here so that the
// library's own (empty) definitions are not linked in.
PfnDliHook __pfnDliNotifyHook2 = OnDelayLoad;
PfnDliHook __pfnDliFailureHook2 = nullptr;
