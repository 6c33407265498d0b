// Owns a search handle of FindFirstFileW and closes it once, so that no throw
// path leaks it.
#pragma once

#include <windows.h>

class cFindHandle
{
public:
    explicit cFindHandle(HANDLE handle) : m_handle(handle) {}
    ~cFindHandle()
    {
        if (IsValid())
            ::FindClose(m_handle);
    }

    cFindHandle(const cFindHandle&) = delete;
    cFindHandle& operator=(const cFindHandle&) = delete;

    bool IsValid() const { return m_handle != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return m_handle; }

private:
    HANDLE m_handle;
};
