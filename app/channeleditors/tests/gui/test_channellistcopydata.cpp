// The channel list transfer data: its formats, the XML it writes, the same channels read back,
// how each element is looked up, the name-list formats, what counts as droppable, and data from
// elsewhere that cannot be read.
#include "lists/channeleditors_channellistcopydata.h"

#include "test_channellistsfixture.h"

#include "dalink_namelistclipboarddata.h"
#include "dalink_namelistformat.h"

#include <gmock/gmock.h>

#include <wx/dataobj.h>

#include <string>
#include <vector>

using testing::HasSubstr;

namespace {

using Channels = std::vector<kelm::GuardedPtr<Channel>>;

// The count has to be asked first: GetAllFormats writes into the caller's array and takes no
// length, so the vector must already have one element for each format of that direction.
std::vector<wxDataFormat> formatsOf(const wxDataObject& data, wxDataObject::Direction dir)
{
    std::vector<wxDataFormat> formats(data.GetFormatCount(dir));
    data.GetAllFormats(formats.data(), dir);
    return formats;
}

// Reads the own format in the two steps wxDataObject asks for: GetDataSize gives the byte count,
// then GetDataHere fills a buffer of just that size. A size of zero skips the second step and
// gives an empty string.
std::string ownBytes(const ChannelListCopyData& data)
{
    std::string bytes(data.GetDataSize(data.ownFormat()), '\0');
    if (!bytes.empty()) {
        EXPECT_TRUE(data.GetDataHere(data.ownFormat(), bytes.data()));
    }
    return bytes;
}

class ChannelListCopyDataTest : public ChannelListsTest
{
protected:
    // Looks in the master channel model by name and type id together, so two channels both called
    // RPM can be told apart. The fixture's named() searches the unified channels by name alone.
    // The result is null when nothing matches, so callers that depend on it should check.
    kelm::GuardedPtr<Channel> setupChannel(const char* name, std::uint16_t typeId)
    {
        return kelm::GuardedPtr<Channel>(channels().master().findChannelOfType(kelm::String::fromUtf8(name), typeId));
    }

    // The channels read from the own format's text into a list that held before.
    Channels read(const std::string& xml, bool* accepted = nullptr, const Channels& before = {})
    {
        // A new object for each call, so nothing read in one table case can leak into the next.
        ChannelListCopyData data(&model());
        data.setChannels(before);
        // The size is the byte count of the text without its terminating zero, matching what
        // ownBytes() gets when writing.
        const bool ok = data.SetData(data.ownFormat(), xml.size(), xml.data());
        if (accepted != nullptr)
            *accepted = ok;
        return data.channels();
    }

    static std::string document(const std::string& elements)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><channel_list>" + elements + "</channel_list>";
    }
};

} // namespace

TEST_F(ChannelListCopyDataTest, ItsOwnFormatFirstThenTheNameListsFormats)
{
    const ChannelListCopyData data(&model());
    const NameListClipboardData names;
    // Other programs find a custom format by this id, so changing the string would break copying
    // between programs that do not share the change.
    EXPECT_EQ(data.ownFormat().GetId(), L"{701A77D5-9905-4626-9EF5-C30B40226F0C}");
    for (const auto dir : {wxDataObject::Get, wxDataObject::Set}) {
        EXPECT_EQ(data.GetPreferredFormat(dir), data.ownFormat());
        // The expected order is built from a real name list object, so the test follows that class
        // if its formats change. The order matters because a receiver tends to take the first
        // format it knows.
        std::vector<wxDataFormat> want{data.ownFormat()};
        for (const wxDataFormat& format : formatsOf(names, dir))
            want.push_back(format);
        EXPECT_EQ(formatsOf(data, dir), want);
        EXPECT_EQ(data.GetFormatCount(dir), 1 + names.GetFormatCount(dir));
    }
    EXPECT_EQ(formatsOf(data, wxDataObject::Get).at(1).GetId(), L"KelmDataAnalysisNameList");
}

