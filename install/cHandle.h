// Owns a Win32 kernel handle and closes it once, so that no throw path leaks it.
#pragma once

#include <windows.h>

class cHandle
{
public:
    cHandle() = default;
    explicit cHandle(HANDLE handle) : m_handle(handle) {}
    ~cHandle() { Close(); }

    cHandle(const cHandle&) = delete;
    cHandle& operator=(const cHandle&) = delete;
    cHandle(cHandle&& other) noexcept : m_handle(other.Release()) {}
    cHandle& operator=(cHandle&& other) noexcept
    {
        Reset(other.Release());
        return *this;
    }

    // CreateFileW reports failure as INVALID_HANDLE_VALUE, process calls as null.
    bool IsValid() const { return m_handle != nullptr && m_handle != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return m_handle; }

    // Takes `handle` in place of the one held, which is closed.
    void Reset(HANDLE handle)
    {
        Close();
        m_handle = handle;
    }

    // Gives up ownership: the caller closes the handle.
    HANDLE Release()
    {
        HANDLE handle = m_handle;
        m_handle = nullptr;
        return handle;
    }

    // Closes the handle now; false when CloseHandle failed (a delayed write error).
    bool Close()
    {
        if (!IsValid())
            return true;
        const BOOL closed = ::CloseHandle(m_handle);
        m_handle = nullptr;
        return closed != FALSE;
    }

private:
    HANDLE m_handle = nullptr;
};
