// A file that takes the place of another only once it is complete: written to
// a new file of its folder under a name that only the installer gives,
// flushed to the disk, then renamed over the file it replaces in one step. So
// the file under the final name is the old one or the whole new one, never a
// part (a failed update, a power loss right after it). Until that rename the
// new file is removed through its handle on every way out.
#pragma once

#include "cHeldEntry.h"

#include <string>

class cTemporaryFile
{
public:
    // A new file in `folder`, which must outlive it; invalid when none could
    // be made.
    explicit cTemporaryFile(const cHeldEntry& folder);
    // Removes the file unless it took its final name.
    ~cTemporaryFile();
    cTemporaryFile(const cTemporaryFile&) = delete;
    cTemporaryFile& operator=(const cTemporaryFile&) = delete;

    // Writes all of `data` and flushes it to the disk.
    bool Write(const void* data, DWORD size);
    // Gives the file `name` in its folder, replacing the file of that name,
    // and lets it go. Another installation that replaces the same file at
    // this moment (one that went on without the lock) is waited for briefly.
    bool ReplaceInto(const std::wstring& name);

private:
    const cHeldEntry& m_folder;
    // Held until it has its final name.
    cHeldEntry m_file;
};
