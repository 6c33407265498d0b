// Owns a block that a Windows function allocated with LocalAlloc.
#pragma once

#include <windows.h>

class cLocalMemory
{
public:
    cLocalMemory() = default;
    ~cLocalMemory() { ::LocalFree(m_memory); }

    cLocalMemory(const cLocalMemory&) = delete;
    cLocalMemory& operator=(const cLocalMemory&) = delete;

    void* Get() const { return m_memory; }
    void** Receive()
    {
        ::LocalFree(m_memory);
        m_memory = nullptr;
        return &m_memory;
    }

private:
    void* m_memory = nullptr;
};
