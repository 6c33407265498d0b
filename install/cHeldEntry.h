// A file or folder held through one handle from the moment it is found or
// made: everything about it is checked through that handle and done through
// it. Entries are never found through a reparse point (a junction or a
// symbolic link): an entry that is one, or that leads anywhere but to where
// its name says, is not opened. Held without FILE_SHARE_DELETE, an entry
// cannot be renamed, replaced or removed by anybody else while the holder
// lives, so its path keeps naming what was checked.
#pragma once

#include "cHandle.h"

#include <string>

class cHeldEntry
{
public:
    cHeldEntry() = default;
    // Removes the entry first when RemoveOnClose asked for it (a folder only
    // when it is empty then).
    ~cHeldEntry();
    cHeldEntry(cHeldEntry&& other) noexcept;
    cHeldEntry& operator=(cHeldEntry&& other) noexcept;

    // An existing folder by its full path, held for listing, without delete
    // sharing; Path() then names where it really is. Links on the way are
    // followed: this is for folders that the system or the user running the
    // installation names (the Windows folder moved by its administrator, the
    // user's own temporary folder). Invalid when it cannot be opened or is no
    // folder.
    static cHeldEntry OpenFolder(const std::wstring& path);

    // An existing entry of this folder by its name, with `access` (reading
    // its attributes is always included). Invalid when it is missing, is not
    // of the kind asked for, is a reparse point or leads elsewhere, or is in
    // use in a way that `share` does not allow.
    cHeldEntry OpenFolderIn(const std::wstring& name, ACCESS_MASK access, DWORD share) const;
    cHeldEntry OpenFileIn(const std::wstring& name, ACCESS_MASK access, DWORD share) const;

    // A new folder in this folder, made and opened in one step, so that it is
    // the folder that was made: never one that existed already. Held for
    // listing, reading its security and removal, without delete sharing.
    // `security` may be null (inherited).
    cHeldEntry CreateFolderIn(const std::wstring& name, PSECURITY_DESCRIPTOR security) const;
    // A new file in this folder, open for writing and removal, shared with
    // nobody.
    cHeldEntry CreateFileIn(const std::wstring& name) const;

    bool IsValid() const { return m_handle.IsValid(); }
    HANDLE Get() const { return m_handle.Get(); }
    // The full path, as the system names it through the handle.
    const std::wstring& Path() const { return m_path; }

    // Whether the entry is removed when the holder ends (needs DELETE access).
    void RemoveOnClose(bool remove) { m_remove = remove; }
    // Closes the handle now (removing the entry when asked for); false when
    // the removal or the close failed.
    bool Close();
    // Removes the entry through the handle and closes it.
    bool Remove()
    {
        m_remove = true;
        return Close();
    }

private:
    cHeldEntry(cHandle handle, std::wstring path) : m_handle(std::move(handle)), m_path(std::move(path)) {}
    cHeldEntry OpenIn(const std::wstring& name, ACCESS_MASK access, DWORD share, ULONG disposition,
                      ULONG options, PSECURITY_DESCRIPTOR security) const;
    bool IsWhatItsPathNames(bool folder) const;

    cHandle m_handle;
    std::wstring m_path;
    bool m_remove = false;
};
