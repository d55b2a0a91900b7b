/*
 * Runs the font checks of the setup against small item trees built in memory and compares the
 * lists, messages and stored bytes they leave behind. A test adds pages, gauges and channels below
 * a display root, links them by name, and hands the root to FontCharsetCheck or
 * EmbeddedFontReferences. The first sorts gauges, channels and text sources by font kind, reports
 * channels shown by both kinds, and turns texts into code page bytes; its lists are filled by
 * collect(). The second needs collectDefinitions() before checkGauge(), which marks a definition
 * as used or throws. The fixture opens a new session for each test, so no items carry over.
 */
#include "fonts/setup_fontchecks.h"

#include "fonts/setup_fontcodepage.h"
#include "fonts/setup_fonttables.h"

#include "support/test_setupfixture.h"

#include "storage_ids.h"
#include "storage_items.h"
#include "storage_session.h"

#include "base/kelm_exception.h"
#include "testsupport_logging.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using setuptest::addChild;

// In UTF-8 this character takes two bytes, in 1252 the single byte 0xE9, so the stored bytes show
// which form a text is in.
const char* const EAcute = "\xC3\xA9";   // é
const char* const Zhe = "\xD0\x96";      // Cyrillic capital Zhe

// Keeps the reports in the order they arrive, so a test can check their number as well as their
// level and wording.
struct RecordingSink : ExportMessageSink
{
    void report(kelm::logging::Level level, const kelm::String& message) override
    {
        reports.emplace_back(level, message.ToStdWstring());
    }
    std::vector<std::pair<kelm::logging::Level, std::wstring>> reports;
};

// Returns the value undecoded, with its NUL and whatever follows it, which is why the expected
// byte lists spell out the final 0.
Bytes storedBytes(OB5_Item item, std::uint16_t vid)
{
    return Obsidia5::getBytes(item, vid);
}

// ASSERT_EQ can only be used in a function returning void, and a failure leaves this helper but
// not the test that called it. Helpers that return an item use EXPECT_EQ instead.
void setBytes(OB5_Item item, std::uint16_t vid, const Bytes& bytes)
{
    ASSERT_EQ(OB5_setValue(item, vid, bytes.data(), bytes.size()), OB5_OK);
}

void setFlag(OB5_Item item, std::uint16_t vid, std::uint8_t value)
{
    ASSERT_EQ(OB5_setValue(item, vid, &value, sizeof value), OB5_OK);
}

// Tells a missing value from one that is stored as 0. The definition tests need this, because an
// unused definition must have no VID_ITEM_IN_USE at all.
bool hasValue(OB5_Item item, std::uint16_t vid)
{
    return OB5_valueHandle(item, vid) != nullptr;
}

// A detached handle: the item was deleted after it was taken.
OB5_Item detachedItem(OB5_Item parent)
{
    const OB5_Item item = addChild(parent, TID_GAUGE);
    // The text is non-ASCII so that the item would have something to convert or report if it were
    // still attached.
    OB5_setUtf8(item, VID_LONG_VARSTR, EAcute);
    EXPECT_EQ(OB5_deleteItem(item), OB5_OK);
    EXPECT_NE(OB5_isItemDetached(item), 0);
    return item;
}

// Gives the text of the kelm::Exception thrown by the call. If nothing is thrown, the placeholder
// shows up in the failed comparison; exceptions of other types pass through to the test framework.
std::wstring messageOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const kelm::Exception& e) {
        return e.message().ToStdWstring();
    }
    return L"(no exception)";
}

// A display root with screen pages, gauges and channels whose sources are sensor items, all
// referred to by name as the setup does.
class FontChecksTest : public ::testing::Test
{
protected:
    // The number decides how the checks treat the page: 0 and ordinary numbers are drawn, while
    // 0x7FFF holds the embedded font definitions. A page without a name appears in error messages
    // by its number.
    OB5_Item addPage(std::uint16_t number, const char* name = nullptr)
    {
        const OB5_Item page = addChild(m_displayRoot, TID_SCREEN_PAGES);
        EXPECT_EQ(OB5_setValue(page, VID_IDNUM, &number, sizeof number), OB5_OK);
        if (name != nullptr)
            OB5_setUtf8(page, VID_NAME, name);
        return page;
    }