TEST_F(ChannelListCopyDataTest, WritesEachChannelByNameWithTheTypeIdOfASetupChannelOnly)
{
    ChannelListCopyData data(&model());
    // The list mixes both kinds: RPM twice as setup channels of different types, and Oil Temp as a
    // unified channel. Only the setup channels need a tid, as a unified channel is found by its
    // name alone.
    data.setChannels({setupChannel("RPM", TID_SOURCE), kelm::GuardedPtr<Channel>(oilTemp), setupChannel("RPM", TID_OUTPUT)});
    const std::string bytes = ownBytes(data);
    EXPECT_EQ(bytes, data.xmlText());
    EXPECT_EQ(bytes.back(), '>') << "no terminating zero";
    EXPECT_THAT(bytes, HasSubstr("<channel_list>"));
    // TID_SOURCE is written as decimal 100 here and TID_OUTPUT as 107 below; without these numbers
    // the two RPM elements would be identical.
    EXPECT_THAT(bytes, HasSubstr("<channel name=\"RPM\" tid=\"100\" unified=\"0\"/>"));
    EXPECT_THAT(bytes, HasSubstr("<channel name=\"Oil Temp\" unified=\"1\"/>"));
    EXPECT_THAT(bytes, HasSubstr("<channel name=\"RPM\" tid=\"107\" unified=\"0\"/>"));
    EXPECT_LT(bytes.find("tid=\"100\""), bytes.find("Oil Temp")) << "list order";

    // The text formats carry the names, one a line.
    NameListClipboardData names;
    // The text is handed to a name list and compared as names, so the test does not depend on the
    // encoding or line ends the text format uses.
    std::string text(data.GetDataSize(wxDF_UNICODETEXT), '\0');
    ASSERT_TRUE(data.GetDataHere(wxDF_UNICODETEXT, text.data()));
    ASSERT_TRUE(names.SetData(wxDF_UNICODETEXT, text.size(), text.data()));
    EXPECT_EQ(names.names(), (std::vector<kelm::String>{L"RPM", L"Oil Temp", L"RPM"}));
}

TEST_F(ChannelListCopyDataTest, WrittenChannelsReadBackAsTheSameChannels)
{
    const kelm::GuardedPtr<Channel> raw = setupChannel("RPM", TID_SOURCE);
    const kelm::GuardedPtr<Channel> output = setupChannel("RPM", TID_OUTPUT);
    // If both lookups failed or gave the same channel, the comparison below could pass without
    // showing that type ids separate the two.
    ASSERT_TRUE(raw);
    ASSERT_TRUE(output);
    ASSERT_NE(raw.get(), output.get());
    const Channels written{raw, output, kelm::GuardedPtr<Channel>(oilTemp), kelm::GuardedPtr<Channel>(gear)};
    ChannelListCopyData source(&model());
    source.setChannels(written);
    EXPECT_EQ(read(source.xmlText()), written) << "told apart by their type ids";

    // Received data appends to what was read before.
    ChannelListCopyData twice(&model());
    const std::string& xml = source.xmlText();
    ASSERT_TRUE(twice.SetData(twice.ownFormat(), xml.size(), xml.data()));
    ASSERT_TRUE(twice.SetData(twice.ownFormat(), xml.size(), xml.data()));
    // Four channels read twice make eight entries, duplicates included. The XML given back is
    // still the four-channel text last received, not one written anew from the eight.
    EXPECT_EQ(twice.channels().size(), 8u);
    EXPECT_EQ(twice.xmlText(), xml) << "the received bytes are what it gives again";
}

