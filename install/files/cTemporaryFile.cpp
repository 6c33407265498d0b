#include "cTemporaryFile.h"

#include "FileHolders.h"
#include "Names.h"
#include "PathForms.h"
#include "install/system/SystemCalls.h"

using failure::eOperation;
using failure::eUse;

namespace
{
// A file that another installation uses at that moment is tried again this
// often, this far apart.
const int kInUseRetries = 20;
const DWORD kInUseRetryMs = 50;
// New names drawn for a name that is taken (by chance, or by somebody who
// read it in a listing) before giving up.
const int kNameAttempts = 4;

const long kSharingViolation = static_cast<long>(0xC0000043L); // STATUS_SHARING_VIOLATION

// Refused renames that another program's use of the file may explain:
// Windows and Wine both answer a rename over a file that is open without
// delete sharing or runs as a program as access denied, Windows one that is
// being renamed itself as a sharing violation.
bool IsInUse(long status)
{
    return status == kSharingViolation || status == static_cast<long>(0xC0000022L); // STATUS_ACCESS_DENIED
}
} // namespace

cTemporaryFile::cTemporaryFile(const cHeldEntry& folder, std::wstring name, failure::eFailure failure)
    : m_folder(folder), m_name(std::move(name)), m_failure(failure)
{
    for (int attempt = 0; attempt < kNameAttempts; ++attempt)
    {
        failure::sSystemCode error;
        const std::wstring temporary = names::NewTemporaryName(&error);
        if (temporary.empty())
            Fail(eOperation::kMake, error);
        m_file = folder.CreateFileIn(temporary);
        if (m_file.IsValid())
            return;
        if (!m_file.IsNameTaken())
            break;
    }
    Fail(eOperation::kMake, m_file.Error());
}

cTemporaryFile::~cTemporaryFile()
{
    if (m_file.IsValid())
        m_file.Remove();
}

// Every failure is told of the file that this one is to replace, which is
// what a person knows; the temporary file is gone with the failure.
failure::sCause cTemporaryFile::CauseOf(eOperation operation, const failure::sSystemCode& code) const
{
    return {operation, JoinPath(m_folder.Path(), m_name), code};
}

void cTemporaryFile::Fail(eOperation operation, const failure::sSystemCode& code) const
{
    throw failure::cFailure(m_failure, CauseOf(operation, code));
}

void cTemporaryFile::Write(const void* data, DWORD size)
{
    failure::sSystemCode error;
    if (!m_file.Write(data, size, error))
        Fail(eOperation::kWrite, error);
}

void cTemporaryFile::ReplaceIt()
{
    if (!sys::FlushFileBuffers(m_file.Get()))
        Fail(eOperation::kFlush, failure::LastError());
    long status = m_file.RenameTo(m_folder, m_name);
    for (int retry = 0; retry < kInUseRetries && IsInUse(status); ++retry)
    {
        ::Sleep(kInUseRetryMs);
        status = m_file.RenameTo(m_folder, m_name);
    }
    if (status < 0)
    {
        failure::sCause cause = CauseOf(eOperation::kRename, failure::NtStatus(status));
        if (IsInUse(status))
        {
            // The rename's access denied stands for missing rights as well
            // as for a file in use: what the system says of the file itself
            // tells them apart, and which program holds it where it is known.
            cause.use = UseOf(m_folder, m_name);
            const sFileHolder holder = FindFileHolder(cause.object);
            cause.holder = holder.program;
            cause.holderRunsIt = holder.runsIt;
            if (holder.runsIt)
                cause.use = eUse::kRunning;
            else if (cause.use == eUse::kNone && (holder.program.IsKnown() || status == kSharingViolation))
                cause.use = eUse::kOpen;
        }
        throw failure::cFailure(m_failure, cause);
    }
    if (!m_file.Close())
        Fail(eOperation::kWrite, failure::LastError());
}
