// A failed installation: the failure text that the window's status, the
// standard output line and the exit codes carry (one of FailureTexts.h, never
// changed), and its cause as far as it is known: what was being done, on
// what, the system's code, and the program that holds the file where another
// program holds it. Every step throws this; no layer below drops the cause.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace failure
{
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
// disk); 0 where it stands for none.
DWORD AsWin32(const sSystemCode& code);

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
    // Another program has the object open in a way that keeps it from being
    // replaced (a sharing violation, or the Restart Manager named it).
    bool inUse = false;
    // The program that holds it, as the Restart Manager names it, and whether
    // that program runs the object itself (the installed program still
    // running); empty where none is known.
    std::wstring holder;
    bool holderRunsIt = false;
    // The failure text of the elevated copy whose report this cause came
    // from; null for a cause of this process.
    const char* reported = nullptr;
};

class cFailure
{
public:
    explicit cFailure(std::string text, sCause cause = {})
        : m_text(std::move(text)), m_cause(std::move(cause))
    {
    }

    const std::string& Text() const { return m_text; }
    const sCause& Cause() const { return m_cause; }
    // The failure text that decides what a person is told: the elevated
    // copy's own, where the cause came back from it.
    std::string StepText() const { return m_cause.reported != nullptr ? m_cause.reported : m_text; }

private:
    std::string m_text;
    sCause m_cause;
};
} // namespace failure