    // A gauge or group member; a font name of nullptr stores no VID_FONT.
    static OB5_Item addFontItem(OB5_Item parent, std::uint16_t typeId, const char* name, const char* font,
                                bool vector)
    {
        const OB5_Item item = addChild(parent, typeId);
        if (name != nullptr)
            OB5_setUtf8(item, VID_NAME, name);
        // An empty font name is passed on and is not the same as nullptr: with the vector flag
        // set, a gauge with an empty name counts as a vector gauge, while one with no font is not
        // collected.
        if (font != nullptr)
            OB5_setUtf8(item, VID_FONT, font);
        // The flag is stored only for vector fonts, so a bitmap item is one that has a font and no
        // flag value.
        if (vector)
            setFlag(item, VID_ANTI_ALIASED_FONT, 1);
        return item;
    }

    // Gauges may share the default name because here they are only the starting point of
    // references, never the target. Tests that check a message pass a name of their own.
    OB5_Item addGauge(OB5_Item page, const char* font, bool vector, const char* name = "Gauge")
    {
        return addFontItem(page, TID_GAUGE, name, font, vector);
    }

    // A channel with a source of the sensor type; the source holds the text.
    OB5_Item addChannel(const std::string& name, std::uint16_t sourceType, const char* sourceText)
    {
        const OB5_Item channel = addChild(m_displayRoot, TID_OUTPUT);
        OB5_setUtf8(channel, VID_NAME, name.c_str());
        // The source is a sibling of the channel below the display root, not its child, so it can
        // be reached from the channel only through the reference made below.
        const OB5_Item source = addChild(m_displayRoot, sourceType);
        OB5_setUtf8(source, VID_NAME, (name + " source").c_str());
        if (sourceText != nullptr)
            OB5_setUtf8(source, VID_LONG_VARSTR, sourceText);
        // This must come after both names are set, because the reference is keyed by the target's
        // VID_NAME.
        refer(channel, FontCharsetCheck::SourceReference, source);
        return channel;
    }

    // The target has to carry its final name already. If it is renamed later, the reference must
    // be deleted and made again, as the conflict test does for a renamed source.
    static void refer(OB5_Item from, std::uint16_t referenceId, OB5_Item to)
    {
        ASSERT_EQ(OB5_createReference(from, referenceId, VID_NAME, to), OB5_OK);
    }

    static OB5_Item sourceOf(OB5_Item channel)
    {
        return OB5_getReference(channel, FontCharsetCheck::SourceReference);
    }

    // Only builds the check. The lists stay empty until the caller runs collect(), and a null sink
    // sends the warnings to the application log.
    FontCharsetCheck check(const FontCodePageTable& table, ExportMessageSink* sink = nullptr) const
    {
        return FontCharsetCheck(sink, m_displayRoot, table);
    }

    // The export's charset step, in its order.
    void runExportCharsetStep(FontCharsetCheck& check) const
    {
        // The gauge and source lists walked below are filled here, so without this call the step
        // would convert and report nothing.
        check.collect();
        for (const OB5_Item gauge : check.bitmapGauges().items())
            check.convertTexts(gauge);
        // Reported before the sources are converted, because conversion can hide a conflict: a
        // character without a byte becomes 0x20, and a text such as 'A' and Zhe would then be
        // plain ASCII.
        check.reportConflicts();
        for (const OB5_Item source : check.bitmapSources().items())
            check.convertTexts(source);
    }

    Obsidia5::Session m_session;
    // Members are initialised in the order they are declared: the root needs the open session, and
    // addPage() for the next member needs the root. Moving one of them would use a member before
    // it is set.
    OB5_Item m_displayRoot = addChild(OB5_getRoot(m_session.handle()), EQUIP_PX76);
    OB5_Item m_screen = addPage(1);
    // With this table é becomes 0xE9, while Zhe has no byte and becomes a space.
    FontCodePageTable m_latin1 = buildTextCodePage(EAcute);
};

} // namespace

