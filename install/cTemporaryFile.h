// Owns a file that only a complete step may leave behind: it is deleted when
// the owner ends, unless Keep was called.
#pragma once

#include <windows.h>

#include <string>

class cTemporaryFile
{
public:
    explicit cTemporaryFile(std::wstring path) : m_path(std::move(path)) {}
    // Best effort: a file that something still holds open stays.
    ~cTemporaryFile()
    {
        if (!m_path.empty())
            ::DeleteFileW(m_path.c_str());
    }
    cTemporaryFile(const cTemporaryFile&) = delete;
    cTemporaryFile& operator=(const cTemporaryFile&) = delete;

    const std::wstring& Path() const { return m_path; }
    void Keep() { m_path.clear(); }

private:
    std::wstring m_path;
};
