#include "cReportChannel.h"

#include "Names.h"
#include "cLocalMemory.h"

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
using eField = cReportChannel::eField;
const size_t kHeaderSize = cReportChannel::OffsetOf(eField::kCount);
const size_t kMaxRecord =
    kHeaderSize + (cReportChannel::kMaxObject + 2 * cReportChannel::kMaxHolder) * sizeof(std::uint16_t);
// Only SYSTEM and Administrators may write: the user's own programs, which
// run without the elevation, cannot (and would be refused by process id).
const wchar_t* const kWriters = L"D:P(A;;GA;;;SY)(A;;GA;;;BA)";
// How long the copy waits for a channel that is busy (a client that the
// window is about to let go), all in all.
const DWORD kBusyWaitMs = 1000;
const int kBusyAttempts = 5;
// How long the window waits for a record still underway once the copy ended.
const DWORD kLateRecordMs = 1000;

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
    m_name = names::NewUniqueName();
    cLocalMemory descriptor;
    if (m_name.empty() || !::ConvertStringSecurityDescriptorToSecurityDescriptorW(
                              kWriters, SDDL_REVISION_1, descriptor.Receive(), nullptr))
        return;
    SECURITY_ATTRIBUTES attributes = {sizeof(attributes), descriptor.Get(), FALSE};
    // The first instance, so that nobody who guessed the name made it before;
    // the only one, so that nobody can make a second one beside it.
    m_pipe.Reset(::CreateNamedPipeW(
        PipePath(m_name).c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_FIRST_PIPE_INSTANCE | FILE_FLAG_OVERLAPPED,
        PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0,
        static_cast<DWORD>(kMaxRecord), 0, &attributes));
    m_connected = NewEvent();
    if (!m_connected.IsValid())
        m_pipe.Close();
}

std::optional<cFailure> cReportChannel::WaitFor(HANDLE process, DWORD processId)
{
    if (!IsOpen())
    {
        ::WaitForSingleObject(process, INFINITE);
        return std::nullopt;
    }
    for (;;)
    {
        OVERLAPPED connect = {};
        connect.hEvent = m_connected.Get();
        ::ResetEvent(connect.hEvent);
        if (::ConnectNamedPipe(m_pipe.Get(), &connect) || ::GetLastError() == ERROR_PIPE_CONNECTED)
            ::SetEvent(connect.hEvent);
        else if (::GetLastError() != ERROR_IO_PENDING)
        {
            ::WaitForSingleObject(process, INFINITE);
            return std::nullopt;
        }
        const HANDLE waits[] = {process, connect.hEvent};
        const DWORD woken = ::WaitForMultipleObjects(2, waits, FALSE, INFINITE);
        // A copy that ended has written what it had to say before: a client
        // that connected meanwhile is still looked at once.
        const bool ended = woken == WAIT_OBJECT_0;
        if (ended && ::WaitForSingleObject(connect.hEvent, 0) != WAIT_OBJECT_0)
        {
            ::CancelIoEx(m_pipe.Get(), &connect);
            DWORD ignored = 0;
            ::GetOverlappedResult(m_pipe.Get(), &connect, &ignored, TRUE);
            return std::nullopt;
        }
        bool taken = false;
        std::optional<cFailure> reported = TakeFrom(process, processId, taken);
        if (taken || ended)
        {
            ::WaitForSingleObject(process, INFINITE);
            return reported;
        }
    }
}

std::optional<cFailure> cReportChannel::TakeFrom(HANDLE process, DWORD processId, bool& taken)
{
    ULONG client = 0;
    taken = ::GetNamedPipeClientProcessId(m_pipe.Get(), &client) && client == processId;
    std::optional<cFailure> reported;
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
            const HANDLE waits[] = {done.Get(), process};
            if (::WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0 &&
                ::WaitForSingleObject(done.Get(), kLateRecordMs) != WAIT_OBJECT_0)
                ::CancelIoEx(m_pipe.Get(), &read);
            complete = ::GetOverlappedResult(m_pipe.Get(), &read, &size, TRUE) != FALSE;
        }
        if (complete)
            reported = Decode(record.data(), size);
    }
    ::DisconnectNamedPipe(m_pipe.Get());
    return reported;
}

void cReportChannel::Send(const std::wstring& name, const cFailure& failure)
{
    if (!names::IsUniqueName(name))
        return;
    // Anonymous: the window's process, which made the pipe, cannot act as
    // this elevated client.
    cHandle pipe;
    for (int attempt = 0; attempt < kBusyAttempts; ++attempt)
    {
        pipe.Reset(::CreateFileW(PipePath(name).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                 SECURITY_SQOS_PRESENT | SECURITY_ANONYMOUS, nullptr));
        if (pipe.IsValid() || ::GetLastError() != ERROR_PIPE_BUSY)
            break;
        ::WaitNamedPipeW(PipePath(name).c_str(), kBusyWaitMs / kBusyAttempts);
    }
    if (!pipe.IsValid() || ::GetFileType(pipe.Get()) != FILE_TYPE_PIPE)
        return;
    const std::vector<char> record = Encode(failure);
    DWORD written = 0;
    ::WriteFile(pipe.Get(), record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
}

std::vector<char> cReportChannel::Encode(const cFailure& failure)
{
    const sCause& cause = failure.Cause();
    const std::wstring object = Prefix(cause.object, kMaxObject);
    const std::wstring file = Prefix(cause.holder.file, kMaxHolder);
    const std::wstring title = Prefix(cause.holder.title, kMaxHolder);
    std::uint32_t flags = cause.holderRunsIt ? kHolderRunsIt : 0;
    if (cause.scope)
        flags |= kScopeKnown | (cause.scope->allUsers ? kScopeAllUsers : 0) |
                 (cause.scope->elevated ? kScopeElevated : 0);
    std::uint32_t fields[static_cast<size_t>(eField::kCount)] = {};
    const auto set = [&fields](eField field, std::uint32_t value)
    { fields[static_cast<size_t>(field)] = value; };
    set(eField::kVersion, kVersion);
    set(eField::kFailure, static_cast<std::uint32_t>(failure.Id()));
    set(eField::kOperation, static_cast<std::uint32_t>(cause.operation));
    set(eField::kCodeKind, static_cast<std::uint32_t>(cause.code.kind));
    set(eField::kCode, cause.code.value);
    set(eField::kUse, static_cast<std::uint32_t>(cause.use));
    set(eField::kFlags, flags);
    set(eField::kObjectLength, static_cast<std::uint32_t>(object.size()));
    set(eField::kHolderFileLength, static_cast<std::uint32_t>(file.size()));
    set(eField::kHolderTitleLength, static_cast<std::uint32_t>(title.size()));
    std::vector<char> record(kMagic, kMagic + sizeof(kMagic));
    for (const std::uint32_t value : fields)
        Put(record, value);
    Put(record, object);
    Put(record, file);
    Put(record, title);
    return record;
}

std::optional<cFailure> cReportChannel::Decode(const char* record, size_t size)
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
        (flags & ~(kHolderRunsIt | kScopeKnown | kScopeAllUsers | kScopeElevated)) != 0 ||
        (!scopeKnown && (flags & (kScopeAllUsers | kScopeElevated)) != 0) || objectLength > kMaxObject ||
        fileLength > kMaxHolder || titleLength > kMaxHolder ||
        size != kHeaderSize + (objectLength + fileLength + titleLength) * sizeof(std::uint16_t))
        return std::nullopt;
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
    return cFailure(static_cast<eFailure>(failure), cause);
}
