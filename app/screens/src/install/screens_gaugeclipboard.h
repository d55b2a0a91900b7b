// The desktop's clipboard as the gauge editor reaches it: the copied gauges' bytes under their
// own format ("GaugeCopyData-4927AC75E668"), so that gauges copied in one setup, or in another
// instance of the program, are pasted in another.
#pragma once

#include "gauges/setup_gaugeclipboard.h"

class ToolkitGaugeClipboard final : public GaugeClipboard
{
public:
    // Each answers false or none when the clipboard cannot be opened.
    bool offers() override;
    bool write(std::span<const std::uint8_t> bytes) override;
    std::optional<std::vector<std::uint8_t>> read() override;
};
