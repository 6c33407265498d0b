#include "cReportChannel.h"

#include "install/files/Names.h"
#include "install/holders/cLocalMemory.h"
#include "install/system/SystemCalls.h"

#include <sddl.h>

#include <cstdint>
#include <cstring>

using namespace failure;

namespace
{
const char kMagic[cReportChannel::kMagicSize] = {'V', 'E', 'L', 'K', '3', '6', '0', 'R'};
const std::uint32_t kVersion = 2;
const std::uint32_t kHolderRunsIt = 1;
const std::uint32_t kScopeKnown = 2;
const std::uint32_t kScopeAllUsers = 4;
const std::uint32_t kScopeElevated = 8;
// A success: no failure, operation, code, scope or names come with it.
const std::uint32_t kSucceeded = 16;
using eField = cReportChannel::eField;
const size_t kHeaderSize = cReportChannel::OffsetOf(eField::kCount);
const size_t kMaxRecord =
    kHeaderSize + (cReportChannel::kMaxObject + 2 * cReportChannel::kMaxHolder) * sizeof(std::uint16_t);
// Only SYSTEM and Administrators may write: the user's own programs, which
// run without the elevation, cannot (and would be refused by process id).
// The pipe's owner is that user, whose implicit right to change the access
// list (and then to write) OWNER RIGHTS takes away: it may read the
// descriptor, no more.
const wchar_t* const kWriters = L"D:P(A;;GA;;;SY)(A;;GA;;;BA)(A;;RC;;;OW)";
// How long the copy waits for a channel that is busy (a client that the
// window is about to let go), all in all.
const DWORD kBusyWaitMs = 1000;
const int kBusyAttempts = 5;
// How long the copy waits for its record to be taken: the pipe holds a
// whole record, so only a pipe that is none of the window's keeps it waiting.
const DWORD kSendWaitMs = 2000;
// How long the window's process waits for the record of its copy once that
// is connected: the copy writes it as soon as it is.
const DWORD kRecordWaitMs = 10000;
// What the channel is, where it has no name yet.
const wchar_t* const kChannel = L"the elevated installer's report channel";

std::wstring PipePath(const std::wstring& name)
{
    return L"\\\\.\\pipe\\" + name;
}

void Put(std::vector<char>& record, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        record.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void Put(std::vector<char>& record, const std::wstring& text)
{
    for (const wchar_t c : text)
    {
        record.push_back(static_cast<char>(c & 0xFF));
        record.push_back(static_cast<char>((c >> 8) & 0xFF));
    }
}

// At most `longest` units of `text`, never half of a surrogate pair.
std::wstring Prefix(const std::wstring& text, size_t longest)
{
    if (text.size() <= longest)
        return text;
    return text.substr(0, longest > 0 && IS_HIGH_SURROGATE(text[longest - 1]) ? longest - 1 : longest);
}

std::uint32_t Get(const char* at)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(at[i]);
    return value;
}

std::wstring GetText(const char* at, size_t length)
{
    std::wstring text(length, L'\0');
    for (size_t i = 0; i < length; ++i)
        text[i] = static_cast<wchar_t>(static_cast<unsigned char>(at[2 * i]) |
                                       (static_cast<unsigned char>(at[2 * i + 1]) << 8));
    return text;
}

// An event that an overlapped operation signals.
cHandle NewEvent()
{
    return cHandle(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
}
} // namespace

cReportChannel::cReportChannel()
{
    sSystemCode error;
    m_name = names::NewUniqueName(&error);
    if (m_name.empty())
    {
        m_notOpen = {eOperation::kMake, kChannel, error};
        return;
    }
    cLocalMemory descriptor;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(kWriters, SDDL_REVISION_1,
                                                                descriptor.Receive(), nullptr))
    {
        m_notOpen = {eOperation::kMake, PipePath(m_name), LastError()};
        return;
    }
    SECURITY_ATTRIBUTES attributes = {sizeof(attributes), descriptor.Get(), FALSE};
    // The first instance, so that nobody who guessed the name made it before;
    // the only one, so that nobody can make a second one beside it.
    m_pipe.Reset(sys::CreateNamedPipe(
        PipePath(m_name).c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_FIRST_PIPE_INSTANCE | FILE_FLAG_OVERLAPPED,
        PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0,
        static_cast<DWORD>(kMaxRecord), &attributes));
    if (!m_pipe.IsValid())
    {
        m_notOpen = {eOperation::kMake, PipePath(m_name), LastError()};
        return;
    }
    m_connected = NewEvent();
    if (!m_connected.IsValid())
    {
        m_notOpen = {eOperation::kMake, PipePath(m_name), LastError()};
        m_pipe.Close();
    }
}

