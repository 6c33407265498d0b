// A file or folder held through one handle from the moment it is found or
// made: everything about it is checked through that handle and done through
// it (docs/security.md says what this protects against).
// Entries inside a held folder are never reached through a reparse point (a
// junction or a symbolic link): one that is a link, or that leads anywhere
// but to where its name says, is not opened.
#pragma once

#include "install/failure/cFailure.h"
#include "install/holders/cHandle.h"

#include <string>
#include <vector>

class cHeldEntry
{
public:
    // One entry of a folder's listing.
    struct sListed
    {
        std::wstring name;
        DWORD attributes;
    };

    // The status of an entry refused for being a link, or for leading
    // elsewhere than its path says (STATUS_REPARSE_POINT_ENCOUNTERED).
    static constexpr long kLinkRefused = static_cast<long>(0xC000050BL);

    cHeldEntry() = default;
    cHeldEntry(cHeldEntry&& other) noexcept = default;
    cHeldEntry& operator=(cHeldEntry&& other) noexcept = default;

    // A folder that Windows names (a known folder, the Windows folder's Temp,
    // the user's temporary folder) by its full path, held for listing and
    // reading its security. Links on the way and the folder itself as a link
    // are followed: only the folder's owner can make them (an administrator,
    // for the system's folders). Path() then names where it really is.
    // Invalid when it cannot be opened or is no folder.
    // An entry that is invalid because it could not be opened or made keeps
    // the system's answer (Error()) and the path it was asked for (Path()).
    static cHeldEntry OpenFolder(const std::wstring& path);

    // An existing entry of this folder by its name, with `access` (reading
    // its attributes is always included). Invalid when it is missing, is not
    // of the kind asked for, is a reparse point or leads elsewhere, or is in
    // use in a way that `share` does not allow.
    cHeldEntry OpenFolderIn(const std::wstring& name, ACCESS_MASK access, DWORD share) const;
    cHeldEntry OpenFileIn(const std::wstring& name, ACCESS_MASK access, DWORD share) const;

    // A new folder in this folder, made and opened in one step, so that it is
    // the folder that was made: never one that existed already. Held for
    // listing and reading its security, without delete sharing: nobody can
    // rename or remove it while it is held, and a program may still use it
    // as its working folder and list it (which a holder that may delete it
    // would refuse).
    // `security` may be null (inherited); invalid also when the name is
    // taken (IsNameTaken()).
    cHeldEntry CreateFolderIn(const std::wstring& name, PSECURITY_DESCRIPTOR security) const;
    // Which file or folder this is: its volume and its index there.
    struct sId
    {
        DWORD volume = 0;
        ULONGLONG index = 0;

        bool operator==(const sId& other) const { return volume == other.volume && index == other.index; }
    };
    // The entry's identity; an empty one when it cannot be read.
    sId Id() const;

    // Removes the folder `name` of this folder, opened anew for that, only
    // when it is still the folder `id` that was made: one that took the name
    // since is left alone. With everything in it (see RemoveTree) when
    // `withContents`, else only when it is empty. False when it could not be
    // opened for that (in use, say), is another one, or is not gone.
    bool RemoveFolderIn(const std::wstring& name, const sId& id, bool withContents) const;
    // A new file in this folder, open for writing and removal, shared with
    // nobody; invalid also when the name is taken (IsNameTaken()).
    cHeldEntry CreateFileIn(const std::wstring& name) const;

    // The entries of this folder, read through its handle ("." and ".."
    // left out); as far as they could be read.
    std::vector<sListed> List() const;

    bool IsValid() const { return m_handle.IsValid(); }
    HANDLE Get() const { return m_handle.Get(); }
    // The full path, as the system names it through the handle.
    const std::wstring& Path() const { return m_path; }
    // Why an entry is invalid: the system's answer, or the code of what this
    // class refused (kLinkRefused, or STATUS_NOT_A_DIRECTORY or
    // STATUS_FILE_IS_A_DIRECTORY for the other kind).
    const failure::sSystemCode& Error() const { return m_error; }
    // Whether a create found the name taken.
    bool IsNameTaken() const;

    // Writes all of `data` to the file through its handle, after what it
    // holds; false when it did not, with `error`: the system's answer, or a
    // full disk for a write that ended short without one (which is what a
    // full disk gives). Every file that an installation writes is written so.
    bool Write(const void* data, DWORD size, failure::sSystemCode& error) const;

    // Gives the entry the name `name` in `folder` through its handle,
    // replacing a file of that name; the status of the rename.
    long RenameTo(const cHeldEntry& folder, const std::wstring& name);

    // Closes the handle now; false when the close failed (a delayed write
    // error).
    bool Close() { return m_handle.Close(); }
    // Removes the entry through the handle (which needs DELETE access; a
    // folder only when it is empty) and closes it; false when it is not gone.
    bool Remove();
    // Removes a folder with everything in it, each entry opened in its folder
    // as above, and a link in it as the link itself, never what it leads to
    // (where the system opens only what it leads to, as Wine does, the link
    // stays). An entry in use stays, and with it the folders above it. Gives
    // whether the folder is gone.
    bool RemoveTree();

private:
    cHeldEntry(cHandle handle, std::wstring path) : m_handle(std::move(handle)), m_path(std::move(path)) {}
    // An entry that could not be had, and why.
    static cHeldEntry Refused(std::wstring path, const failure::sSystemCode& error);
    // What an entry opened by name must be: a file or a folder where its
    // name says, or a link itself.
    enum eKind
    {
        kFile,
        kFolder,
        kLink
    };
    cHeldEntry OpenIn(const std::wstring& name, ACCESS_MASK access, DWORD share, ULONG disposition,
                      eKind kind, PSECURITY_DESCRIPTOR security) const;
    long WhyNotWhatItsPathNames(bool folder) const;
    bool RemoveTree(int depth);

    cHandle m_handle;
    std::wstring m_path;
    failure::sSystemCode m_error;
};
