// The models of a display on a removable drive and of one found on the network: their names
// and descriptions, what the drive's marker overrides, and that every other answer is the
// registered model's (or, without one, the placeholder's).

#include "devices/display_driverinfowrappers.h"

#include "ports/display_ethernetpresence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Display::DriverInfo;
using Display::DriverInfoPtr;
using Display::MediaNfo;

// Leaves the vector font fields as they are by default, so a marker made here leaves that answer
// to the model. The serial number 17 appears in none of the descriptions checked below.
MediaNfo marker(const wchar_t* name, const wchar_t* version)
{
    MediaNfo nfo;
    nfo.name = name;
    nfo.version = version;
    nfo.serial = L"17";
    return nfo;
}

// Goes through the real answer format, so the wrapper reads its texts out of raw bytes just as
// with an answer from the network.
kelm::EthernetPresenceInfo presenceOf(const std::string& model, std::uint32_t serial)
{
    kelm::EthernetPresenceInfo presence;
    presence.raw = kelm::PresenceAnswer::fromTexts(model, "01X00", serial, "", 5000).bytes();
    presence.addressText = "127.0.0.1";
    return presence;
}

// Every answer of a model but its name, description and USB ids, as one comparable text.
std::string answers(const DriverInfo& info)
{
    // A fixed firmware, as some answers depend on it: with 01x04 the PX4-68 supports vector fonts,
    // with 01x02 it does not. Both sides of a comparison are asked with the same one.
    Display::DeviceInfo device;
    device.firmware = "PX4-68  01x04";
    const FirmwareVersion version("02B00");
    std::string text;
    // One letter per flag, in this order. For a mismatch, count the letters in the failure text to
    // find the answer that differs; the later parts have labels of their own.
    for (const bool flag : {info.sendsTransferLength(), info.modelFlag3(), info.hasLogger(),
                            info.deviceFeatureFlag(device), info.canBeCurrentDevice(), info.hasDeviceInfoCommand(),
                            info.supportsVectorFonts(device, version)})
        text += flag ? 'T' : 'F';
    text += " type " + std::to_string(info.displayTypeId()) + " line " + std::to_string(info.editionId());
    text += " tdb " + info.trackDbVersion(device).text() + " icon " + info.iconName().toUtf8();
    // A model may have several prefixes or none, and their order counts in the comparison.
    for (const kelm::String& prefix : info.firmwareFilePrefixes())
        text += " fw " + prefix.toUtf8();
    for (const kelm::String& prefix : info.obdiiAppletFilePrefixes())
        text += " applet " + prefix.toUtf8();
    return text;
}

// The vendor id is that of the displays, but the product id is 0 even though the PX4-68 has one on
// USB. The description is put together from the model's words, the marker's name and its version.
TEST(MediaDriverInfo, NamedByTheMarkerAndDescribedWithItsVersion)
{
    const DriverInfoPtr logger = DriverInfo::findByName(L"PX4-68");
    const Display::MediaDriverInfo info(marker(L"PX4-68", L"01X03"), logger);
    EXPECT_EQ(info.name(), L"PX4-68");
    EXPECT_EQ(info.usbVendorId(), 0x1B5E);
    EXPECT_EQ(info.usbProductId(), 0);
    EXPECT_EQ(info.description(), L"Display Logger PX4-68 01X03");
    EXPECT_EQ(info.mediaInfo(), marker(L"PX4-68", L"01X03"));
    EXPECT_EQ(info.model(), logger);

    const Display::MediaDriverInfo plain(marker(L"VZVE9", L"2"), DriverInfo::findByName(L"VZVE9"));
    EXPECT_EQ(plain.description(), L"Display VZVE9 2");
}

// The four models are asked through their wrapper and directly, and the two texts must be equal. A
// new answer in DriverInfo is covered only once it is added to answers().
TEST(MediaDriverInfo, AnswersAsItsModelOrWithoutOneAsThePlaceholder)
{
    const Display::NoDriverInfo placeholder;
    for (const wchar_t* name : {L"PX4-68", L"JQV PX-2L", L"VZVE9", L"Legacy Display"}) {
        const DriverInfoPtr model = DriverInfo::findByName(name);
        ASSERT_TRUE(model) << kelm::String(name).toUtf8();
        EXPECT_EQ(answers(Display::MediaDriverInfo(marker(name, L"1"), model)), answers(*model))
            << kelm::String(name).toUtf8();
    }
    const Display::MediaDriverInfo orphan(marker(L"Unheard Of", L"1"), nullptr);
    EXPECT_EQ(answers(orphan), answers(placeholder));
    // The blank in front is expected: without a model the leading words are empty, and the
    // separator stays.
    EXPECT_EQ(orphan.description(), L" Unheard Of 1");
}

// hasVectorFont says whether the marker answers at all, vectorFont what it answers. Both
// directions are tried, a yes against a model that says no and a no against one that says yes.
TEST(MediaDriverInfo, TheMarkersVectorFontAnswerOverridesTheModels)
{
    const DriverInfoPtr model = DriverInfo::findByName(L"PX4-68");
    Display::DeviceInfo old;
    old.firmware = "PX4-68  01x02";   // too old for vector fonts by the model's rule
    const FirmwareVersion version("02B00");
    // Checked first, since a model that already said yes would make the next expectation pass
    // without any override.
    ASSERT_FALSE(model->supportsVectorFonts(old, version));

    MediaNfo yes = marker(L"PX4-68", L"1");
    yes.hasVectorFont = true;
    yes.vectorFont = true;
    EXPECT_TRUE(Display::MediaDriverInfo(yes, model).supportsVectorFonts(old, version));

    Display::DeviceInfo recent;
    recent.firmware = "PX4-68  01x04";
    ASSERT_TRUE(model->supportsVectorFonts(recent, version));
    // Copied from the yes marker, so hasVectorFont stays true and the no counts as an answer.
    MediaNfo no = yes;
    no.vectorFont = false;
    EXPECT_FALSE(Display::MediaDriverInfo(no, model).supportsVectorFonts(recent, version));
    // Without the line the model decides.
    EXPECT_TRUE(Display::MediaDriverInfo(marker(L"PX4-68", L"1"), model).supportsVectorFonts(recent, version));
}

// The display text already begins with the model name, so the description has PX4-68 once, after
// the model's words. As with the drive, the product id is 0 and the other answers are the model's.
TEST(EthernetDriverInfo, NamedByTheAnswerAndDescribedWithItsDisplayText)
{
    const DriverInfoPtr model = DriverInfo::findByName(L"PX4-68");
    const Display::EthernetDriverInfo info(presenceOf("PX4-68", 1234), model);
    EXPECT_EQ(info.name(), L"PX4-68");
    EXPECT_EQ(info.usbVendorId(), 0x1B5E);
    EXPECT_EQ(info.usbProductId(), 0);
    EXPECT_EQ(info.description(), L"Display Logger PX4-68 01X00, #1234 on 127.0.0.1");
    EXPECT_EQ(answers(info), answers(*model));
    EXPECT_EQ(info.presence(), presenceOf("PX4-68", 1234));
    // Neither wrapper is a registered model.
    EXPECT_NE(DriverInfo::findByName(L"PX4-68").get(), static_cast<const DriverInfo*>(&info));
}

} // namespace
