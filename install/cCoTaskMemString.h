// Owns a wide string that a shell function allocated with CoTaskMemAlloc.
#pragma once

#include <objbase.h>

class cCoTaskMemString
{
public:
    cCoTaskMemString() = default;
    ~cCoTaskMemString() { ::CoTaskMemFree(m_text); }

    cCoTaskMemString(const cCoTaskMemString&) = delete;
    cCoTaskMemString& operator=(const cCoTaskMemString&) = delete;

    const wchar_t* Get() const { return m_text; }
    PWSTR* Receive()
    {
        ::CoTaskMemFree(m_text);
        m_text = nullptr;
        return &m_text;
    }

private:
    PWSTR m_text = nullptr;
};
