// A display stream over bytes in memory, for the tests, fuzz harnesses and benchmarks: what an
// upload reads, or what a download wrote.
#pragma once

#include "link/display_stream.h"

#include "data/kelm_stream.h"

#include <cstdint>
#include <vector>

namespace displaytest {

class MemoryStream final : public Display::Stream
{
public:
    // Reads start at the first byte; the size is the bytes' count.
    explicit MemoryStream(const std::vector<std::uint8_t>& bytes = {}, const kelm::String& name = L"memory")
        : Display::Stream(nullptr, name)
    {
        if (!bytes.empty())
            m_memory.write(bytes.data(), bytes.size());
        m_memory.seek(0, kelm::TStream::FromBeginning);
        attach(&m_memory);
        setSize(static_cast<std::int64_t>(bytes.size()));
    }

    // Everything written so far (or given), also after close.
    const std::vector<std::uint8_t>& bytes() const { return m_memory.buffer(); }

private:
    kelm::TDynamicMemStream m_memory;
};

} // namespace displaytest
