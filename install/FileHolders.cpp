#include "FileHolders.h"

#include "PathForms.h"
#include "SystemCalls.h"
#include "cHandle.h"
#include "cOwned.h"

#include <restartmanager.h>

#include <cwchar>
#include <optional>
#include <vector>

namespace
{
// A Restart Manager session, ended once. Any number may be a session's
// handle, 0 among them.
struct sRestartManagerSessionTraits
{
    using tValue = std::optional<DWORD>;
    static constexpr std::optional<DWORD> kEmpty = std::nullopt;
    static bool IsHeld(std::optional<DWORD> session) { return session.has_value(); }
    static bool Free(std::optional<DWORD> session) { return sys::RmEndSession(*session) == ERROR_SUCCESS; }
};
using cRestartManagerSession = cOwned<sRestartManagerSessionTraits>;

cRestartManagerSession StartRestartManagerSession()
{
    DWORD session = 0;
    WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
    if (sys::RmStartSession(&session, 0, key) != ERROR_SUCCESS)
        return {};
    return cRestartManagerSession(session);
}

// Whether the process that the Restart Manager listed (by its id and start
// time, so that a process id used again is not taken for it) runs `path`.
bool RunsFile(const RM_UNIQUE_PROCESS& listed, const std::wstring& path)
{
    const cHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, listed.dwProcessId));
    FILETIME created, exited, kernel, user;
    if (!process.IsValid() || !::GetProcessTimes(process.Get(), &created, &exited, &kernel, &user) ||
        ::CompareFileTime(&created, &listed.ProcessStartTime) != 0)
        return false;
    wchar_t image[MAX_PATH * 4];
    DWORD length = MAX_PATH * 4;
    return ::QueryFullProcessImageNameW(process.Get(), 0, image, &length) &&
           IsSamePath(FromLongPathForm(std::wstring(image, length)), FromLongPathForm(path));
}
} // namespace

sFileHolder FindFileHolder(const std::wstring& path)
{
    const cRestartManagerSession session = StartRestartManagerSession();
    LPCWSTR files[] = {path.c_str()};
    if (!session.IsValid() ||
        sys::RmRegisterResources(*session.Get(), 1, files, 0, nullptr, 0, nullptr) != ERROR_SUCCESS)
        return {};
    // Asked again with room for all, up to a bound, where more hold it than
    // the first answer had room for; the first one is named.
    const UINT kMostHolders = 64;
    std::vector<RM_PROCESS_INFO> listed(4);
    DWORD answer = ERROR_MORE_DATA;
    UINT count = 0;
    for (int attempt = 0; attempt < 2 && answer == ERROR_MORE_DATA; ++attempt)
    {
        UINT needed = 0;
        count = static_cast<UINT>(listed.size());
        DWORD reasons = 0;
        answer = sys::RmGetList(*session.Get(), &needed, &count, listed.data(), &reasons);
        if (answer == ERROR_MORE_DATA)
            listed.resize(needed < kMostHolders ? needed : kMostHolders);
    }
    if (answer != ERROR_SUCCESS || count == 0)
        return {};
    const RM_PROCESS_INFO& first = listed[0];
    const std::wstring name(first.strAppName, ::wcsnlen(first.strAppName, CCH_RM_MAX_APP_NAME + 1));
    return {name, RunsFile(first.Process, path)};
}