// A conflict needs two things at once: the channel is shown by both font kinds, and it has
// non-ASCII text. "Gear" meets both, "Mode" is plain ASCII, and "Status" is shown by a bitmap
// gauge only.
TEST_F(FontChecksTest, AChannelWithNonAsciiTextShownByBothKindsIsReportedOnce)
{
    const OB5_Item accented = addChannel("Gear", TID_FUNCTION_STRING, (std::string("R") + EAcute).c_str());
    const OB5_Item ascii = addChannel("Mode", TID_FUNCTION_STRING, "Race");
    const OB5_Item bitmapOnly = addChannel("Status", TID_FUNCTION_STRING, EAcute);
    const OB5_Item bitmap = addGauge(m_screen, "DejaVu Sans", false);
    const OB5_Item vector = addGauge(addPage(2), "Roboto", true);
    const std::vector<std::pair<OB5_Item, OB5_Item>> shown = {
        {bitmap, accented}, {bitmap, ascii}, {bitmap, bitmapOnly}, {vector, accented}, {vector, ascii}};
    // Each reference of a gauge gets the next free id, counted from the references it already has:
    // the bitmap gauge uses 1, 2 and 3, the vector gauge 1 and 2. All of these lie in the range
    // that leads to shown channels.
    for (const auto& [gauge, channel] : shown)
        refer(gauge, static_cast<std::uint16_t>(1 + OB5_getItemCount(gauge, TID_REFERENCE)), channel);

    RecordingSink sink;
    FontCharsetCheck charset = check(m_latin1, &sink);
    charset.collect();
    EXPECT_TRUE(charset.isConflict(accented));
    EXPECT_FALSE(charset.isConflict(ascii));
    EXPECT_FALSE(charset.isConflict(bitmapOnly));
    charset.reportConflicts();
    ASSERT_EQ(sink.reports.size(), 1U);
    EXPECT_EQ(sink.reports[0].first, kelm::logging::Level::Warning);
    EXPECT_EQ(sink.reports[0].second,
              L"Charset Conflict: Channel 'Gear' is used by some gauges that use bitmap fonts and some that use vector "
              L"fonts.\n\nThis may result in incorrect characters being displayed.");
    // The setup check's wording is the same except that a single space stands where the export
    // message has an empty line.
    EXPECT_EQ(FontCharsetCheck::setupCheckConflictMessage(L"Gear").ToStdWstring(),
              L"Charset Conflict: Channel 'Gear' is used by some gauges that use bitmap fonts and some that use vector "
              L"fonts. This may result in incorrect characters being displayed.");

    // Without a sink the warning goes to the application log.
    const auto log = std::make_shared<testsupport::RecordedLog>();
    {
        // The inner block limits the recording logger to this one check, and the lines stay
        // readable afterwards through the shared pointer.
        const testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
        FontCharsetCheck unsunk = check(m_latin1);
        unsunk.collect();
        unsunk.reportConflicts();
    }
    // Counts only lines that have both the level and the channel name, so other log output cannot
    // disturb the result.
    const auto warnings = std::count_if(log->lines.begin(), log->lines.end(), [](const std::string& line) {
        return line.find("<Warning>") != std::string::npos && line.find("Channel 'Gear'") != std::string::npos;
    });
    EXPECT_EQ(warnings, 1);
}

TEST_F(FontChecksTest, CollectSortsGaugesChannelsAndTextSourcesByFontKind)
{
    const OB5_Item text = addChannel("Text", TID_FUNCTION_STRING, "a");
    // Its source is a scalar without text, so this channel should appear in no list, yet the walk
    // must go through it to reach "Behind".
    const OB5_Item numeric = addChannel("Numeric", TID_SCALAR, nullptr);
    const OB5_Item behind = addChannel("Behind", TID_FUNCTION_STRING, "b");
    // A channel using another: the numeric channel leads to a text channel.
    refer(numeric, 2, behind);

    const OB5_Item bitmap = addGauge(m_screen, "DejaVu Sans", false);
    refer(bitmap, 1, text);
    // Id 66 is followed just like 1 to 64. This is the only way the bitmap side reaches "Behind":
    // gauge, then "Numeric", then its reference 2.
    refer(bitmap, 66, numeric);
    // Without a font of its own the gauge takes the kind of its first member that has one.
    const OB5_Item grouped = addGauge(m_screen, nullptr, false);
    // The member without a font is skipped, "first" decides for vector, and the bitmap font of
    // "second" no longer matters.
    addFontItem(grouped, TID_GROUP, "plain", nullptr, false);
    addFontItem(grouped, TID_GROUP, "first", "Roboto", true);
    addFontItem(grouped, TID_GROUP, "second", "DejaVu Sans", false);
    refer(grouped, 64, text);
    // Reference ids outside 1 to 64 and 66 lead to no channel shown.
    refer(grouped, 65, behind);
    // If 65 or 67 were followed, "Behind" would turn up among the vector channels, where only
    // "Text" is expected.
    refer(grouped, 67, behind);
    // Neither this gauge nor a member has a font, so it belongs in neither gauge list.
    const OB5_Item fontless = addGauge(m_screen, nullptr, false);
    refer(fontless, 1, behind);
    // Pages the display does not draw are not looked at.
    for (const std::uint16_t number : {std::uint16_t{0x3FFF}, std::uint16_t{0x7FFF}, std::uint16_t{0x8000}})
        refer(addGauge(addPage(number), "DejaVu Sans", true), 1, behind);

    FontCharsetCheck charset = check(m_latin1);
    charset.collect();
    EXPECT_EQ(charset.bitmapGauges().items(), std::vector<OB5_Item>{bitmap});
    EXPECT_EQ(charset.vectorGauges().items(), std::vector<OB5_Item>{grouped});
    // The comparison covers order too: "Text" comes from reference 1 and "Behind" from reference
    // 66. "Numeric" is absent because its source is no text source.
    EXPECT_EQ(charset.bitmapChannels().items(), (std::vector<OB5_Item>{text, behind}));
    EXPECT_EQ(charset.vectorChannels().items(), std::vector<OB5_Item>{text});
    EXPECT_EQ(charset.bitmapSources().items(), (std::vector<OB5_Item>{sourceOf(text), sourceOf(behind)}));
    EXPECT_EQ(charset.vectorSources().items(), std::vector<OB5_Item>{sourceOf(text)});

    // Collecting again starts afresh.
    charset.collect();
    EXPECT_EQ(charset.bitmapChannels().items().size(), 2U);
}

