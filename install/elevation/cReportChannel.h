// The one way by which an elevated copy of the installer tells the window's
// process how it ended, its success included: a named pipe that the window's
// process makes for that one run, as the first and only instance of a new
// random name ("VELK-360-" and a GUID, on the copy's command line), that only
// SYSTEM and Administrators may write (its owner may only read its
// descriptor), and whose one record it takes only from the process that it
// started (by the client's process id). The copy writes one bounded record
// into it and reads nothing; the record is checked field by field, and what
// it names is outside text to whoever shows it. Nothing on either end waits
// longer than a few seconds for the other, but for the window's process
// waiting for its copy to end.
#pragma once

#include "install/failure/cFailure.h"
#include "install/holders/cHandle.h"

#include <optional>
#include <string>
#include <vector>

class cReportChannel
{
public:
    // The longest file or folder and program name that a record carries;
    // longer ones are cut.
    static constexpr size_t kMaxObject = 1024;
    static constexpr size_t kMaxHolder = 256;

    // The record: eight bytes of magic, then these fields of four bytes each
    // (least significant byte first), in this order, then the object, the
    // holder's file name and its title in UTF-16, as long as their fields
    // say.
    enum class eField
    {
        kVersion,
        kFailure, // the failure's index (its eFailure)
        kOperation,
        kCodeKind,
        kCode,
        kUse,
        kFlags, // the holder runs the object; the scope, where known
        kObjectLength,
        kHolderFileLength,
        kHolderTitleLength,
        kCount
    };
    static constexpr size_t kMagicSize = 8;
    static constexpr size_t OffsetOf(eField field) { return kMagicSize + 4 * static_cast<size_t>(field); }

    // What a copy reported: how it failed, or, with no failure, that it
    // succeeded.
    struct sReport
    {
        std::optional<failure::cFailure> failure;
    };
    static sReport Success() { return {}; }

    // Makes the pipe; IsOpen() false where it could not be made, and then
    // WhyNotOpen() says why.
    cReportChannel();

    bool IsOpen() const { return m_pipe.IsValid(); }
    const failure::sCause& WhyNotOpen() const { return m_notOpen; }
    // The name to give the copy.
    const std::wstring& Name() const { return m_name; }

    // Waits until `process` (with the id `processId`) has ended, and gives
    // the report that it sent on the way, if it sent one; whatever another
    // process writes is dropped.
    std::optional<sReport> WaitFor(HANDLE process, DWORD processId);

    // In the elevated copy: reports `outcome` to the channel named `name`.
    // Best effort and bounded: it waits at most a second for a channel that
    // is busy, a few for its record to be taken, and gives up where there is
    // no channel.
    static void Send(const std::wstring& name, const sReport& outcome);

    // The record of `outcome`, and the report that a record holds (a
    // failure's id the reported one; nothing for a record that is not one of
    // ours).
    static std::vector<char> Encode(const sReport& outcome);
    static std::optional<sReport> Decode(const char* record, size_t size);

private:
    // Takes the record of the client that is connected now (or was, and has
    // closed its end since), if it is `processId`; else lets it go.
    std::optional<sReport> TakeFrom(DWORD processId, bool& taken);

    std::wstring m_name;
    cHandle m_pipe;
    cHandle m_connected;
    failure::sCause m_notOpen;
};
