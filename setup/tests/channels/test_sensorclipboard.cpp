// A channel's sensor as clipboard text and back: the copy leaves the setup alone, the read
// takes the first sensor type in stored order, and text that is not ours or is broken gives
// nothing or the one error text.
#include "channels/setup_sensorclipboard.h"
#include "channels/setup_setupchannel.h"
#include "support/test_setupchannelfixture.h"

#include "storage_ids.h"
#include "storage_xml.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

const wchar_t* const Failed = L"Clipboard does not appear to contain valid sensor data.";

} // namespace

TEST_F(SetupChannelTest, CopiedSensorReadsBackEqualAndLeavesTheSetupAlone)
{
    SetupChannel& oil = bind(output("Oil"));
    oil.setSensorType(TID_FUNCTION);
    const std::int64_t revision = model().revision();
    const std::int32_t position = model().undoPosition();

    const std::optional<kelm::String> copied = sensorClipboardText(kelm::GuardedPtr<Channel>(&oil));
    ASSERT_TRUE(copied.has_value());
    const kelm::String& text = *copied;
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text[0], L'<');
    EXPECT_EQ(model().revision(), revision);
    EXPECT_EQ(model().undoPosition(), position);

    SensorPasteData paste;
    paste.read(text, isChannelPasteSensorType);
    EXPECT_TRUE(paste.errorText().empty());
    ASSERT_NE(paste.item(), nullptr);
    EXPECT_EQ(OB5_getTid(paste.item(), nullptr), TID_FUNCTION);
    // Values and children: the item written alone is the sensor written alone.
    EXPECT_EQ(ObsidiaXmlExport::write(paste.item()), ObsidiaXmlExport::write(oil.sensorItem()->storageItem()));
    EXPECT_EQ(ObsidiaXmlExport::write(paste.root()), text);

    EXPECT_FALSE(sensorClipboardText(nullptr).has_value());
}

TEST_F(SetupChannelTest, ReadTakesTheFirstSensorTypeInStoredOrder)
{
    SetupChannel& text = bind(output("Gear"));
    text.setSensorType(TID_BIT_STRING);
    SetupChannel& scalar = bind(output("Oil"));
    // One root holding the bit-string sensor, then the scalar one.
    Obsidia5::Session both;
    OB5_Item root = OB5_getRoot(both.handle());
    ObsidiaXmlImport::parse(root, sensorClipboardText(kelm::GuardedPtr<Channel>(&text)).value());
    ObsidiaXmlImport::parse(root, sensorClipboardText(kelm::GuardedPtr<Channel>(&scalar)).value());

    SensorPasteData paste;
    paste.read(ObsidiaXmlExport::write(root), isChannelPasteSensorType);
    ASSERT_NE(paste.item(), nullptr);
    EXPECT_EQ(OB5_getTid(paste.item(), nullptr), TID_BIT_STRING);
}

TEST(SensorClipboardRead, TextThatIsNotASensorGivesNothingOrTheErrorText)
{
    const std::wstring big(SensorPasteData::MaxTextBytes + 1, L'x');
    struct Case
    {
        const char* what;
        kelm::String text;
        bool error;
    };
    const Case cases[] = {
        {"empty", L"", false},
        {"space before the markup", L" <obsidia/>", false},
        {"plain text", L"Engine Speed", false},
        {"a root without sensors", L"<obsidia/>", false},
        {"broken markup", L"<obsidia><", true},
        {"an unknown element", L"<obsidia><nosuchtype/></obsidia>", true},
        {"oversized", kelm::String(L"<") + big, true},
    };
    for (const Case& c : cases) {
        SensorPasteData paste;
        EXPECT_NO_THROW(paste.read(c.text, isChannelPasteSensorType)) << c.what;
        EXPECT_EQ(paste.item(), nullptr) << c.what;
        EXPECT_EQ(paste.errorText(), c.error ? kelm::String(Failed) : kelm::String()) << c.what;
    }
}