// First and Second refer to each other, and Second also refers to itself. The walk must end and
// list a channel once, in the order reached, so the two lists hold the same channels in opposite
// order.
TEST_F(FontChecksTest, ReferenceCyclesAreWalkedOnce)
{
    const OB5_Item first = addChannel("First", TID_FUNCTION_STRING, EAcute);
    const OB5_Item second = addChannel("Second", TID_FUNCTION_STRING, "b");
    refer(first, 1, second);
    refer(second, 1, first);
    refer(second, 2, second);
    refer(addGauge(m_screen, "DejaVu Sans", false), 1, first);
    refer(addGauge(m_screen, "Roboto", true), 1, second);

    FontCharsetCheck charset = check(m_latin1);
    charset.collect();
    EXPECT_EQ(charset.bitmapChannels().items(), (std::vector<OB5_Item>{first, second}));
    EXPECT_EQ(charset.vectorChannels().items(), (std::vector<OB5_Item>{second, first}));
    EXPECT_TRUE(charset.isConflict(first));
    // Both kinds show Second too, but its own text is ASCII. The é of First, which it refers to,
    // does not count against it.
    EXPECT_FALSE(charset.isConflict(second));
}

// The cases share one display root, and the gauges of earlier cases stay on the page. That is why
// each case has its own channel name and only asks about its own channel.
TEST_F(FontChecksTest, NonAsciiTextAnywhereInTheChannelOrSourceTreeIsAConflict)
{
    enum Where { ChannelName, SourceName, DeepBelowSource, DataBlockOnly, Nowhere };
    struct Case
    {
        Where where;
        bool conflict;
    } cases[] = {
        {ChannelName, true}, {SourceName, true}, {DeepBelowSource, true}, {DataBlockOnly, false}, {Nowhere, false},
    };
    for (const Case& c : cases) {
        const std::string name = "Channel" + std::to_string(c.where);
        const OB5_Item channel = addChannel(name, TID_FUNCTION_STRING, "plain");
        const OB5_Item source = sourceOf(channel);
        if (c.where == ChannelName)
            OB5_setUtf8(channel, VID_NAME, (name + EAcute).c_str());
        if (c.where == SourceName) {
            // Renamed: the channel's reference is made again with the new key.
            OB5_setUtf8(source, VID_NAME, (name + " source" + EAcute).c_str());
            OB5_deleteItems(channel, TID_REFERENCE);
            refer(channel, FontCharsetCheck::SourceReference, source);
        }
        OB5_Item deepest = source;
        // A chain of 3000 nested groups puts the text far below the source, so a search that stops
        // at a small depth would miss it. The chain is built in every case, so only the stored
        // value differs.
        for (int depth = 0; depth < 3000; ++depth)
            deepest = addChild(deepest, TID_GROUP);
        if (c.where == DeepBelowSource)
            setBytes(deepest, VID_VARSTR, {0xE9, 0});   // 1252 bytes count too
        // These are the bytes of é again, but in a data block, which is not text and so must not
        // raise a conflict.
        if (c.where == DataBlockOnly)
            setBytes(deepest, VID_DATA, {0xC3, 0xA9, 0});
        refer(addGauge(m_screen, "DejaVu Sans", false), 1, channel);
        refer(addGauge(m_screen, "Roboto", true), 1, channel);

        FontCharsetCheck charset = check(m_latin1);
        charset.collect();
        EXPECT_EQ(charset.isConflict(channel), c.conflict) << c.where;
    }
}

