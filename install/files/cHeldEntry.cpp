// Files and folders held through one handle, found relative to a held folder
// (NtCreateFile with a root directory: the path above the entry is not looked
// up again) and never through a reparse point.
#include "cHeldEntry.h"

#include "PathForms.h"
#include "install/system/SystemCalls.h"

#include <winternl.h>

#include <cstddef>
#include <memory>

namespace
{
// Deeper than any folder that an installation or a driver setup makes.
const int kMaxTreeDepth = 32;

const long kNameCollision = static_cast<long>(0xC0000035L); // STATUS_OBJECT_NAME_COLLISION
// An entry of the other kind than asked for, in the system's words.
const long kNotAFolder = static_cast<long>(0xC0000103L); // STATUS_NOT_A_DIRECTORY
const long kIsAFolder = static_cast<long>(0xC00000BAL);  // STATUS_FILE_IS_A_DIRECTORY

// The handle's attributes, or INVALID_FILE_ATTRIBUTES.
DWORD AttributesOf(HANDLE handle)
{
    FILE_ATTRIBUTE_TAG_INFO info = {};
    return sys::GetAttributeTag(handle, &info) ? info.FileAttributes : INVALID_FILE_ATTRIBUTES;
}

bool IsFolder(DWORD attributes)
{
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsLink(DWORD attributes)
{
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// A read-only file cannot be removed; its attribute is cleared through the
// handle first (which needs FILE_WRITE_ATTRIBUTES).
void ClearReadOnly(HANDLE file)
{
    FILE_BASIC_INFO info = {};
    if (!::GetFileInformationByHandleEx(file, FileBasicInfo, &info, sizeof(info)) ||
        (info.FileAttributes & FILE_ATTRIBUTE_READONLY) == 0)
        return;
    const DWORD attributes = info.FileAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    FILE_BASIC_INFO change = {};
    change.FileAttributes = attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
    ::SetFileInformationByHandle(file, FileBasicInfo, &change, sizeof(change));
}
} // namespace

cHeldEntry cHeldEntry::Refused(std::wstring path, const failure::sSystemCode& error)
{
    cHeldEntry entry;
    entry.m_path = std::move(path);
    entry.m_error = error;
    return entry;
}

bool cHeldEntry::IsNameTaken() const
{
    return m_error == failure::NtStatus(kNameCollision);
}

cHeldEntry cHeldEntry::OpenFolder(const std::wstring& path)
{
    cHandle handle(::CreateFileW(
        ToLongPathForm(path).c_str(),
        FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | READ_CONTROL | SYNCHRONIZE,
        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle.IsValid())
        return Refused(path, failure::LastError());
    if (!IsFolder(AttributesOf(handle.Get())))
        return Refused(path, failure::NtStatus(kNotAFolder));
    std::wstring finalPath = FinalPathOf(handle.Get());
    if (finalPath.empty())
        return Refused(path, failure::LastError());
    return cHeldEntry(std::move(handle), std::move(finalPath));
}

cHeldEntry cHeldEntry::OpenFolderIn(const std::wstring& name, ACCESS_MASK access, DWORD share) const
{
    return OpenIn(name, access, share, FILE_OPEN, kFolder, nullptr);
}

cHeldEntry cHeldEntry::OpenFileIn(const std::wstring& name, ACCESS_MASK access, DWORD share) const
{
    return OpenIn(name, access, share, FILE_OPEN, kFile, nullptr);
}

cHeldEntry cHeldEntry::CreateFolderIn(const std::wstring& name, PSECURITY_DESCRIPTOR security) const
{
    return OpenIn(name, FILE_LIST_DIRECTORY | FILE_TRAVERSE | READ_CONTROL,
                  FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_CREATE, kFolder, security);
}

cHeldEntry::sId cHeldEntry::Id() const
{
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!IsValid() || !::GetFileInformationByHandle(m_handle.Get(), &info))
        return {};
    return {info.dwVolumeSerialNumber,
            (static_cast<ULONGLONG>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

bool cHeldEntry::RemoveFolderIn(const std::wstring& name, const sId& id, bool withContents) const
{
    cHeldEntry folder =
        OpenFolderIn(name, DELETE | FILE_LIST_DIRECTORY | FILE_TRAVERSE, FILE_SHARE_READ | FILE_SHARE_WRITE);
    if (!folder.IsValid() || id == sId() || !(folder.Id() == id))
        return false;
    return withContents ? folder.RemoveTree() : folder.Remove();
}

cHeldEntry cHeldEntry::CreateFileIn(const std::wstring& name) const
{
    return OpenIn(name, GENERIC_WRITE | DELETE, 0, FILE_CREATE, kFile, nullptr);
}

cHeldEntry cHeldEntry::OpenIn(const std::wstring& name, ACCESS_MASK access, DWORD share, ULONG disposition,
                              eKind kind, PSECURITY_DESCRIPTOR security) const
{
    const std::wstring path = JoinPath(m_path, name);
    if (!IsValid())
        return Refused(path, m_error);
    // One name inside this folder, nothing that reaches past it.
    if (name.empty() || name == L"." || name == L".." || name.find_first_of(L"\\/:") != name.npos)
        return Refused(path, failure::Win32(ERROR_INVALID_NAME));
    UNICODE_STRING text;
    text.Buffer = const_cast<wchar_t*>(name.c_str());
    text.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    text.MaximumLength = text.Length;
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, m_handle.Get(), security);
    IO_STATUS_BLOCK io;
    HANDLE handle = nullptr;
    const ULONG options = kind == kFolder ? FILE_DIRECTORY_FILE : kind == kFile ? FILE_NON_DIRECTORY_FILE : 0;
    const NTSTATUS opened = sys::NtCreateFile(
        &handle, access | FILE_READ_ATTRIBUTES | SYNCHRONIZE, &attributes, &io, FILE_ATTRIBUTE_NORMAL, share,
        disposition, options | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT);
    if (opened < 0)
        return Refused(path, failure::NtStatus(opened));
    cHeldEntry entry(cHandle(handle), path);
    const long refusal = kind == kLink ? (IsLink(AttributesOf(entry.Get())) ? 0 : kLinkRefused)
                                       : entry.WhyNotWhatItsPathNames(kind == kFolder);
    if (refusal == 0)
        return entry;
    // An entry that this call made and then refused is removed again: through
    // its handle where that may remove it, else a folder (held without the
    // right to remove it) opened anew for that.
    if (disposition == FILE_CREATE && (access & DELETE) != 0)
        entry.Remove();
    else if (disposition == FILE_CREATE && kind == kFolder)
    {
        const sId made = entry.Id();
        entry.Close();
        RemoveFolderIn(name, made, false);
    }
    return Refused(path, failure::NtStatus(refusal));
}

// Opened with FILE_OPEN_REPARSE_POINT, Windows gives a link itself, which the
// attributes show; Wine follows a link whatever the flag says, which the path
// comparison shows. 0 when it is what its path names.
long cHeldEntry::WhyNotWhatItsPathNames(bool folder) const
{
    const DWORD attributes = AttributesOf(m_handle.Get());
    if (attributes == INVALID_FILE_ATTRIBUTES || IsLink(attributes))
        return kLinkRefused;
    if (IsFolder(attributes) != folder)
        return folder ? kNotAFolder : kIsAFolder;
    return IsSamePath(FinalPathOf(m_handle.Get()), m_path) ? 0 : kLinkRefused;
}

std::vector<cHeldEntry::sListed> cHeldEntry::List() const
{
    std::vector<sListed> entries;
    const DWORD kBufferSize = 64 * 1024;
    // Aligned as the entries are.
    const std::unique_ptr<ULONGLONG[]> buffer(new ULONGLONG[kBufferSize / sizeof(ULONGLONG)]);
    for (bool first = true; IsValid() && sys::ListFolder(m_handle.Get(), first, buffer.get(), kBufferSize);
         first = false)
    {
        const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.get());
        for (DWORD offset = 0;;)
        {
            const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(bytes + offset);
            const std::wstring name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
            if (name != L"." && name != L"..")
                entries.push_back({name, entry->FileAttributes});
            if (entry->NextEntryOffset == 0)
                break;
            offset += entry->NextEntryOffset;
        }
    }
    return entries;
}

bool cHeldEntry::Write(const void* data, DWORD size, failure::sSystemCode& error) const
{
    DWORD written = 0;
    if (!sys::WriteFile(m_handle.Get(), data, size, &written))
    {
        error = failure::LastError();
        return false;
    }
    if (written != size)
    {
        error = failure::Win32(ERROR_HANDLE_DISK_FULL);
        return false;
    }
    return true;
}

long cHeldEntry::RenameTo(const cHeldEntry& folder, const std::wstring& name)
{
    // The name relative to the folder's handle. NtSetInformationFile itself:
    // SetFileInformationByHandle of some systems (Wine's among them) turns
    // the name into a full path first, which then no longer lies in the
    // folder.
    const size_t nameBytes = name.size() * sizeof(wchar_t);
    const size_t size = offsetof(FILE_RENAME_INFO, FileName) + nameBytes + sizeof(wchar_t);
    // Aligned as the structure is.
    const std::unique_ptr<ULONGLONG[]> buffer(new ULONGLONG[(size + 7) / 8]());
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.get());
    rename->ReplaceIfExists = TRUE;
    rename->RootDirectory = folder.Get();
    rename->FileNameLength = static_cast<DWORD>(nameBytes);
    name.copy(rename->FileName, name.size());
    const NTSTATUS status = sys::RenameEntry(m_handle.Get(), rename, static_cast<ULONG>(size));
    if (status >= 0)
        m_path = JoinPath(folder.Path(), name);
    return status;
}

bool cHeldEntry::Remove()
{
    FILE_DISPOSITION_INFO disposition = {TRUE};
    const bool removed =
        IsValid() && ::SetFileInformationByHandle(m_handle.Get(), FileDispositionInfo, &disposition,
                                                  sizeof(disposition)) != FALSE;
    return m_handle.Close() && removed;
}

bool cHeldEntry::RemoveTree()
{
    return RemoveTree(0);
}

bool cHeldEntry::RemoveTree(int depth)
{
    if (!IsValid())
        return false;
    if (depth < kMaxTreeDepth)
        for (const sListed& listed : List())
        {
            // A link may lead anywhere, and is never followed: it is removed
            // itself.
            if (IsLink(listed.attributes))
            {
                OpenIn(listed.name, DELETE, 0, FILE_OPEN, kLink, nullptr).Remove();
                continue;
            }
            if (IsFolder(listed.attributes))
            {
                OpenFolderIn(listed.name, DELETE | FILE_LIST_DIRECTORY | FILE_TRAVERSE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE)
                    .RemoveTree(depth + 1);
                continue;
            }
            cHeldEntry file = OpenFileIn(listed.name, DELETE | FILE_WRITE_ATTRIBUTES, 0);
            if (file.IsValid())
            {
                ClearReadOnly(file.Get());
                file.Remove();
            }
        }
    // Only when that left it empty.
    return Remove();
}
