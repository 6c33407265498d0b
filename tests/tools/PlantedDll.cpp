// A DLL that stands in for one planted beside the installer: when a process
// loads it, it leaves "<its name>.loaded" in its folder and then refuses to
// load, so that nothing else of it runs.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason != DLL_PROCESS_ATTACH)
        return TRUE;
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(instance, path, MAX_PATH - 8);
    if (length > 0 && length < MAX_PATH - 8)
    {
        lstrcatW(path, L".loaded");
        CloseHandle(CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    }
    return FALSE;
}