// Without a marker, valid UTF-8 is read as UTF-8 and anything else as 1252: in {'A', 0xC3, 0}
// nothing continues the 0xC3, so it stays as it is. A 3 after the NUL marks UTF-8 for certain, so
// a malformed sequence ends the text there and only 'A' is left. The result ends in one NUL, even
// if the stored bytes had none or had more after it.
TEST_F(FontChecksTest, ConvertedTextsHoldCodePageBytesAndOneNul)
{
    struct Case
    {
        const char* what;
        Bytes stored;
        Bytes want;
    } cases[] = {
        {"1252, no marker", {0xE9, 0}, {0xE9, 0}},
        {"UTF-8 as this engine writes it", {0xC3, 0xA9, 0}, {0xE9, 0}},
        {"UTF-8 with the marker", {0xC3, 0xA9, 0, 3}, {0xE9, 0}},
        {"mixed with ASCII", {'A', 0xC3, 0xA9, 'B', 0}, {'A', 0xE9, 'B', 0}},
        {"no NUL", {'A', 0xC3, 0xA9}, {'A', 0xE9, 0}},
        {"other bytes after the NUL", {'A', 0, 5, 0xC3}, {'A', 0}},
        {"a character without a byte", {'A', 0xD0, 0x96, 0}, {'A', 0x20, 0}},
        {"not UTF-8 without the marker: 1252", {'A', 0xC3, 0}, {'A', 0xC3, 0}},
        {"malformed UTF-8 with the marker: the rest is ignored", {'A', 0xC3, '(', 'B', 0, 3}, {'A', 0}},
        {"empty", {0}, {0}},
    };
    const OB5_Item gauge = addGauge(m_screen, "DejaVu Sans", false);
    // The values are set on a member, not on the gauge, so converting the gauge also has to reach
    // the items below it.
    const OB5_Item member = addChild(gauge, TID_GROUP);
    FontCharsetCheck charset = check(m_latin1);
    std::vector<std::uint16_t> vids;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Each case gets its own id, 4000 for the first and 4009 for the tenth, so one call
        // converts them all on the same item.
        vids.push_back(static_cast<std::uint16_t>(4000 + i));   // long texts
        setBytes(member, vids.back(), cases[i].stored);
    }
    // The engine's own writer: UTF-8 and one NUL, no marker.
    ASSERT_EQ(OB5_setUtf8(member, VID_VARSTR, EAcute), OB5_OK);
    // Confirms the starting bytes, so that the {0xE9, 0} expected later can only come from the
    // conversion.
    ASSERT_EQ(storedBytes(member, VID_VARSTR), (Bytes{0xC3, 0xA9, 0}));
    // Names, data blocks and numbers are no texts to convert.
    setBytes(member, VID_NAME, {0xC3, 0xA9, 0});
    setBytes(member, VID_DATA, {0xC3, 0xA9, 0});
    setBytes(member, VID_RAW_MD5, {0xC3, 0xA9, 0});
    // A text id whose value is a 32-bit number.
    constexpr std::uint16_t NumberWithTextId = 1151;
    // Makes sure the id itself counts as a text id. The value must then be left alone because of
    // its four-byte form; read as text it would have become {0xE9, 0}.
    ASSERT_TRUE(isShortTextVid(NumberWithTextId));
    setBytes(member, NumberWithTextId, {0xC3, 0xA9, 0, 0});

    charset.convertTexts(gauge);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(storedBytes(member, vids[i]), cases[i].want) << cases[i].what;
    EXPECT_EQ(storedBytes(member, VID_VARSTR), (Bytes{0xE9, 0}));
    for (const std::uint16_t vid : {VID_NAME, VID_DATA, VID_RAW_MD5})
        EXPECT_EQ(storedBytes(member, vid), (Bytes{0xC3, 0xA9, 0})) << vid;
    EXPECT_EQ(storedBytes(member, NumberWithTextId), (Bytes{0xC3, 0xA9, 0, 0}));
}

