/*
 * Carries channels between windows and programs as one data object with two directions. Writing
 * starts at setChannels, which fills the name list at once and leaves the XML to be built on the
 * first size or data request; that text is then kept, so both requests see the same bytes. Reading
 * starts at SetData, which parses XML or takes names and looks each one up in the setup's unified
 * channel model. m_xml holds the text in both directions, so a change of content must clear or
 * replace it.
 */
#include "lists/channeleditors_channellistcopydata.h"

#include "channels/setup_setupchannel.h"
#include "channels/setup_unifiedchannel.h"
#include "channels/setup_unifiedchannelmodel.h"
#include "document/setup_setup.h"
#include "model/setup_setupmodel.h"

#include "base/kelm_exception.h"
#include "data/kelm_archive.h"
#include "gui/dragdrop/kelm_gui_wx_dragdrop.h"
#include "xml/kelm_archivexml.h"

#include <cstdint>
#include <cstring>
#include <exception>
#include <sstream>
#include <utility>

namespace {

constexpr const wchar_t* ListElement = L"channel_list";
constexpr const wchar_t* ChannelElement = L"channel";
constexpr const wchar_t* NameAttribute = L"name";
constexpr const wchar_t* TypeIdAttribute = L"tid";
constexpr const wchar_t* UnifiedAttribute = L"unified";

// One channel element as it is read.
struct ChannelRecord
{
    kelm::String name;
    std::uint16_t typeId = 0;
    bool unified = false;
};

} // namespace

ChannelListCopyData::ChannelListCopyData(Setup* setup) : m_setup(setup), m_format(wxString(FormatName))
{
}

ChannelListCopyData::~ChannelListCopyData() = default;

void ChannelListCopyData::setChannels(std::vector<kelm::GuardedPtr<Channel>> channels)
{
    m_channels = std::move(channels);
    // Drops the text built for the former list; otherwise xmlText would go on returning it.
    m_xml.clear();
    std::vector<kelm::String> names;
    for (const kelm::GuardedPtr<Channel>& channel : m_channels) {
        if (channel)
            names.push_back(channel->name());
    }
    m_names.setNames(std::move(names));
}

const std::string& ChannelListCopyData::xmlText() const
{
    if (!m_xml.empty())
        return m_xml;
    std::ostringstream bytes;
    {
        kelm::ArchiveXml archive(bytes, kelm::Archive::Save | kelm::Archive::Text);
        kelm::ArchiveElementScope list(archive, true);
        archive.beginElement(ListElement);
        for (const kelm::GuardedPtr<Channel>& entry : m_channels) {
            Channel* channel = entry.get();
            if (channel == nullptr)
                continue;
            kelm::ArchiveElementScope element(archive, true);
            archive.beginElement(ChannelElement);
            kelm::String name = channel->name();
            archive.serializeAttribute(NameAttribute, name);
            // A channel that resolves to a single setup channel is written with its type id, so
            // that a name shared by channels of different types can still lead to the right one.
            // The id is 0 when there is no item.
            if (SetupChannel* setupChannel = channel->resolved()) {
                std::uint16_t typeId = setupChannel->item() ? setupChannel->item()->typeId() : 0;
                archive.serializeAttribute(TypeIdAttribute, typeId);
                bool unified = false;
                archive.serializeAttribute(UnifiedAttribute, unified);
            } else {
                // A channel of several items is found again only by its name among the
                // unified channels, so it says so.
                bool unified = true;
                archive.serializeAttribute(UnifiedAttribute, unified);
            }
        }
        // The list element is left by hand because close follows within the same block; left to
        // its destructor, the scope would end only after the archive was closed.
        list.leaveArchiveElementScope();
        archive.close();
    }
    m_xml = bytes.str();
    return m_xml;
}

bool ChannelListCopyData::isAcceptable(const kelm::gui::wx::DragDropEvent& event)
{
    return event.sourceHasFormat(wxDataFormat(wxString(FormatName))) ||
           event.sourceHasFormat(wxDataFormat(wxString(NameListClipboardData::FormatName)));
}

bool ChannelListCopyData::isAcceptable(const wxDataObject& offered)
{
    return offered.IsSupported(wxDataFormat(wxString(FormatName)), Get) ||
           offered.IsSupported(wxDataFormat(wxString(NameListClipboardData::FormatName)), Get);
}