std::optional<cReportChannel::sReport> cReportChannel::WaitFor(HANDLE process, DWORD processId)
{
    for (;;)
    {
        OVERLAPPED connect = {};
        connect.hEvent = m_connected.Get();
        ::ResetEvent(connect.hEvent);
        // A client that connected already is looked at at once, also one that
        // has closed its end again: that must not end the listening.
        bool connected = ::ConnectNamedPipe(m_pipe.Get(), &connect) != FALSE;
        if (!connected)
        {
            const DWORD error = ::GetLastError();
            connected = error == ERROR_PIPE_CONNECTED || error == ERROR_NO_DATA;
            if (!connected && error != ERROR_IO_PENDING)
            {
                ::WaitForSingleObject(process, INFINITE);
                return std::nullopt;
            }
        }
        bool ended = false;
        if (!connected)
        {
            const HANDLE waits[] = {process, connect.hEvent};
            ended = ::WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0;
            // A copy that ended has written what it had to say before: a
            // client that connected meanwhile is still looked at once.
            if (ended && ::WaitForSingleObject(connect.hEvent, 0) != WAIT_OBJECT_0)
            {
                ::CancelIoEx(m_pipe.Get(), &connect);
                DWORD ignored = 0;
                ::GetOverlappedResult(m_pipe.Get(), &connect, &ignored, TRUE);
                return std::nullopt;
            }
        }
        bool taken = false;
        std::optional<sReport> reported = TakeFrom(processId, taken);
        if (taken || ended)
        {
            ::WaitForSingleObject(process, INFINITE);
            return reported;
        }
    }
}

std::optional<cReportChannel::sReport> cReportChannel::TakeFrom(DWORD processId, bool& taken)
{
    ULONG client = 0;
    taken = ::GetNamedPipeClientProcessId(m_pipe.Get(), &client) && client == processId;
    std::optional<sReport> reported;
    if (taken)
    {
        // One more byte than a record can have: a longer message is no record.
        std::vector<char> record(kMaxRecord + 1);
        const cHandle done = NewEvent();
        OVERLAPPED read = {};
        read.hEvent = done.Get();
        DWORD size = 0;
        bool complete = done.IsValid() && ::ReadFile(m_pipe.Get(), record.data(),
                                                     static_cast<DWORD>(record.size()), &size, &read);
        if (!complete && done.IsValid() && ::GetLastError() == ERROR_IO_PENDING)
        {
            if (::WaitForSingleObject(done.Get(), kRecordWaitMs) != WAIT_OBJECT_0)
                ::CancelIoEx(m_pipe.Get(), &read);
            complete = ::GetOverlappedResult(m_pipe.Get(), &read, &size, TRUE) != FALSE;
        }
        if (complete)
            reported = Decode(record.data(), size);
    }
    ::DisconnectNamedPipe(m_pipe.Get());
    return reported;
}

void cReportChannel::Send(const std::wstring& name, const sReport& outcome)
{
    if (!names::IsUniqueName(name))
        return;
    // Anonymous, so that the pipe's maker cannot act as this elevated client;
    // overlapped, so that a pipe whose maker never takes the record cannot
    // hold the copy.
    cHandle pipe;
    for (int attempt = 0; attempt < kBusyAttempts; ++attempt)
    {
        pipe.Reset(sys::OpenPipe(PipePath(name).c_str(),
                                 FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_ANONYMOUS));
        if (pipe.IsValid() || ::GetLastError() != ERROR_PIPE_BUSY)
            break;
        ::WaitNamedPipeW(PipePath(name).c_str(), kBusyWaitMs / kBusyAttempts);
    }
    if (!pipe.IsValid() || ::GetFileType(pipe.Get()) != FILE_TYPE_PIPE)
        return;
    const std::vector<char> record = Encode(outcome);
    const cHandle done = NewEvent();
    if (!done.IsValid())
        return;
    OVERLAPPED write = {};
    write.hEvent = done.Get();
    DWORD written = 0;
    if (::WriteFile(pipe.Get(), record.data(), static_cast<DWORD>(record.size()), &written, &write) ||
        ::GetLastError() != ERROR_IO_PENDING)
        return;
    if (::WaitForSingleObject(done.Get(), kSendWaitMs) != WAIT_OBJECT_0)
        ::CancelIoEx(pipe.Get(), &write);
    ::GetOverlappedResult(pipe.Get(), &write, &written, TRUE);
}

