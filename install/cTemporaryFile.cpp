#include "cTemporaryFile.h"

#include "Names.h"
#include "SystemCalls.h"

namespace
{
// A file that another installation uses at that moment is tried again this
// often, this far apart.
const int kInUseRetries = 20;
const DWORD kInUseRetryMs = 50;
// New names drawn for a name that is taken (by chance, or by somebody who
// read it in a listing) before giving up.
const int kNameAttempts = 4;

// Refused renames that another installation's use of the file explains:
// Windows reports a sharing violation, Wine one of two renames at the same
// moment as access denied.
bool IsInUse(long status)
{
    return status == static_cast<long>(0xC0000043L) || // STATUS_SHARING_VIOLATION
           status == static_cast<long>(0xC0000022L);   // STATUS_ACCESS_DENIED
}
} // namespace

cTemporaryFile::cTemporaryFile(const cHeldEntry& folder) : m_folder(folder)
{
    for (int attempt = 0; attempt < kNameAttempts; ++attempt)
    {
        const std::wstring name = names::NewTemporaryName();
        if (name.empty())
            return;
        bool taken = false;
        m_file = folder.CreateFileIn(name, &taken);
        if (!taken)
            return;
    }
}

cTemporaryFile::~cTemporaryFile()
{
    if (m_file.IsValid())
        m_file.Remove();
}

bool cTemporaryFile::Write(const void* data, DWORD size)
{
    DWORD written = 0;
    return m_file.IsValid() && sys::WriteFile(m_file.Get(), data, size, &written) && written == size &&
           sys::FlushFileBuffers(m_file.Get());
}

bool cTemporaryFile::ReplaceInto(const std::wstring& name)
{
    if (!m_file.IsValid())
        return false;
    long status = m_file.RenameTo(m_folder, name);
    for (int retry = 0; retry < kInUseRetries && IsInUse(status); ++retry)
    {
        ::Sleep(kInUseRetryMs);
        status = m_file.RenameTo(m_folder, name);
    }
    return status >= 0 && m_file.Close();
}
