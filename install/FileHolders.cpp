#include "FileHolders.h"

#include "PathForms.h"
#include "SystemCalls.h"
#include "cHandle.h"

#include <restartmanager.h>

#include <cwchar>
#include <vector>

namespace
{
// A Restart Manager session, ended once.
class cRestartManagerSession
{
public:
    cRestartManagerSession()
    {
        WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
        m_started = sys::RmStartSession(&m_session, 0, key) == ERROR_SUCCESS;
    }
    ~cRestartManagerSession()
    {
        if (m_started)
            sys::RmEndSession(m_session);
    }
    cRestartManagerSession(const cRestartManagerSession&) = delete;
    cRestartManagerSession& operator=(const cRestartManagerSession&) = delete;

    bool IsStarted() const { return m_started; }
    DWORD Get() const { return m_session; }

private:
    DWORD m_session = 0;
    bool m_started = false;
};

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
    const cRestartManagerSession session;
    LPCWSTR files[] = {path.c_str()};
    if (!session.IsStarted() ||
        sys::RmRegisterResources(session.Get(), 1, files, 0, nullptr, 0, nullptr) != ERROR_SUCCESS)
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
        answer = sys::RmGetList(session.Get(), &needed, &count, listed.data(), &reasons);
        if (answer == ERROR_MORE_DATA)
            listed.resize(needed < kMostHolders ? needed : kMostHolders);
    }
    if (answer != ERROR_SUCCESS || count == 0)
        return {};
    const RM_PROCESS_INFO& first = listed[0];
    const std::wstring name(first.strAppName, ::wcsnlen(first.strAppName, CCH_RM_MAX_APP_NAME + 1));
    return {name, RunsFile(first.Process, path)};
}
