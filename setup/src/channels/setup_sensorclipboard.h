// A channel's sensor as clipboard text: the storage engine's XML of a fresh session whose
// root holds a copy of the sensor item, so that a sensor can go to another channel, another
// setup or another running designer. Reading parses the text into a private session only;
// the setup is touched by nothing but the paste of an accepted item. The clipboard itself
// belongs to the windows.
#pragma once

#include "channels/setup_channel.h"

#include "storage_session.h"

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"

#include <obsidia5/obsidia5.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

// The text of the channel's sensor item copied under the root of a fresh session; nothing
// for a gone channel or one without a sensor. Errors of the engine or the writer pass.
std::optional<kelm::String> sensorClipboardText(const kelm::GuardedPtr<Channel>& channel);

// The sensor kinds the channel editor pastes: TID_SCALAR, TID_FUNCTION and TID_BIT_STRING.
bool isChannelPasteSensorType(std::uint16_t typeId);

class SensorPasteData
{
public:
    // Whether an item of the type id may be pasted.
    using Acceptor = std::function<bool(std::uint16_t)>;

    // Larger texts (in UTF-8 bytes) are refused before they are parsed: the text comes from
    // other programs.
    static constexpr std::size_t MaxTextBytes = std::size_t{16} << 20;

    // A fresh empty session; Obsidia5::Exception "Failed to create session" without one.
    SensorPasteData();
    SensorPasteData(const SensorPasteData&) = delete;
    SensorPasteData& operator=(const SensorPasteData&) = delete;

    // The edited channel's capability words, copied in by the caller; the read ignores them.
    std::uint64_t capabilities = 0;
    std::uint32_t capabilityFlags = 0;

    // Text that does not begin with "<" leaves neither item nor error. Otherwise the text is
    // parsed into the session's root and the item is the root's first child of the first
    // type id, in stored order, that accept admits (none when no type is admitted). A text
    // over MaxTextBytes, or one the engine's XML reader refuses in form or content, leaves the
    // error text "Clipboard does not appear to contain valid sensor data." and the item as it
    // was. Never throws for the text's sake.
    void read(const kelm::String& text, const Acceptor& accept);

    // Null when nothing was accepted.
    OB5_Item item() const { return m_item; }
    // Whether the item is still part of the session's tree.
    bool isItemAttached() const;
    const kelm::String& errorText() const { return m_error; }
    // Whether the last read got a text beginning with "<".
    bool wasXml() const { return m_xml; }
    OB5_Item root() const;

private:
    Obsidia5::Session m_session;
    OB5_Item m_item = nullptr;
    kelm::String m_error;
    bool m_xml = false;
};
