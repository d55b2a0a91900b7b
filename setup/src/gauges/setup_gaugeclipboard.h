// The clipboard as the gauge editor reaches it: copied gauges travel as the bytes of one copy
// data session under their own format. This library knows no windows, so the clipboard is a
// seam: the process holds one, an in-process store until the screen editor installs the
// toolkit's clipboard. GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class GaugeClipboard
{
public:
    // The format the gauge bytes are offered under.
    static constexpr const char* FormatName = "GaugeCopyData-4927AC75E668";

    virtual ~GaugeClipboard() = default;

    // Whether the clipboard holds data of the gauge format.
    virtual bool offers() = 0;
    // Replaces the clipboard's content by the bytes under the gauge format; false when the
    // clipboard could not take them.
    virtual bool write(std::span<const std::uint8_t> bytes) = 0;
    // The bytes of the gauge format; none when the clipboard offers no such data. Bytes that
    // were offered but could not be read come back empty.
    virtual std::optional<std::vector<std::uint8_t>> read() = 0;

    // The process's clipboard.
    static GaugeClipboard& instance();
    // Makes the given clipboard the process's and answers the one it replaces; null puts a
    // new, empty in-process store in place.
    static std::unique_ptr<GaugeClipboard> install(std::unique_ptr<GaugeClipboard> clipboard);
};

// The clipboard of a process without the toolkit's: the last bytes written, kept in memory.
class InProcessGaugeClipboard final : public GaugeClipboard
{
public:
    bool offers() override { return m_bytes.has_value(); }
    bool write(std::span<const std::uint8_t> bytes) override;
    std::optional<std::vector<std::uint8_t>> read() override { return m_bytes; }
    // Empties the store: nothing is offered any more.
    void clear() { m_bytes.reset(); }

private:
    std::optional<std::vector<std::uint8_t>> m_bytes;
};