TEST_F(ChannelListCopyDataTest, EachElementIsFoundByItsOwnRule)
{
    const kelm::GuardedPtr<Channel> output = setupChannel("RPM", TID_OUTPUT);
    const kelm::GuardedPtr<Channel> unifiedRpm = named("RPM");
    // An empty want means that the document is accepted but none of its elements leads to a
    // channel.
    struct Case
    {
        const char* what;
        std::string element;
        Channels want;
    };
    // The three spellings 107, 0x6B and $6B are one number, as 6 * 16 + 11 = 107. The value 65643
    // is 65536 + 107, so its low 16 bits are 107 again and it finds the same output. Where unified
    // is absent or false the setup channels are searched by name and type id; where it is true the
    // unified channels are searched by name.
    const std::vector<Case> cases = {
        {"decimal type id", "<channel name=\"RPM\" tid=\"107\"/>", {output}},
        {"hexadecimal type id", "<channel name=\"RPM\" tid=\"0x6B\"/>", {output}},
        {"dollar hexadecimal", "<channel name=\"RPM\" tid=\"$6B\"/>", {output}},
        {"a type id beyond 16 bits compares as 16 bits", "<channel name=\"RPM\" tid=\"65643\"/>", {output}},
        {"another type", "<channel name=\"RPM\" tid=\"131\"/>", {}},
        {"names compare exactly", "<channel name=\"rpm\" tid=\"107\"/>", {}},
        {"unified names compare exactly", "<channel name=\"rpm\" unified=\"1\"/>", {}},
        {"no type id and not unified: type 0 never matches", "<channel name=\"RPM\"/>", {}},
        {"unified true", "<channel name=\"RPM\" unified=\"true\"/>", {unifiedRpm}},
        {"unified yes", "<channel name=\"RPM\" unified=\"yes\"/>", {unifiedRpm}},
        {"unified 1", "<channel name=\"RPM\" unified=\"1\"/>", {unifiedRpm}},
        {"unified Y", "<channel name=\"RPM\" unified=\"Y\"/>", {unifiedRpm}},
        {"unified 0 looks for the setup channel", "<channel name=\"RPM\" unified=\"0\" tid=\"107\"/>", {output}},
        {"unified no", "<channel name=\"RPM\" unified=\"no\" tid=\"107\"/>", {output}},
        {"missing channels are skipped", "<channel name=\"Nobody\" unified=\"1\"/><channel name=\"Oil Temp\" unified=\"1\"/>",
         {kelm::GuardedPtr<Channel>(oilTemp)}},
        {"other elements are skipped", "<gauge name=\"RPM\" unified=\"1\"/><channel name=\"RPM\" tid=\"107\"/>", {output}},
    };
    for (const Case& c : cases) {
        // Starts false so that the check below proves SetData returned true. A channel that cannot
        // be found is no reading error, so even the cases with an empty want must be accepted.
        bool accepted = false;
        EXPECT_EQ(read(document(c.element), &accepted), c.want) << c.what;
        EXPECT_TRUE(accepted) << c.what;
    }
    // The two RPM channels must exist and differ, or the cases above could not show which of the
    // two lookups was used.
    ASSERT_TRUE(unifiedRpm);
    EXPECT_NE(unifiedRpm.get(), output.get());
}

TEST_F(ChannelListCopyDataTest, DocumentsWithoutAListLeaveItAsItWas)
{
    // The list starts with a channel in it, so a reader that cleared the list would be told apart
    // from one that left it alone.
    const Channels before{kelm::GuardedPtr<Channel>(oilTemp)};
    for (const std::string& xml : {std::string(), std::string("<?xml version=\"1.0\"?>"),
                                   std::string("<channels><channel name=\"RPM\" unified=\"1\"/></channels>")}) {
        bool accepted = false;
        EXPECT_EQ(read(xml, &accepted, before), before) << xml;
        EXPECT_TRUE(accepted) << xml;
    }
}

TEST_F(ChannelListCopyDataTest, DataThatCannotBeReadIsRefusedAndChangesNothing)
{
    // Oil Temp is already in the list, and two of the broken documents name it again. A reader
    // that added channels while still parsing would leave it there twice.
    const Channels before{kelm::GuardedPtr<Channel>(oilTemp)};
    struct Case
    {
        const char* what;
        std::string xml;
    };
    // In the bad type id case the first element is good and only the second fails, so the refusal
    // has to undo or hold back the first. The last entry gives its length of 5 explicitly because
    // a plain literal would end at its first zero byte.
    const std::vector<Case> cases = {
        {"unclosed markup", "<channel_list><channel name=\"RPM\""},
        {"mismatched end tag", "<channel_list></channel>"},
        {"a type id that is no number", document("<channel name=\"Oil Temp\" unified=\"1\"/><channel name=\"RPM\" tid=\"abc\"/>")},
        {"a flag that is no truth value", document("<channel name=\"Oil Temp\" unified=\"maybe\"/>")},
        {"nesting past the reader's depth", [] {
             // Built in place by a lambda so that the table stays one constant expression list:
             // the root followed by 2000 start tags, each inside the one before.
             std::string deep = "<channel_list>";
             for (int level = 0; level < 2000; ++level)
                 deep += "<a>";
             return deep;
         }()},
        {"not text at all", std::string("\xFF\xFE\x00<\x00", 5)},
    };
    for (const Case& c : cases) {
        // Starts true, the reverse of the accepted cases, so the check below shows that the
        // refusal was really reported.
        bool accepted = true;
        EXPECT_EQ(read(c.xml, &accepted, before), before) << c.what;
        EXPECT_FALSE(accepted) << c.what;
    }
    // A document type declares nothing: its entity is no text of the name.
    bool accepted = false;
    // Had the entity been expanded, the name would read Oil Temp and the channel would be found.
    // Only the empty list is checked, not whether the document is accepted.
    const Channels entity = read("<!DOCTYPE x [<!ENTITY e \"Oil Temp\">]><channel_list><channel name=\"&e;\" unified=\"1\"/></channel_list>",
                                 &accepted);
    EXPECT_TRUE(entity.empty());

    // Too large to be read at all, whatever it holds.
    std::string huge = document("<channel name=\"Oil Temp\" unified=\"1\"/>");
    // Blanks after the root element are valid XML, so the document would read well if it were
    // shorter. Its size, MaxXmlBytes plus the document itself, is the only reason to refuse it.
    huge.append(ChannelListCopyData::MaxXmlBytes, ' ');
    EXPECT_EQ(read(huge, &accepted, before), before);
    EXPECT_FALSE(accepted);
}

