// ChannelListCopyData: channels of one setup as drag-and-drop (or clipboard) data. Its own
// format, preferred, is an XML text that names each channel well enough to find the same one
// again in the receiving setup:
//
//     <channel_list><channel name="RPM" tid="107" unified="0"/>...</channel_list>
//
// name is the channel's name; tid, the type id of its setup item, is written only for a
// channel that is one setup item; unified is "1" for every other channel, which is then found
// among the setup's unified channels by name (readers take "true", "yes" and numbers too).
// After it come the name-list data object's formats (its own and the text formats, names one
// a line), whose names are found among the unified channels.
//
// Drop and clipboard data come from other programs: the XML is read without document types or
// entities and with the markup depth cap of the XML reader, a text over MaxXmlBytes is refused
// unread, and data that cannot be read leaves the list as it was and makes SetData answer false.
#pragma once

#include "dalink_namelistclipboarddata.h"

#include "channels/setup_channel.h"

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"

#include <wx/dataobj.h>

#include <cstddef>
#include <string>
#include <vector>

class Setup;
class UnifiedChannelModel;

namespace kelm::gui::wx {
class DragDropEvent;
}

class ChannelListCopyData : public wxDataObject
{
public:
    static constexpr const wchar_t* FormatName = L"{701A77D5-9905-4626-9EF5-C30B40226F0C}";
    // Larger own-format texts are refused before they are parsed.
    static constexpr std::size_t MaxXmlBytes = std::size_t{16} << 20;

    // Channels read are looked up in setup (not owned; null finds nothing).
    explicit ChannelListCopyData(Setup* setup);
    ~ChannelListCopyData() override;
    ChannelListCopyData(const ChannelListCopyData&) = delete;
    ChannelListCopyData& operator=(const ChannelListCopyData&) = delete;

    // The channels to write; the name-list formats carry their names.
    void setChannels(std::vector<kelm::GuardedPtr<Channel>> channels);
    // What was set, or what reading found: for the name-list formats one entry per name, null
    // when no channel has the name.
    const std::vector<kelm::GuardedPtr<Channel>>& channels() const noexcept { return m_channels; }
    const wxDataFormat& ownFormat() const noexcept { return m_format; }
    // The own format's bytes (no terminating zero), built on first request.
    const std::string& xmlText() const;

    // Whether dragged data can be dropped as channels: it offers the own format or the
    // name-list format (plain text alone is no channel list).
    static bool isAcceptable(const kelm::gui::wx::DragDropEvent& event);
    static bool isAcceptable(const wxDataObject& offered);

    wxDataFormat GetPreferredFormat(Direction dir = Get) const override;
    size_t GetFormatCount(Direction dir = Get) const override;
    void GetAllFormats(wxDataFormat* formats, Direction dir = Get) const override;
    size_t GetDataSize(const wxDataFormat& format) const override;
    bool GetDataHere(const wxDataFormat& format, void* buf) const override;
    // The own format appends the channels it finds; the others replace the list. False for
    // data that cannot be read (the list then is as it was) and for data the name-list object
    // refuses. Never throws.
    bool SetData(const wxDataFormat& format, size_t len, const void* buf) override;

private:
    bool readOwnFormat(const std::string& text);
    void readNames();
    UnifiedChannelModel* unifiedModel() const;

    Setup* m_setup;
    std::vector<kelm::GuardedPtr<Channel>> m_channels;
    wxDataFormat m_format;
    mutable std::string m_xml;
    NameListClipboardData m_names;
};
