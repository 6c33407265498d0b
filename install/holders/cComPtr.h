// Owns one reference to a COM interface and releases it once.
#pragma once

#include <unknwn.h>

template <typename T> class cComPtr
{
public:
    cComPtr() = default;
    ~cComPtr() { Reset(); }

    cComPtr(const cComPtr&) = delete;
    cComPtr& operator=(const cComPtr&) = delete;

    T* Get() const { return m_ptr; }
    T* operator->() const { return m_ptr; }

    // The address to hand to a function that returns a new reference.
    T** Receive()
    {
        Reset();
        return &m_ptr;
    }

    void Reset()
    {
        if (m_ptr != nullptr)
        {
            m_ptr->Release();
            m_ptr = nullptr;
        }
    }

private:
    T* m_ptr = nullptr;
};