std::vector<char> cReportChannel::Encode(const sReport& outcome)
{
    std::vector<char> record(kMagic, kMagic + sizeof(kMagic));
    std::uint32_t fields[static_cast<size_t>(eField::kCount)] = {};
    const auto set = [&fields](eField field, std::uint32_t value)
    { fields[static_cast<size_t>(field)] = value; };
    set(eField::kVersion, kVersion);
    if (!outcome.failure)
    {
        set(eField::kFlags, kSucceeded);
        for (const std::uint32_t value : fields)
            Put(record, value);
        return record;
    }
    const cFailure& failure = *outcome.failure;
    const sCause& cause = failure.Cause();
    const std::wstring object = Prefix(cause.object, kMaxObject);
    const std::wstring file = Prefix(cause.holder.file, kMaxHolder);
    const std::wstring title = Prefix(cause.holder.title, kMaxHolder);
    std::uint32_t flags = cause.holderRunsIt ? kHolderRunsIt : 0;
    if (cause.scope)
        flags |= kScopeKnown | (cause.scope->allUsers ? kScopeAllUsers : 0) |
                 (cause.scope->elevated ? kScopeElevated : 0);
    set(eField::kFailure, static_cast<std::uint32_t>(failure.Id()));
    set(eField::kOperation, static_cast<std::uint32_t>(cause.operation));
    set(eField::kCodeKind, static_cast<std::uint32_t>(cause.code.kind));
    set(eField::kCode, cause.code.value);
    set(eField::kUse, static_cast<std::uint32_t>(cause.use));
    set(eField::kFlags, flags);
    set(eField::kObjectLength, static_cast<std::uint32_t>(object.size()));
    set(eField::kHolderFileLength, static_cast<std::uint32_t>(file.size()));
    set(eField::kHolderTitleLength, static_cast<std::uint32_t>(title.size()));
    for (const std::uint32_t value : fields)
        Put(record, value);
    Put(record, object);
    Put(record, file);
    Put(record, title);
    return record;
}

std::optional<cReportChannel::sReport> cReportChannel::Decode(const char* record, size_t size)
{
    if (size < kHeaderSize || std::memcmp(record, kMagic, sizeof(kMagic)) != 0)
        return std::nullopt;
    const auto get = [record](eField field) { return Get(record + OffsetOf(field)); };
    const std::uint32_t failure = get(eField::kFailure);
    const std::uint32_t operation = get(eField::kOperation);
    const std::uint32_t kind = get(eField::kCodeKind);
    const std::uint32_t use = get(eField::kUse);
    const std::uint32_t flags = get(eField::kFlags);
    const std::uint32_t objectLength = get(eField::kObjectLength);
    const std::uint32_t fileLength = get(eField::kHolderFileLength);
    const std::uint32_t titleLength = get(eField::kHolderTitleLength);
    const bool scopeKnown = (flags & kScopeKnown) != 0;
    if (get(eField::kVersion) != kVersion || failure >= static_cast<std::uint32_t>(eFailure::kCount) ||
        operation >= static_cast<std::uint32_t>(eOperation::kCount) ||
        kind >= static_cast<std::uint32_t>(eCode::kCount) ||
        use >= static_cast<std::uint32_t>(eUse::kCount) ||
        (flags & ~(kHolderRunsIt | kScopeKnown | kScopeAllUsers | kScopeElevated | kSucceeded)) != 0 ||
        (!scopeKnown && (flags & (kScopeAllUsers | kScopeElevated)) != 0) || objectLength > kMaxObject ||
        fileLength > kMaxHolder || titleLength > kMaxHolder ||
        size != kHeaderSize + (objectLength + fileLength + titleLength) * sizeof(std::uint16_t))
        return std::nullopt;
    if ((flags & kSucceeded) != 0)
    {
        // A success carries nothing else.
        if (flags != kSucceeded || size != kHeaderSize || failure != 0 || operation != 0 || kind != 0 ||
            get(eField::kCode) != 0 || use != 0)
            return std::nullopt;
        return sReport{};
    }
    sCause cause;
    cause.operation = static_cast<eOperation>(operation);
    cause.code = {static_cast<eCode>(kind), get(eField::kCode)};
    cause.use = static_cast<eUse>(use);
    cause.holderRunsIt = (flags & kHolderRunsIt) != 0;
    if (scopeKnown)
        cause.scope = sScope{(flags & kScopeAllUsers) != 0, (flags & kScopeElevated) != 0};
    const char* text = record + kHeaderSize;
    cause.object = GetText(text, objectLength);
    cause.holder.file = GetText(text + 2 * objectLength, fileLength);
    cause.holder.title = GetText(text + 2 * (objectLength + fileLength), titleLength);
    cause.reported = static_cast<eFailure>(failure);
    return sReport{cFailure(static_cast<eFailure>(failure), cause)};
}
