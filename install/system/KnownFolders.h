// The folders that Windows names (known folders), read in this one place: the
// installation's targets, which are made where they are missing, and the
// machine's folders that the driver setup's environment names.
#pragma once

#include <windows.h>

#include <shlobj.h>

#include <string>

// The path of the known folder `id` as `flags` ask for it (KF_FLAG_CREATE:
// made when it is missing; KF_FLAG_DONT_VERIFY: as named, whether it exists
// or not); the system's result, `path` set only where it succeeded.
HRESULT QueryKnownFolder(REFKNOWNFOLDERID id, DWORD flags, std::wstring& path);
// The known folder `id`, made when it is missing. Throws "Unable to create
// target folder" with the cause.
std::wstring GetKnownFolder(REFKNOWNFOLDERID id);
// A known folder by its name, for a failure whose folder has no path.
std::wstring KnownFolderName(REFKNOWNFOLDERID id);
