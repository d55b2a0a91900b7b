/*
 * Writes a channel's sensor as XML by way of a temporary session, and reads such text back into a
 * session owned by SensorPasteData. The item picked by read is a handle into that session, so it
 * must not be used after the SensorPasteData is gone.
 */
#include "channels/setup_sensorclipboard.h"

#include "document/setup_node.h"

#include "storage_ids.h"
#include "storage_items.h"
#include "storage_xml.h"

#include "base/kelm_exception.h"
#include "base/kelm_miscexceptions.h"

#include <vector>

std::optional<kelm::String> sensorClipboardText(const kelm::GuardedPtr<Channel>& channel)
{
    if (!channel)
        return std::nullopt;
    const kelm::RCPtr<SetupItem> sensor = channel->sensorItem();
    if (!sensor || !sensor->isAttached())
        return std::nullopt;
    // Local to this call: the XML is complete before the session closes on return.
    const Obsidia5::Session session;
    const OB5_Item root = OB5_getRoot(session.handle());
    sensor->copyItem(root);
    return ObsidiaXmlExport::write(root);
}

bool isChannelPasteSensorType(std::uint16_t typeId)
{
    return typeId == TID_SCALAR || typeId == TID_FUNCTION || typeId == TID_BIT_STRING;
}

namespace {

std::size_t utf8Bytes(const kelm::String& text)
{
    std::size_t bytes = 0;
    // By code point range: 0x41 counts 1, 0xE9 counts 2 and 0x20AC counts 3.
    for (const wchar_t c : text.ToStdWstring())
        bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    return bytes;
}

} // namespace

SensorPasteData::SensorPasteData() = default;

OB5_Item SensorPasteData::root() const
{
    return OB5_getRoot(m_session.handle());
}

bool SensorPasteData::isItemAttached() const
{
    // The null test comes first because m_item stays null until a read accepts something.
    return m_item != nullptr && OB5_isItemDetached(m_item) == 0;
}

void SensorPasteData::read(const kelm::String& text, const Acceptor& accept)
{
    m_xml = !text.empty() && text[0] == L'<';
    if (!m_xml)
        return;
    // The limit is 16 << 20 = 16777216 bytes; a text of exactly that size is still parsed.
    if (utf8Bytes(text) > SensorPasteData::MaxTextBytes) {
        m_error = kelm::translate(L"Clipboard does not appear to contain valid sensor data.");
        return;
    }
    try {
        const OB5_Item into = root();
        ObsidiaXmlImport::parse(into, text);
        for (const std::uint16_t typeId : Obsidia5::getTypeList(into)) {
            // An empty accept admits no type, so the text is parsed but no item is picked.
            if (accept && accept(typeId)) {
                m_item = OB5_getItem(into, typeId, 0);
                break;
            }
        }
    } catch (const kelm::Exception&) {
        // The DOM reader's refusals are of the same family.
        m_error = kelm::translate(L"Clipboard does not appear to contain valid sensor data.");
    }
}
