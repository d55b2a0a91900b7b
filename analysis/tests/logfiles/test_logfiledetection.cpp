// Telling log files apart by their first bytes, and the origin of stores.
#include "logfiles/test_itlogfixture.h"
#include "logfiles/test_stfsession.h"
#include "logfiles/vlx_logfiledetect.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vlx::LogFileKind;

std::vector<std::uint8_t> bytes(const std::string& text)
{
    return {text.begin(), text.end()};
}

std::vector<std::uint8_t> padded(std::vector<std::uint8_t> head, std::size_t size = 64)
{
    head.resize(std::max(head.size(), size), ' ');
    return head;
}

std::vector<std::uint8_t> compoundFile()
{
    std::vector<std::uint8_t> out(512, 0);
    const std::string magic = "KELM COMPOUND FILE";
    std::copy(magic.begin(), magic.end(), out.begin() + 36);
    return out;
}

// lines lines of text, the first commas of them with a comma.
std::vector<std::uint8_t> textLines(int lines, int commas)
{
    std::string text;
    for (int i = 0; i < lines; ++i)
        text += i < commas ? "1.5,2.25,3\r\n" : "just words here\n";
    return bytes(text);
}

class LogFileDetectionTest : public itlogtest::ITLogTest
{
protected:
    void TearDown() override
    {
        vlx::setLogFileOrigins({});
        ITLogTest::TearDown();
    }

    std::uint32_t kindOf(const std::string& name, const std::vector<std::uint8_t>& content)
    {
        return vlx::detectLogFileKind(text(write(name, content))).kind;
    }

    // A store with children of these type ids under the root; the first equipment child gets
    // the vendor text and, when asked, a data item.
    std::filesystem::path store(const std::string& name, const std::vector<std::uint16_t>& types, bool data = true,
                                const std::string& vendor = {}, const std::string& identity = {})
    {
        Obsidia5::Session session;
        const OB5_Item root = OB5_getRoot(session.handle());
        for (const std::uint16_t type : types) {
            const OB5_Item item = stftest::addChild(root, type);
            if (type == types.front()) {
                if (data)
                    stftest::addChild(item, TID_DATA);
                if (!vendor.empty())
                    stftest::setText(item, VID_VENDOR, vendor);
            }
        }
        if (!identity.empty())
            stftest::setRaw(stftest::addChild(root, TID_APP_ACCESS), VID_UUID_STR, identity + std::string(1, '\0'));
        stftest::setNumber<std::uint32_t>(root, VID_COMPATIBILITY_VERSION, 7);
        const auto path = pathOf(name);
        EXPECT_EQ(session.saveToFile(path.wstring()), 0);
        return path;
    }
};

TEST_F(LogFileDetectionTest, FirstBytesTellTheKind)
{
    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> content;
        std::uint32_t kind;
    };
    auto withByte = textLines(200, 150);
    withByte[500] = 0xE9;
    const std::vector<Case> cases = {
        {"a.itlog", padded(bytes("L-LE")), LogFileKind::ITLog},
        {"b.dat", padded(bytes("EL-L")), LogFileKind::ITLog},
        {"c.JQVVLOG", compoundFile(), LogFileKind::LegacyCompoundJqvv},
        {"d.bxqpclog", compoundFile(), LogFileKind::LegacyCompoundBxqpc},
        {"e.log", compoundFile(), LogFileKind::LegacyCompound},
        {"f", compoundFile(), LogFileKind::LegacyCompound},
        {"g.csv", textLines(200, 150), LogFileKind::CommaSeparated},
        {"h.csv", textLines(100, 100), LogFileKind::Unrecognised},
        {"i.csv", textLines(200, 100), LogFileKind::Unrecognised},
        {"j.csv", withByte, LogFileKind::Unrecognised},
        {"k.bin", padded({}, 4096), LogFileKind::Unrecognised},
        // An ITLog magic after the compound marker still counts as a compound file.
        {"l.log", [] { auto out = compoundFile(); std::copy_n("L-LE", 4, out.begin()); return out; }(),
         LogFileKind::LegacyCompound},
    };
    for (const Case& each : cases)
        EXPECT_EQ(kindOf(each.name, each.content), each.kind) << each.name;
}

TEST_F(LogFileDetectionTest, ShortOrMissingFilesRaiseTheStreamError)
{
    try {
        kindOf("ten.itlog", bytes("L-LE012345"));
        ADD_FAILURE() << "a file of 10 bytes was read";
    } catch (const kelm::Exception& error) {
        EXPECT_EQ(error.message(), kelm::String(L"Failed to read from stream: End of stream"));
    }
    EXPECT_THROW(vlx::detectLogFileKind(text(pathOf("missing.itlog"))), kelm::Exception);
}

TEST_F(LogFileDetectionTest, TheCommaTestReadsTheFirstMebibyteOnly)
{
    // 1 MiB of comma lines, then bytes that would fail the test or outvote its lines.
    std::vector<std::uint8_t> text;
    while (text.size() < 1048576) {
        const auto line = textLines(1, 1);
        text.insert(text.end(), line.begin(), line.end());
    }
    text.resize(1048576);
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> tail;
        std::uint32_t kind;
    };
    std::vector<std::uint8_t> words;
    for (int i = 0; i < 200000; ++i)
        words.insert(words.end(), {'w', '\n'});
    const Case cases[] = {
        {"nothing after it", {}, LogFileKind::CommaSeparated},
        {"a control byte after it", {0x00, 0xE9, 0x01}, LogFileKind::CommaSeparated},
        {"more lines without commas after it", words, LogFileKind::CommaSeparated},
    };
    for (const Case& each : cases) {
        auto content = text;
        content.insert(content.end(), each.tail.begin(), each.tail.end());
        EXPECT_EQ(kindOf("big.csv", content), each.kind) << each.what;
    }
    // The same bytes inside the first mebibyte decide.
    auto early = text;
    early[1048575] = 0x01;
    EXPECT_EQ(kindOf("early.csv", early), LogFileKind::Unrecognised);
}

