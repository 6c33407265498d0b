// A folder that this run created: removed when the owner ends if it is still
// empty then, so that a failed or finished step leaves no empty folder behind.
// A folder that existed before is never touched.
#pragma once

#include <windows.h>

#include <string>

class cCreatedFolder
{
public:
    cCreatedFolder() = default;
    explicit cCreatedFolder(std::wstring path) : m_path(std::move(path)) {}
    ~cCreatedFolder()
    {
        // RemoveDirectoryW removes only an empty folder.
        if (!m_path.empty())
            ::RemoveDirectoryW(m_path.c_str());
    }
    cCreatedFolder(const cCreatedFolder&) = delete;
    cCreatedFolder& operator=(const cCreatedFolder&) = delete;

    void Created(std::wstring path) { m_path = std::move(path); }
    const std::wstring& Path() const { return m_path; }

private:
    std::wstring m_path;
};