// A Latin table could not show a second conversion: 0xE9 reads as é in 1252 and maps back to 0xE9.
// With this table, the byte for Zhe would be read as some other character and change.
TEST_F(FontChecksTest, TextsAreConvertedOnceAndDetachedItemsNotAtAll)
{
    // A base-0 table: Zhe and Omega get bytes from 0x80 that 1252 reads as other characters.
    const FontCodePageTable cyrillic = buildTextCodePage(std::string(Zhe) + "\xCE\xA9");
    ASSERT_EQ(cyrillic.codePage, 0);
    const std::uint8_t zheByte = cyrillic.byteOf(0x0416);
    ASSERT_GE(zheByte, 0x80);
    const OB5_Item gauge = addGauge(m_screen, "DejaVu Sans", false);
    OB5_setUtf8(gauge, VID_VARSTR, Zhe);

    FontCharsetCheck charset = check(cyrillic);
    charset.convertTexts(gauge);
    // The lone byte from the first call is no longer valid UTF-8, so reading it again would go
    // wrong. The check must remember that this gauge is done.
    charset.convertTexts(gauge);
    EXPECT_EQ(storedBytes(gauge, VID_VARSTR), (Bytes{zheByte, 0}));

    // Nothing is read or written through a detached handle.
    const OB5_Item detached = detachedItem(m_screen);
    charset.convertTexts(detached);
    charset.collect();
    EXPECT_FALSE(charset.isConflict(detached));
    // Here the display root itself is detached, and collect() must come back with empty lists
    // instead of walking it.
    FontCharsetCheck rootless(nullptr, detachedItem(m_displayRoot), cyrillic);
    rootless.collect();
    EXPECT_TRUE(rootless.bitmapGauges().items().empty());
}

// "Shared" is shown by both kinds, and its source is still converted because one bitmap gauge
// needs it; that is the case the single warning is about. "Vector" and the vector gauge's own text
// keep their UTF-8 bytes.
TEST_F(FontChecksTest, TheExportStepConvertsWhatBitmapFontsShowOnly)
{
    const OB5_Item shared = addChannel("Shared", TID_FUNCTION_STRING, EAcute);
    const OB5_Item vectorOnly = addChannel("Vector", TID_FUNCTION_STRING, EAcute);
    const OB5_Item bitmap = addGauge(m_screen, "DejaVu Sans", false, (std::string("G") + EAcute).c_str());
    OB5_setUtf8(bitmap, VID_VARSTR, EAcute);
    const OB5_Item vector = addGauge(m_screen, "Roboto", true);
    OB5_setUtf8(vector, VID_VARSTR, EAcute);
    refer(bitmap, 1, shared);
    refer(vector, 1, shared);
    refer(vector, 2, vectorOnly);

    RecordingSink sink;
    FontCharsetCheck charset = check(m_latin1, &sink);
    runExportCharsetStep(charset);
    EXPECT_EQ(sink.reports.size(), 1U);
    EXPECT_EQ(storedBytes(bitmap, VID_VARSTR), (Bytes{0xE9, 0}));
    EXPECT_EQ(storedBytes(sourceOf(shared), VID_LONG_VARSTR), (Bytes{0xE9, 0}));
    EXPECT_EQ(storedBytes(vector, VID_VARSTR), (Bytes{0xC3, 0xA9, 0}));
    EXPECT_EQ(storedBytes(sourceOf(vectorOnly), VID_LONG_VARSTR), (Bytes{0xC3, 0xA9, 0}));
    // Names keep their text: references are made by name.
    EXPECT_EQ(storedBytes(bitmap, VID_NAME), (Bytes{'G', 0xC3, 0xA9, 0}));
}

// Page 0's gauges are drawn on every screen in their fonts: a bitmap font there shows code
// page bytes like one on a screen.
TEST_F(FontChecksTest, TheAllScreensPageCountsLikeAScreen)
{
    // The bitmap gauge is on page 0 and the vector gauge on page 1, and they meet in "Shared". If
    // page 0 were skipped, there would be no warning and both texts would stay in UTF-8.
    const OB5_Item allScreens = addPage(0);
    const OB5_Item shared = addChannel("Shared", TID_FUNCTION_STRING, EAcute);
    const OB5_Item bitmap = addGauge(allScreens, "DejaVu Sans", false, "Caption");
    OB5_setUtf8(bitmap, VID_VARSTR, EAcute);
    refer(bitmap, 1, shared);
    const OB5_Item vector = addGauge(m_screen, "Roboto", true);
    refer(vector, 1, shared);
    // A helper gauge without a font is no font gauge of either kind.
    refer(addGauge(allScreens, nullptr, false, "Helper"), 66, shared);

    RecordingSink sink;
    FontCharsetCheck charset = check(m_latin1, &sink);
    runExportCharsetStep(charset);
    EXPECT_EQ(charset.bitmapGauges().items(), std::vector<OB5_Item>{bitmap});
    EXPECT_EQ(charset.vectorGauges().items(), std::vector<OB5_Item>{vector});
    EXPECT_EQ(sink.reports.size(), 1U);
    EXPECT_EQ(storedBytes(bitmap, VID_VARSTR), (Bytes{0xE9, 0}));
    EXPECT_EQ(storedBytes(sourceOf(shared), VID_LONG_VARSTR), (Bytes{0xE9, 0}));
}