TEST_F(LogFileDetectionTest, SixtyFourBytesAreTheLeastAFileHolds)
{
    // The comma test never reads past the end of a file just long enough for the first bytes.
    EXPECT_EQ(kindOf("sixtyfour.txt", padded({}, 64)), LogFileKind::Unrecognised);
    EXPECT_EQ(kindOf("sixtyfour.itlog", padded(bytes("EL-L"), 64)), LogFileKind::ITLog);
    try {
        kindOf("short.itlog", padded(bytes("EL-L"), 63));
        ADD_FAILURE() << "a file of 63 bytes was read";
    } catch (const kelm::Exception& error) {
        EXPECT_EQ(error.message(), kelm::String(L"Failed to read from stream: End of stream"));
    }
}

TEST(LogFileCommaTest, CountsOnlyLinesThatEndAndRefusesControlBytes)
{
    struct Case
    {
        const char* what;
        std::string text;
        bool comma;
    };
    std::string exactly129;
    for (int i = 0; i < 129; ++i)
        exactly129 += "a,b\n";
    std::string exactlyHalf;
    for (int i = 0; i < 200; ++i)
        exactlyHalf += i % 2 ? "a,b\n" : "ab\n";
    const Case cases[] = {
        {"129 comma lines", exactly129, true},
        {"128 comma lines and an open one", exactly129.substr(0, exactly129.size() - 1).substr(0, 128 * 4) + "a,b", false},
        {"half the lines", exactlyHalf, false},
        {"tabs and vertical tabs pass", std::string(exactly129).replace(1, 1, "\t\v"), true},
        {"a NUL ends it", std::string(exactly129).replace(0, 1, std::string(1, '\0')), false},
        {"form feed ends it", std::string(exactly129).replace(0, 1, "\f"), false},
    };
    for (const Case& each : cases)
        EXPECT_EQ(vlx::looksCommaSeparated(reinterpret_cast<const std::uint8_t*>(each.text.data()), each.text.size()),
                  each.comma)
            << each.what;
}

TEST_F(LogFileDetectionTest, StoresAreClassifiedByEquipmentDataAndOrigin)
{
    vlx::setLogFileOrigins({"KELM", "Partner", "0123456789ABCDEF0123456789ABCDEF"});
    struct Case
    {
        const char* what;
        std::filesystem::path path;
        std::uint32_t kind;
    };
    const std::vector<Case> cases = {
        {"only 9 and 33", store("a.stf", {EQUIP_EXTERNAL, EQUIP_FQN_LOGGER}), LogFileKind::Unrecognised},
        {"own, with data", store("b.stf", {25}), LogFileKind::OwnWithData},
        {"own, no data", store("c.stf", {25}, false), LogFileKind::OwnWithoutData},
        {"partner by vendor", store("d.stf", {25}, true, "PARTNER"), LogFileKind::PartnerWithData},
        {"partner by vendor, no data", store("e.stf", {25}, false, "partner"), LogFileKind::PartnerWithoutData},
        {"partner by identity", store("f.stf", {25}, true, "", "0123456789ABCDEF0123456789ABCDEF"),
         LogFileKind::PartnerWithData},
        {"identity not whole", store("g.stf", {25}, true, "", "0123456789ABCDEF0123456789ABCDE"),
         LogFileKind::OwnWithData},
        {"another vendor", store("h.stf", {25}, true, "Someone"), LogFileKind::OwnWithData},
        {"external before the equipment", store("i.stf", {EQUIP_EXTERNAL, 25}), LogFileKind::OwnWithoutData},
    };
    for (const Case& each : cases)
        EXPECT_EQ(vlx::detectLogFileKind(text(each.path)).kind, each.kind) << each.what;

    const LogFileKind kind = vlx::detectLogFileKind(text(store("j.stf", {25}, true, "Partner")));
    EXPECT_EQ(kind.equipmentCode, 25);
    EXPECT_TRUE(kind.hasData);
    EXPECT_EQ(kind.vendor, "Partner");
    EXPECT_EQ(kind.compatibilityVersion, 7u);
    EXPECT_FALSE(kind.noCompatibilityVersion);
}

TEST_F(LogFileDetectionTest, TheMakersOwnNameNeverMarksThePartner)
{
    // Even a partner name that equals the maker's: the own name is tested first.
    vlx::setLogFileOrigins({"KELM", "Kelm", ""});
    EXPECT_EQ(vlx::detectLogFileKind(text(store("own.stf", {25}, true, "kelm"))).kind, LogFileKind::OwnWithData);
    // With the default (empty) partner texts nothing is the partner's.
    vlx::setLogFileOrigins({});
    EXPECT_EQ(vlx::detectLogFileKind(text(store("x.stf", {25}, true, "Anyone", "00"))).kind, LogFileKind::OwnWithData);
    EXPECT_EQ(vlx::logFileOrigins().ownVendor, "KELM");
}

TEST_F(LogFileDetectionTest, AStoreThatCannotBeOpenedIsNotRecognised)
{
    auto content = padded(bytes("OBSIDIA"), 256);
    EXPECT_EQ(kindOf("broken.stf", content), LogFileKind::Unrecognised);
}

} // namespace