wxDataFormat ChannelListCopyData::GetPreferredFormat(Direction) const
{
    return m_format;
}

size_t ChannelListCopyData::GetFormatCount(Direction dir) const
{
    return 1 + m_names.GetFormatCount(dir);
}

// The caller's array must hold GetFormatCount entries: with three name-list formats that is four,
// the own one at index 0 and the others from index 1.
void ChannelListCopyData::GetAllFormats(wxDataFormat* formats, Direction dir) const
{
    formats[0] = m_format;
    m_names.GetAllFormats(formats + 1, dir);
}

size_t ChannelListCopyData::GetDataSize(const wxDataFormat& format) const
{
    if (format == m_format)
        return xmlText().size();
    return m_names.GetDataSize(format);
}

bool ChannelListCopyData::GetDataHere(const wxDataFormat& format, void* buf) const
{
    if (format != m_format)
        return m_names.GetDataHere(format, buf);
    const std::string& text = xmlText();
    if (text.empty() || buf == nullptr)
        return false;
    std::memcpy(buf, text.data(), text.size());
    return true;
}

bool ChannelListCopyData::SetData(const wxDataFormat& format, size_t len, const void* buf)
{
    // A text built earlier is dropped even when the new data is then refused.
    m_xml.clear();
    if (format != m_format) {
        if (!m_names.SetData(format, len, buf))
            return false;
        readNames();
        return true;
    }
    // The limit, 16 << 20, is 16,777,216 bytes; a text of exactly that size is still parsed.
    if (len > MaxXmlBytes)
        return false;
    if (buf == nullptr)
        len = 0;
    m_xml.assign(static_cast<const char*>(buf), len);
    // The toolkit calls this from the windowing system's callbacks, where nothing may be
    // thrown: unreadable data is a refusal.
    try {
        return readOwnFormat(m_xml);
    } catch (const std::exception&) {
        return false;
    }
}

bool ChannelListCopyData::readOwnFormat(const std::string& text)
{
    std::istringstream input(text);
    kelm::ArchiveXml archive(input, kelm::Archive::Load | kelm::Archive::Text);
    std::vector<ChannelRecord> records;
    {
        kelm::ArchiveElementScope list(archive, true);
        // A text without the list element counts as read but adds nothing, so SetData answers
        // true.
        if (!archive.beginElement(ListElement))
            return true;
        kelm::ArchiveChildElementCursor cursor(ChannelElement, archive);
        while (cursor.nextChildElement()) {
            ChannelRecord record;
            archive.serializeAttribute(NameAttribute, record.name);
            archive.serializeAttribute(UnifiedAttribute, record.unified);
            // The writer leaves the type id out for unified channels; the lookup below uses it
            // only for the others.
            archive.serializeAttribute(TypeIdAttribute, record.typeId);
            records.push_back(std::move(record));
        }
    }
    // Every element read: only now does the list grow, so a refused text adds nothing.
    UnifiedChannelModel* unified = unifiedModel();
    if (unified == nullptr)
        return true;
    for (const ChannelRecord& record : records) {
        kelm::GuardedPtr<Channel> found;
        if (record.unified)
            found = kelm::GuardedPtr<Channel>(unified->findByName(record.name));
        else
            found = kelm::GuardedPtr<Channel>(unified->findChannelOfType(record.name, record.typeId));
        // Channels this setup lacks are passed over, unlike in readNames, which keeps an empty
        // entry for them.
        if (found)
            m_channels.push_back(std::move(found));
    }
    return true;
}

void ChannelListCopyData::readNames()
{
    // Names replace the list where XML adds to it. Entry i then belongs to name i, even when there
    // is no model to search and every entry is empty.
    m_channels.clear();
    UnifiedChannelModel* unified = unifiedModel();
    for (const kelm::String& name : m_names.names())
        m_channels.push_back(unified != nullptr ? kelm::GuardedPtr<Channel>(unified->findByName(name))
                                                : kelm::GuardedPtr<Channel>());
}

// The unified channels are reached through SetupModel, hence the cast: a null setup or one of
// another class gives null, which both readers treat as nothing found.
UnifiedChannelModel* ChannelListCopyData::unifiedModel() const
{
    auto* model = dynamic_cast<SetupModel*>(m_setup);
    return model != nullptr ? model->unifiedChannelModel() : nullptr;
}
