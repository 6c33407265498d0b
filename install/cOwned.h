// Owns one resource that a Windows function handed out (a kernel handle, a
// registry key, a LocalAlloc or CoTaskMemAlloc block) and frees it once, so
// that no throw path leaks it. `tTraits` names the kind: its empty value,
// which values are held, and how one is freed. Every holder of the installer
// but the COM pointer (cComPtr, which also reaches the interface) is one of
// these.
#pragma once

template <typename tTraits> class cOwned
{
public:
    using tValue = typename tTraits::tValue;

    cOwned() = default;
    explicit cOwned(tValue value) : m_value(value) {}
    ~cOwned() { Close(); }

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
        Close();
        return &m_value;
    }

    // Takes `value` in place of the one held, which is freed.
    void Reset(tValue value)
    {
        Close();
        m_value = value;
    }

    // Gives up ownership: the caller frees it.
    tValue Release()
    {
        const tValue value = m_value;
        m_value = tTraits::kEmpty;
        return value;
    }

    // Frees it now; false when that failed (a delayed write error, for a file).
    bool Close()
    {
        const tValue value = Release();
        return !tTraits::IsHeld(value) || tTraits::Free(value);
    }

private:
    tValue m_value = tTraits::kEmpty;
};