TEST_F(ChannelListCopyDataTest, NameListsGiveOneEntryPerNameNullWhenNotFound)
{
    ChannelListCopyData data(&model());
    data.setChannels({kelm::GuardedPtr<Channel>(gear)});
    // Mixes both line ends and leaves the last line open, so the names must be split at either one
    // and come out without a carriage return.
    const std::string text = "RPM\nOil Temp\r\nNobody";
    ASSERT_TRUE(data.SetData(wxDF_UNICODETEXT, text.size(), text.data()));
    // The null stands in Nobody's place, so entry n belongs to name n. The XML format behaves
    // otherwise and leaves missing channels out.
    EXPECT_EQ(data.channels(), (Channels{named("RPM"), named("Oil Temp"), {}})) << "the list is replaced";

    const std::vector<std::uint8_t> custom = dalink::nameListBytes({kelm::String(L"Gear"), kelm::String(L"ENG TEMP")});
    ASSERT_TRUE(data.SetData(wxDataFormat(wxString(NameListClipboardData::FormatName)), custom.size(), custom.data()));
    EXPECT_EQ(data.channels(), (Channels{kelm::GuardedPtr<Channel>(gear), named("ENG TEMP")}));

    // Bytes the name list refuses leave the list; a format it does not know empties it.
    const std::vector<std::uint8_t> hostile{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F};
    EXPECT_FALSE(data.SetData(wxDataFormat(wxString(NameListClipboardData::FormatName)), hostile.size(), hostile.data()));
    // These are still Gear and ENG TEMP from the step before.
    EXPECT_EQ(data.channels().size(), 2u);
    EXPECT_TRUE(data.SetData(wxDF_BITMAP, text.size(), text.data()));
    EXPECT_TRUE(data.channels().empty());
}

TEST_F(ChannelListCopyDataTest, OnlyChannelListsAndNameListsAreDroppable)
{
    // Both accepted objects are empty, so the answer depends on the kind of data offered and not
    // on its contents. Plain text is turned down here although SetData would take it as a name
    // list.
    EXPECT_TRUE(ChannelListCopyData::isAcceptable(ChannelListCopyData(&model())));
    EXPECT_TRUE(ChannelListCopyData::isAcceptable(NameListClipboardData()));
    EXPECT_FALSE(ChannelListCopyData::isAcceptable(wxTextDataObject(L"RPM"))) << "plain text is no channel list";
}

TEST_F(ChannelListCopyDataTest, WithoutASetupNothingIsFound)
{
    ChannelListCopyData data(nullptr);
    const std::string xml = document("<channel name=\"Oil Temp\" unified=\"1\"/>");
    EXPECT_TRUE(data.SetData(data.ownFormat(), xml.size(), xml.data()));
    EXPECT_TRUE(data.channels().empty());
    const std::string text = "Oil Temp";
    EXPECT_TRUE(data.SetData(wxDF_UNICODETEXT, text.size(), text.data()));
    // One null entry for one name, where the XML above gave no entry at all: without a setup each
    // format keeps its own rule for channels it cannot find.
    EXPECT_EQ(data.channels(), (Channels{{}}));
}