// Collecting definitions removes the flag from each of them, and checkGauge() sets it again on the
// one a vector gauge names. What carries the flag at the end is what is in use.
TEST_F(FontChecksTest, EmbeddedFontDefinitionsAreMarkedWhenUsed)
{
    const OB5_Item fonts = addPage(0x7FFF);
    const OB5_Item roboto = addGauge(fonts, "Roboto", true, "def1");
    const OB5_Item empty = addGauge(fonts, "", true, "def2");
    const OB5_Item lato = addGauge(fonts, "Lato", true, "def3");
    const OB5_Item robotoAgain = addGauge(fonts, "Roboto", true, "def4");
    for (const OB5_Item definition : {roboto, empty, lato, robotoAgain})
        setFlag(definition, VID_ITEM_IN_USE, 1);

    EmbeddedFontReferences references(m_displayRoot);
    references.collectDefinitions();
    // The definition with an empty font name is left out, while both "Roboto" entries are kept, in
    // page order.
    EXPECT_EQ(references.definitions(), (std::vector<OB5_Item>{roboto, lato, robotoAgain}));
    EXPECT_FALSE(hasValue(roboto, VID_ITEM_IN_USE));
    EXPECT_TRUE(hasValue(empty, VID_ITEM_IN_USE));   // not a definition: left alone

    const OB5_Item gauge = addGauge(m_screen, "Roboto", true);
    const OB5_Item member = addFontItem(gauge, TID_GROUP, "member", "Roboto", true);
    // The gauge and its member name the same font, so the second call meets a definition already
    // marked and must leave it so.
    references.checkGauge(gauge);
    references.checkGauge(member);
    // Bitmap fonts and vector gauges without a font name are not looked up.
    references.checkGauge(addGauge(m_screen, "Unknown", false));
    references.checkGauge(addGauge(m_screen, "", true));
    references.checkGauge(detachedItem(m_screen));

    std::uint8_t inUse = 0;
    EXPECT_TRUE(Obsidia5::getValueExact(roboto, VID_ITEM_IN_USE, &inUse, sizeof inUse));
    EXPECT_EQ(inUse, 1);
    // Of two definitions with the same font name only the first is marked; the second stays
    // without a flag, just like "Lato", which no gauge names.
    EXPECT_FALSE(hasValue(robotoAgain, VID_ITEM_IN_USE));
    EXPECT_FALSE(hasValue(lato, VID_ITEM_IN_USE));
}

// The message names the outer gauge even if the bad font is on a member: 'X' belongs to "member",
// but 'G' is reported. The screen is given by name if it has one, as with "Main", and otherwise by
// number, as with 3.
TEST_F(FontChecksTest, AnUnknownEmbeddedFontNamesTheGaugeAndTheScreen)
{
    addGauge(addPage(0x7FFF), "Roboto", true, "def");
    const OB5_Item unnamedScreen = addPage(3);
    const OB5_Item group = addGauge(unnamedScreen, "Roboto", true, "G");
    const OB5_Item member = addFontItem(group, TID_GROUP, "member", "X", true);
    const OB5_Item named = addGauge(addPage(4, "Main"), "Y", true, "Dial");

    EmbeddedFontReferences references(m_displayRoot);
    references.collectDefinitions();
    EXPECT_EQ(messageOf([&] { references.checkGauge(member); }),
              L"Invalid embedded font reference 'X' on gauge 'G' on Screen: 3");
    EXPECT_EQ(messageOf([&] { references.checkGauge(named); }),
              L"Invalid embedded font reference 'Y' on gauge 'Dial' on Screen: Main");

    // Without the definitions page nothing is defined.
    EmbeddedFontReferences none(detachedItem(m_displayRoot));
    none.collectDefinitions();
    EXPECT_TRUE(none.names().empty());
    // The font of this gauge is defined on the real definitions page, yet the lookup fails because
    // this object collected from a detached root.
    EXPECT_EQ(messageOf([&] { none.checkGauge(group); }),
              L"Invalid embedded font reference 'Roboto' on gauge 'G' on Screen: 3");
}

