// Owns one resource that a Windows function handed out (a kernel handle, a
// registry key, a LocalAlloc or CoTaskMemAlloc block, a session, a mutex's
// ownership, a thread's COM) and frees it once, so that no throw path leaks
// it. `tTraits` names the kind: its empty value, which values are held, and
// how one is freed. Every holder of the installer but the COM pointer
// (cComPtr, which also reaches the interface) is one of these.
// Letting go never changes what GetLastError says: a failure is reported
// after the holders of the failed step are gone, with the system's answer to
// that step, not to a clean-up. Only Close(), which the caller asks for,
// leaves the error of a free that failed.
#pragma once

#include <windows.h>

template <typename tTraits> class cOwned
{
public:
    using tValue = typename tTraits::tValue;

    cOwned() = default;
    explicit cOwned(tValue value) : m_value(value) {}
    ~cOwned() { Free(); }

    cOwned(const cOwned&) = delete;
    cOwned& operator=(const cOwned&) = delete;
    cOwned(cOwned&& other) noexcept : m_value(other.Release()) {}
    cOwned& operator=(cOwned&& other) noexcept
    {
        Reset(other.Release());
        return *this;
    }

    bool IsValid() const { return tTraits::IsHeld(m_value); }
    tValue Get() const { return m_value; }

    // The address to hand to a function that hands out a new one; the one
    // held is freed first.
    tValue* Receive()
    {
        Free();
        return &m_value;
    }

    // Takes `value` in place of the one held, which is freed.
    void Reset(tValue value)
    {
        Free();
        m_value = value;
    }

    // Gives up ownership: the caller frees it.
    tValue Release()
    {
        const tValue value = m_value;
        m_value = tTraits::kEmpty;
        return value;
    }

    // Frees it now; false when that failed (a delayed write error, for a
    // file), with GetLastError saying why.
    bool Close()
    {
        const DWORD before = ::GetLastError();
        const tValue value = Release();
        if (tTraits::IsHeld(value) && !tTraits::Free(value))
            return false;
        ::SetLastError(before);
        return true;
    }

private:
    // Frees it, whatever comes of that, as the holder's own business.
    void Free()
    {
        const DWORD before = ::GetLastError();
        Close();
        ::SetLastError(before);
    }

    tValue m_value = tTraits::kEmpty;
};
