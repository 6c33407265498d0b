#include "FileHolders.h"

#include "PathForms.h"
#include "install/holders/cHandle.h"
#include "install/holders/cOwned.h"
#include "install/system/SystemCalls.h"

#include <restartmanager.h>

#include <cwchar>
#include <optional>
#include <vector>

namespace
{
// Whether an open's answer says that another program uses the file: a
// sharing violation, a file that cannot be deleted or has a user-mapped
// section.
bool SaysInUse(const cHeldEntry& opened)
{
    for (const long status : {0xC0000043L, 0xC0000121L, 0xC0000243L})
        if (opened.Error() == failure::NtStatus(status))
            return true;
    return false;
}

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

// The image path of the process that the Restart Manager listed, by its id
// and start time: nothing where it has ended since (a process that took its
// id since is never taken for it), an empty path where it runs but cannot
// be asked (another user's, say).
std::optional<std::wstring> ImageOf(const RM_UNIQUE_PROCESS& listed)
{
    const cHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, listed.dwProcessId));
    if (!process.IsValid())
        return ::GetLastError() == ERROR_ACCESS_DENIED ? std::optional<std::wstring>(L"") : std::nullopt;
    FILETIME created, exited, kernel, user;
    if (!::GetProcessTimes(process.Get(), &created, &exited, &kernel, &user))
        return std::wstring();
    if (::CompareFileTime(&created, &listed.ProcessStartTime) != 0)
        return std::nullopt;
    wchar_t image[MAX_PATH * 4];
    DWORD length = MAX_PATH * 4;
    if (!::QueryFullProcessImageNameW(process.Get(), 0, image, &length))
        return std::wstring();
    return FromLongPathForm(std::wstring(image, length));
}
} // namespace

failure::eUse UseOf(const cHeldEntry& folder, const std::wstring& name)
{
    if (SaysInUse(folder.OpenFileIn(name, DELETE, 0)))
        return failure::eUse::kOpen;
    const DWORD everybody = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    if (SaysInUse(folder.OpenFileIn(name, FILE_WRITE_DATA, everybody)))
        return failure::eUse::kRunning;
    return failure::eUse::kNone;
}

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
    const std::optional<std::wstring> image = ImageOf(first.Process);
    if (!image)
        return {};
    sFileHolder holder;
    holder.program.file = LastPartOf(*image);
    holder.program.title =
        std::wstring(first.strAppName, ::wcsnlen(first.strAppName, CCH_RM_MAX_APP_NAME + 1));
    holder.runsIt = !image->empty() && IsSamePath(*image, FromLongPathForm(path));
    return holder;
}
