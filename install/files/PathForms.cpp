#include "PathForms.h"

#include "install/system/SystemCalls.h"

#include <cwchar>

namespace
{
// Plain arrays, not strings: the program's start-up uses these forms (to hold
// its own file) before its static objects are made.
const wchar_t kLongPrefix[] = L"\\\\?\\";
const wchar_t kLongSharePrefix[] = L"\\\\?\\UNC\\";
const size_t kLongPrefixLength = sizeof(kLongPrefix) / sizeof(wchar_t) - 1;
const size_t kLongSharePrefixLength = sizeof(kLongSharePrefix) / sizeof(wchar_t) - 1;

bool StartsWith(const std::wstring& text, const wchar_t* prefix)
{
    return text.compare(0, std::wcslen(prefix), prefix) == 0;
}
} // namespace

std::wstring ToLongPathForm(const std::wstring& path)
{
    if (StartsWith(path, kLongPrefix))
        return path;
    if (path.size() > 2 && path[1] == L':' && path[2] == L'\\')
        return std::wstring(kLongPrefix) + path;
    if (StartsWith(path, L"\\\\") && path.size() > 2 && path[2] != L'.' && path[2] != L'?')
        return std::wstring(kLongSharePrefix) + path.substr(2);
    return path;
}

std::wstring FromLongPathForm(const std::wstring& path)
{
    if (StartsWith(path, kLongSharePrefix))
        return L"\\\\" + path.substr(kLongSharePrefixLength);
    // Only a drive path: "\\?\Volume{...}\" has no other form.
    if (StartsWith(path, kLongPrefix) && path.size() > 6 && path[5] == L':')
        return path.substr(kLongPrefixLength);
    return path;
}

int CompareNames(const std::wstring& a, const std::wstring& b)
{
    return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                  static_cast<int>(b.size()), TRUE) -
           CSTR_EQUAL;
}

bool IsSamePath(const std::wstring& a, const std::wstring& b)
{
    return CompareNames(a, b) == 0;
}

std::wstring LastPartOf(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring JoinPath(const std::wstring& folder, const std::wstring& name)
{
    return !folder.empty() && folder.back() == L'\\' ? folder + name : folder + L"\\" + name;
}

std::wstring FinalPathOf(HANDLE handle)
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;)
    {
        const DWORD length = sys::GetFinalPathName(handle, &path[0], static_cast<DWORD>(path.size()),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0)
            return {};
        const bool fitted = length < path.size();
        path.resize(length);
        if (fitted)
            break;
    }
    return FromLongPathForm(path);
}
