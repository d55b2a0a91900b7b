/*
 * The process-wide clipboard lives in a function-local static that starts as an in-process store
 * and is never null, because install() swaps a null argument for a fresh store before the
 * exchange.
 */
#include "gauges/setup_gaugeclipboard.h"

#include <utility>

namespace {

std::unique_ptr<GaugeClipboard>& current()
{
    static std::unique_ptr<GaugeClipboard> clipboard = std::make_unique<InProcessGaugeClipboard>();
    return clipboard;
}

} // namespace

bool InProcessGaugeClipboard::write(std::span<const std::uint8_t> bytes)
{
    m_bytes.emplace(bytes.begin(), bytes.end());
    return true;
}

GaugeClipboard& GaugeClipboard::instance()
{
    return *current();
}

std::unique_ptr<GaugeClipboard> GaugeClipboard::install(std::unique_ptr<GaugeClipboard> clipboard)
{
    if (!clipboard)
        clipboard = std::make_unique<InProcessGaugeClipboard>();
    return std::exchange(current(), std::move(clipboard));
}
