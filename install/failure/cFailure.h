// A failed installation: which failure it is (one row of the table in
// FailureTexts.h: the text that the window's status, the standard output line
// and the exit codes carry, never changed) and its cause as far as it is
// known: what was being done, on what, the system's code, how another program
// uses the file where one does, and the scope of the installation. Every step
// throws this; no layer below drops the cause.
#pragma once

#include "Facts.h"

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

namespace failure
{
// The failures of an installation, each a row of the table in
// FailureTexts.cpp, named in facts.toml. The value is also the failure's
// index in the elevated copy's report (cReportChannel): new ones only at the
// end. kUnexpectedFailure is whatever is none of the others: an exception of
// a library or of the allocator, say.
using facts::eFailure;

// What was being done when the system said no. The values travel in the
// elevated copy's report (cReportChannel): new ones only at the end.
enum class eOperation : std::uint32_t
{
    kNone,
    kFind,         // a folder that Windows names looked up
    kOpen,         // a file or folder opened
    kMake,         // a file or folder made
    kWrite,        // bytes written
    kFlush,        // bytes flushed to the disk
    kRename,       // a file given its final name
    kRead,         // bytes read (back)
    kCheck,        // a file or folder checked (its kind, where it leads, its access)
    kSaveShortcut, // a shortcut's content made
    kStart,        // a program or thread started
    kElevate,      // a copy of the installer started with administrator rights
    kCount
};

// The kind of code that the system answered with.
enum class eCode : std::uint32_t
{
    kNone,
    kWin32,
    kNtStatus,
    kHResult,
    kExitCode, // of the elevated copy, which reported nothing else
    kCount
};

struct sSystemCode
{
    eCode kind = eCode::kNone;
    std::uint32_t value = 0;

    bool operator==(const sSystemCode& other) const { return kind == other.kind && value == other.value; }
};
inline sSystemCode Win32(DWORD error)
{
    return {eCode::kWin32, error};
}
inline sSystemCode NtStatus(long status)
{
    return {eCode::kNtStatus, static_cast<std::uint32_t>(status)};
}
inline sSystemCode HResult(HRESULT result)
{
    return {eCode::kHResult, static_cast<std::uint32_t>(result)};
}
// GetLastError() now, as a code (none where it is 0).
sSystemCode LastError();
// The Win32 error that a code stands for (an NTSTATUS mapped as Windows maps
// it, an HRESULT of Win32's facility unwrapped, a full medium as a full
// disk); 0 where it stands for none (an NTSTATUS that Windows maps to none).
DWORD AsWin32(const sSystemCode& code);

// How another program uses the object, where that keeps it from being
// replaced. The values travel in the elevated copy's report.
enum class eUse : std::uint32_t
{
    kNone,
    kOpen,    // another program has it open, or mapped, in a way that keeps it
    kRunning, // it runs as a program: its image is mapped
    kCount
};

// The program that holds the object, as far as the system tells it.
struct sHolder
{
    // Its program file's name, from the image path that the system gives for
    // the process; empty where that could not be read.
    std::wstring file;
    // What the program calls itself (the Restart Manager's application name):
    // its own words, never to be taken for the installer's.
    std::wstring title;

    bool IsKnown() const { return !file.empty() || !title.empty(); }
};

// Where the installation in which a cause arose ran: for all users or for the
// current user, with administrator rights or without.
struct sScope
{
    bool allUsers = false;
    bool elevated = false;
};

struct sCause
{
    sCause() = default;
    sCause(eOperation operation, std::wstring object, sSystemCode code = {})
        : operation(operation), object(std::move(object)), code(code)
    {
    }

    eOperation operation = eOperation::kNone;
    // The file or folder, by its full path; or what the object is where it has
    // no path yet (a folder that Windows could not name).
    std::wstring object;
    sSystemCode code;
    eUse use = eUse::kNone;
    // Where a program holds the object: that program, and whether it runs the
    // object itself (the installed program still running).
    sHolder holder;
    bool holderRunsIt = false;
    // Unknown for a cause outside an installation (its thread not started).
    std::optional<sScope> scope;
    // The failure of the elevated copy whose report this cause came from;
    // none for a cause of this process.
    std::optional<eFailure> reported;
};

class cFailure
{
public:
    // A failure that is none of the table's is the unexpected one.
    explicit cFailure(eFailure id, sCause cause = {})
        : m_id(id < eFailure::kCount ? id : eFailure::kUnexpectedFailure), m_cause(std::move(cause))
    {
    }

    eFailure Id() const { return m_id; }
    const sCause& Cause() const { return m_cause; }
    // The failure that decides what a person is told: the elevated copy's
    // own, where the cause came back from it.
    eFailure StepId() const { return m_cause.reported.value_or(m_id); }
    // Gives a cause whose scope is not known yet the scope `scope`.
    void SetScope(const sScope& scope)
    {
        if (!m_cause.scope)
            m_cause.scope = scope;
    }

private:
    eFailure m_id;
    sCause m_cause;
};
} // namespace failure
