#include "install/screens_gaugeclipboard.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include <memory>

namespace {

wxDataFormat gaugeFormat()
{
    return wxDataFormat(wxString::FromAscii(GaugeClipboard::FormatName));
}

} // namespace

bool ToolkitGaugeClipboard::offers()
{
    const wxClipboardLocker lock;
    return !!lock && wxTheClipboard->IsSupported(gaugeFormat());
}

bool ToolkitGaugeClipboard::write(std::span<const std::uint8_t> bytes)
{
    const wxClipboardLocker lock;
    if (!lock)
        return false;
    auto data = std::make_unique<wxCustomDataObject>(gaugeFormat());
    data->SetData(bytes.size(), bytes.data());
    // The clipboard owns the object once it took it.
    return wxTheClipboard->SetData(data.release());
}

std::optional<std::vector<std::uint8_t>> ToolkitGaugeClipboard::read()
{
    const wxClipboardLocker lock;
    if (!lock || !wxTheClipboard->IsSupported(gaugeFormat()))
        return std::nullopt;
    wxCustomDataObject data(gaugeFormat());
    if (!wxTheClipboard->GetData(data))
        return std::vector<std::uint8_t>();
    const auto* const first = static_cast<const std::uint8_t*>(data.GetData());
    return std::vector<std::uint8_t>(first, first + data.GetSize());
}
