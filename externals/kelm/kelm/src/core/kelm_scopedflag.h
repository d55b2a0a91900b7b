// A bool set for a scope and put back afterwards: the guard against re-entering an
// operation (a dialog's end that its own signals may request again). A count for switches
// that nest.
#pragma once

namespace kelm {

class ScopedFlag
{
public:
    explicit ScopedFlag(bool& flag, bool value = true) noexcept : m_flag(&flag), m_old(flag) { flag = value; }
    ~ScopedFlag()
    {
        if (m_flag != nullptr)
            *m_flag = m_old;
    }
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;

    // The flag's owner is gone (destroyed by something the scope called): nothing is
    // written back.
    void release() noexcept { m_flag = nullptr; }

    bool oldValue() const noexcept { return m_old; }

private:
    bool* m_flag;
    bool m_old;
};

// A count raised for a scope and lowered afterwards: a switch that nested scopes may each
// turn on, off again only when the outermost ends.
class ScopedCount
{
public:
    explicit ScopedCount(int& count) noexcept : m_count(count) { ++m_count; }
    ~ScopedCount() { --m_count; }
    ScopedCount(const ScopedCount&) = delete;
    ScopedCount& operator=(const ScopedCount&) = delete;

private:
    int& m_count;
};

} // namespace kelm
