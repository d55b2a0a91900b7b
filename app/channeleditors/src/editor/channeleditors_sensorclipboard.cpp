/*
 * Moves a channel's sensor to and from the clipboard as text; the text's format belongs to
 * sensorClipboardText and SensorPasteData::read, while this code handles opening the clipboard and
 * its refusals.
 */
#include "editor/channeleditors_sensorclipboard.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/utils.h>

std::optional<kelm::String> readClipboardText()
{
    wxClipboardLocker locker;
    if (!locker || !wxTheClipboard->IsSupported(wxDataFormat(wxDF_UNICODETEXT)))
        return std::nullopt;
    wxTextDataObject data;
    if (!wxTheClipboard->GetData(data))
        return std::nullopt;
    return kelm::String(data.GetText());
}

bool copySensorToClipboard(const kelm::GuardedPtr<Channel>& channel)
{
    if (!channel || !channel->sensorItem())
        return false;
    const wxBusyCursor busy;
    // Made before the clipboard is opened, so that an exception here cannot disturb its contents.
    const std::optional<kelm::String> text = sensorClipboardText(channel);
    if (!text || text->empty())
        return false;
    wxClipboardLocker locker;
    if (!locker)
        return false;
    // The clipboard takes ownership of the data object.
    wxTheClipboard->SetData(new wxTextDataObject(*text));
    return true;
}

void readSensorClipboard(SensorPasteData& data)
{
    const wxBusyCursor busy;
    if (const std::optional<kelm::String> text = readClipboardText())
        data.read(*text, isChannelPasteSensorType);
}
