#include "PathForms.h"

#include "SystemCalls.h"

namespace
{
const std::wstring kLongPrefix = L"\\\\?\\";
const std::wstring kLongSharePrefix = L"\\\\?\\UNC\\";

bool StartsWith(const std::wstring& text, const std::wstring& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}
} // namespace

std::wstring ToLongPathForm(const std::wstring& path)
{
    if (StartsWith(path, kLongPrefix))
        return path;
    if (path.size() > 2 && path[1] == L':' && path[2] == L'\\')
        return kLongPrefix + path;
    if (StartsWith(path, L"\\\\") && path.size() > 2 && path[2] != L'.' && path[2] != L'?')
        return kLongSharePrefix + path.substr(2);
    return path;
}

std::wstring FromLongPathForm(const std::wstring& path)
{
    // Tested before the drive form because this prefix also begins with "\\?\".
    if (StartsWith(path, kLongSharePrefix))
        return L"\\\\" + path.substr(kLongSharePrefix.size());
    // Only a drive path: "\\?\Volume{...}\" has no other form.
    if (StartsWith(path, kLongPrefix) && path.size() > 6 && path[5] == L':')
        return path.substr(kLongPrefix.size());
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
        // Compared before the resize: a length that fits leaves out the terminator, one that does
        // not includes it. For a path of 299 characters the first call returns 300, the buffer
        // grows from 260 to 300, and the second call returns 299.
        const bool fitted = length < path.size();
        path.resize(length);
        if (fitted)
            break;
    }
    return FromLongPathForm(path);
}
