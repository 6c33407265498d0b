// A file that takes the place of another only once it is complete: written to
// a new file of its folder under a name that only the installer gives,
// flushed to the disk, then renamed over the file it replaces in one step. So
// the file under the final name is the old one or the whole new one, never a
// part (a failed update, a power loss right after it). Until that rename the
// new file is removed through its handle on every way out.
// Every failure throws the failure that the file was made with, with its
// cause, on the file that it replaces.
#pragma once

#include "cHeldEntry.h"

#include <string>

class cTemporaryFile
{
public:
    // A new file in `folder` (which must outlive it) that is to become the
    // file `name` there.
    cTemporaryFile(const cHeldEntry& folder, std::wstring name, failure::eFailure failure);
    // Removes the file unless it took its final name.
    ~cTemporaryFile();
    cTemporaryFile(const cTemporaryFile&) = delete;
    cTemporaryFile& operator=(const cTemporaryFile&) = delete;

    // Appends all of `data`.
    void Write(const void* data, DWORD size);
    // Flushes the file to the disk, gives it its name, replacing the file of
    // that name, and lets it go. Another installation that
    // replaces the same file at this moment (one that went on without the
    // lock) is waited for briefly. A file of that name that another program
    // holds, or that runs as a program, is reported as in use, with the
    // program where it is known.
    void ReplaceIt();

private:
    failure::sCause CauseOf(failure::eOperation operation, const failure::sSystemCode& code) const;
    [[noreturn]] void Fail(failure::eOperation operation, const failure::sSystemCode& code) const;

    const cHeldEntry& m_folder;
    const std::wstring m_name;
    const failure::eFailure m_failure;
    // Held until it has its final name.
    cHeldEntry m_file;
};