// No expected text is written down; the two readers only have to agree. The list holds valid two-
// and four-byte forms, then overlong ones (0xC0 0x80), a surrogate (0xED 0xA0 0x80), U+110000
// (0xF4 0x90 0x80 0x80), a cut-off sequence, a stray continuation byte, 0xFF, and a 1252 text.
TEST_F(FontChecksTest, UnmarkedTextsReadAsTheEngineReadsThem)
{
    // Without the marker a text is UTF-8 exactly when the engine's own reader takes it as
    // UTF-8: the two must agree on overlong forms, surrogates and code points past U+10FFFF.
    const Bytes cases[] = {
        {0xC3, 0xA9, 0},
        {0xF0, 0x9F, 0x98, 0x80, 0},
        {0xC0, 0x80, 0},
        {0xE0, 0x80, 0xAF, 0},
        {0xED, 0xA0, 0x80, 0},
        {0xF4, 0x90, 0x80, 0x80, 0},
        {0xE2, 0x82, 0},
        {0x80, 'A', 0},
        {0xFF, 0},
        {'A', 0xE9, 'B', 0},
    };
    const OB5_Item item = addGauge(m_screen, "DejaVu Sans", false);
    for (const Bytes& stored : cases) {
        setBytes(item, VID_VARSTR, stored);
        EXPECT_EQ(storedTextToUtf8(stored), Obsidia5::getUtf8(item, VID_VARSTR)) << testing::PrintToString(stored);
    }
}

// A difference in case or a trailing space makes a font unknown. The message quotes the name as
// stored, so the extra space in 'Roboto ' is visible.
TEST_F(FontChecksTest, EmbeddedFontNamesMatchExactly)
{
    const OB5_Item definition = addGauge(addPage(0x7FFF), "Roboto", true, "def");
    const OB5_Item other = addGauge(m_screen, "roboto", true, "Lower");
    const OB5_Item padded = addGauge(m_screen, "Roboto ", true, "Padded");

    EmbeddedFontReferences references(m_displayRoot);
    references.collectDefinitions();
    EXPECT_EQ(messageOf([&] { references.checkGauge(other); }),
              L"Invalid embedded font reference 'roboto' on gauge 'Lower' on Screen: 1");
    EXPECT_EQ(messageOf([&] { references.checkGauge(padded); }),
              L"Invalid embedded font reference 'Roboto ' on gauge 'Padded' on Screen: 1");
    // The failed lookups must not mark the definition that nearly matches.
    EXPECT_FALSE(hasValue(definition, VID_ITEM_IN_USE));
}

// Which gauges hold a font is asked for a whole page at once: each gauge must still be sorted
// by its own font (or its first member's), whatever the gauges around it hold.
TEST_F(FontChecksTest, EachGaugeOfAPageIsSortedByItsOwnFont)
{
    // Gauges with and without fonts are mixed so that an answer assigned to a neighbour would
    // change a list. The gauge's own font wins over its member's, as in "bitmap" with a Roboto
    // member, and the vector flag alone does not make a font gauge.
    struct Case
    {
        const char* name;
        const char* font;   // null: none
        bool vector;
        const char* memberFont;   // a member's, null: no member
        bool memberVector;
        int kind;   // 0 not collected, 1 bitmap, 2 vector
    } cases[] = {
        {"none", nullptr, false, nullptr, false, 0},
        {"vector", "Roboto", true, nullptr, false, 2},
        {"none, bitmap member", nullptr, false, "DejaVu Sans", false, 1},
        {"bitmap", "DejaVu Sans", false, "Roboto", true, 1},
        {"bitmap again", "DejaVu Sans", false, nullptr, false, 1},
        {"flag without a font", nullptr, true, nullptr, false, 0},
        {"empty face", "", true, nullptr, false, 2},
        {"none, vector member", nullptr, false, "Roboto", true, 2},
        {"none last", nullptr, false, nullptr, false, 0},
    };
    const OB5_Item page = addPage(3);
    std::vector<OB5_Item> bitmap;
    std::vector<OB5_Item> vector;
    for (const Case& c : cases) {
        const OB5_Item gauge = addGauge(page, c.font, c.vector, c.name);
        if (c.memberFont != nullptr)
            addFontItem(gauge, TID_GROUP, "member", c.memberFont, c.memberVector);
        // The expected lists grow in page order, so the comparisons below check the order of
        // collection as well: three gauges of each kind, with the other three in neither list.
        if (c.kind == 1)
            bitmap.push_back(gauge);
        else if (c.kind == 2)
            vector.push_back(gauge);
    }
    FontCharsetCheck charset = check(m_latin1);
    charset.collect();
    EXPECT_EQ(charset.bitmapGauges().items(), bitmap);
    EXPECT_EQ(charset.vectorGauges().items(), vector);
}
