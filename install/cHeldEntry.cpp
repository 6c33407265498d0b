// Files and folders held through one handle, found relative to a held folder
// (NtCreateFile with a root directory: the path above the entry is not looked
// up again) and never through a reparse point.
#include "cHeldEntry.h"

#include "SystemCalls.h"

#include <winternl.h>

namespace
{
// The entry's path as the system names it through the handle: where it really
// is, whatever links a path to it went through.
std::wstring FinalPath(HANDLE handle)
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;)
    {
        const DWORD length = ::GetFinalPathNameByHandleW(handle, &path[0], static_cast<DWORD>(path.size()),
                                                         FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0)
            return {};
        const bool fitted = length < path.size();
        path.resize(length);
        if (fitted)
            break;
    }
    if (path.rfind(L"\\\\?\\UNC\\", 0) == 0)
        return L"\\" + path.substr(7);
    if (path.rfind(L"\\\\?\\", 0) == 0)
        return path.substr(4);
    return path;
}

// Whether the handle's entry is a folder (or a file, with `folder` false) and
// no reparse point. Opened with FILE_OPEN_REPARSE_POINT, Windows gives the
// link itself, which this refuses; Wine follows the link whatever the flag
// says, which the path comparison in IsWhatItsPathNames refuses.
bool HasKind(HANDLE handle, bool folder)
{
    FILE_ATTRIBUTE_TAG_INFO info = {};
    if (!::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &info, sizeof(info)))
        return false;
    return (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 &&
           ((info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) == folder;
}
} // namespace

cHeldEntry::~cHeldEntry()
{
    Close();
}

cHeldEntry::cHeldEntry(cHeldEntry&& other) noexcept
    : m_handle(std::move(other.m_handle)), m_path(std::move(other.m_path)), m_remove(other.m_remove)
{
    other.m_remove = false;
}

cHeldEntry& cHeldEntry::operator=(cHeldEntry&& other) noexcept
{
    Close();
    m_handle = std::move(other.m_handle);
    m_path = std::move(other.m_path);
    m_remove = other.m_remove;
    other.m_remove = false;
    return *this;
}

cHeldEntry cHeldEntry::OpenFolder(const std::wstring& path)
{
    cHandle handle(::CreateFileW(path.c_str(),
                                 FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!handle.IsValid() || !HasKind(handle.Get(), true))
        return {};
    std::wstring finalPath = FinalPath(handle.Get());
    if (finalPath.empty())
        return {};
    return cHeldEntry(std::move(handle), std::move(finalPath));
}

cHeldEntry cHeldEntry::OpenFolderIn(const std::wstring& name, ACCESS_MASK access, DWORD share) const
{
    return OpenIn(name, access, share, FILE_OPEN, FILE_DIRECTORY_FILE, nullptr);
}

cHeldEntry cHeldEntry::OpenFileIn(const std::wstring& name, ACCESS_MASK access, DWORD share) const
{
    return OpenIn(name, access, share, FILE_OPEN, FILE_NON_DIRECTORY_FILE, nullptr);
}

cHeldEntry cHeldEntry::CreateFolderIn(const std::wstring& name, PSECURITY_DESCRIPTOR security) const
{
    return OpenIn(name, DELETE | FILE_LIST_DIRECTORY | FILE_TRAVERSE | READ_CONTROL,
                  FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_CREATE, FILE_DIRECTORY_FILE, security);
}

cHeldEntry cHeldEntry::CreateFileIn(const std::wstring& name) const
{
    return OpenIn(name, GENERIC_WRITE | DELETE, 0, FILE_CREATE, FILE_NON_DIRECTORY_FILE, nullptr);
}

cHeldEntry cHeldEntry::OpenIn(const std::wstring& name, ACCESS_MASK access, DWORD share, ULONG disposition,
                              ULONG options, PSECURITY_DESCRIPTOR security) const
{
    // One name inside this folder, nothing that reaches past it.
    if (!IsValid() || name.empty() || name == L"." || name == L".." ||
        name.find_first_of(L"\\/:") != name.npos)
        return {};
    UNICODE_STRING text;
    text.Buffer = const_cast<wchar_t*>(name.c_str());
    text.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    text.MaximumLength = text.Length;
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, m_handle.Get(), security);
    IO_STATUS_BLOCK status;
    HANDLE handle = nullptr;
    if (sys::NtCreateFile(&handle, access | FILE_READ_ATTRIBUTES | SYNCHRONIZE, &attributes, &status,
                          FILE_ATTRIBUTE_NORMAL, share, disposition,
                          options | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT) < 0)
        return {};
    const bool atRoot = !m_path.empty() && m_path.back() == L'\\';
    cHeldEntry entry(cHandle(handle), m_path + (atRoot ? L"" : L"\\") + name);
    // What this call made and then refused goes again.
    entry.RemoveOnClose(disposition == FILE_CREATE);
    if (!entry.IsWhatItsPathNames((options & FILE_DIRECTORY_FILE) != 0))
        return {};
    entry.RemoveOnClose(false);
    return entry;
}

bool cHeldEntry::IsWhatItsPathNames(bool folder) const
{
    const std::wstring finalPath = FinalPath(m_handle.Get());
    return HasKind(m_handle.Get(), folder) &&
           ::CompareStringOrdinal(finalPath.c_str(), static_cast<int>(finalPath.size()), m_path.c_str(),
                                  static_cast<int>(m_path.size()), TRUE) == CSTR_EQUAL;
}

bool cHeldEntry::Close()
{
    bool removed = true;
    if (m_remove && IsValid())
    {
        FILE_DISPOSITION_INFO disposition = {TRUE};
        removed = ::SetFileInformationByHandle(m_handle.Get(), FileDispositionInfo, &disposition,
                                               sizeof(disposition)) != FALSE;
    }
    m_remove = false;
    return m_handle.Close() && removed;
}
