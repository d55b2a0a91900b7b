// The conversion of a setup's store to another display type, over small stores made in memory:
// geometry and images scaled per axis and uniformly, channels and their sensors, colour tables
// turned into colour maps, screens, CAN connections, the event manager, and the saved result.
#include "conversion/setup_setupconversion.h"

#include "catalogue/setup_displaytypes.h"
#include "document/setup_colourmap.h"
#include "export/setup_exportcontent.h"
#include "graphics/setup_graphic.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"
#include "storage_items.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <wx/image.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using kelm::logging::Level;

namespace {

// One call of the conversion's log callback, with the text held as UTF-8 so that it compares
// directly with string literals.
struct Message
{
    Level level;
    std::string text;
};

// The setters differ in how many bytes they hand to the store, which keeps a value together with
// its size. A field written with the wrong one is another value to the code that reads it, as the
// gauge 'Wide' below shows.
void setI16(OB5_Item item, std::uint16_t vid, std::int16_t value)
{
    OB5_setValue(item, vid, &value, sizeof value);
}

void setU16(OB5_Item item, std::uint16_t vid, std::uint16_t value)
{
    OB5_setValue(item, vid, &value, sizeof value);
}

void setByte(OB5_Item item, std::uint16_t vid, std::uint8_t value)
{
    OB5_setValue(item, vid, &value, sizeof value);
}

void setDouble(OB5_Item item, std::uint16_t vid, double value)
{
    OB5_setValue(item, vid, &value, sizeof value);
}

// Also reads the fields written by setU16, which works here because the sizes and font sizes in
// use stay far below 32768. The result starts at 0, so a value that cannot be read shows up as a
// plain mismatch.
std::int16_t i16(OB5_Item item, std::uint16_t vid)
{
    std::int16_t value = 0;
    OB5_getValue(item, vid, &value, sizeof value);
    return value;
}

// A null item gives a readable placeholder, so a comparison with the expected name fails with a
// message instead of asking a null item for its name.
std::string name(OB5_Item item)
{
    return item ? Obsidia5::getUtf8(item, VID_NAME) : std::string("<none>");
}

OB5_Item append(OB5_Item parent, std::uint16_t tid, const char* itemName = nullptr)
{
    // Without a name the item keeps whatever the store gives a new one; groups and bitmaps here
    // are found by position instead.
    const OB5_Item item = Obsidia5::appendItem(parent, tid);
    if (itemName)
        OB5_setUtf8(item, VID_NAME, itemName);
    return item;
}

// Looks among the direct children of the parent, by type and name together. The result is null
// when there is none, which the tests use to prove that an item was left out.
OB5_Item child(OB5_Item parent, std::uint16_t tid, const char* itemName)
{
    return OB5_findShallowUtf8(parent, tid, VID_NAME, itemName);
}

// Screens are found by their stored number and not by their position, so a lookup means the same
// screen in two stores whose screen lists differ in length.
OB5_Item screen(OB5_Item setup, std::uint16_t number)
{
    return OB5_findShallow(setup, TID_SCREEN_PAGES, VID_IDNUM, &number);
}

// One flat colour is enough, since the tests compare the image's size, or its bytes when it is not
// scaled. wxWidgets writes and reads PNG through registered handlers, hence the
// ensureImageHandlers() call at the start of the tests with images.
std::vector<std::uint8_t> pngOf(int width, int height)
{
    wxImage image(width, height);
    image.SetRGB(wxRect(0, 0, width, height), 10, 200, 30);
    return Display::encodePng(image);
}

// The byte count is a 4-byte value of its own beside the data, so both have to be written together
// to agree.
void storeData(OB5_Item item, const std::vector<std::uint8_t>& bytes)
{
    const auto size = static_cast<std::uint32_t>(bytes.size());
    OB5_setValue(item, VID_DATA, bytes.data(), bytes.size());
    OB5_setValue(item, VID_DATA_SIZE, &size, sizeof size);
}

// The default store of a display type, to be filled as the source of a conversion.
struct SourceStore
{
    explicit SourceStore(std::uint16_t displayType)
    {
        // A conversion target is itself a fully made default store, so its session, setup type and
        // display are reused here as the source's. The items are then looked up through the
        // source's own session, because the local target ends with this constructor.
        ConversionTarget defaults = makeConversionTarget(displayType);
        source.session = defaults.session;
        source.setupTypeId = defaults.setupTypeId;
        source.display = defaults.display;
        root = OB5_getRoot(source.session.handle());
        setup = OB5_getItem(root, source.setupTypeId, 0);
    }

    // Passed to the conversion as const, so the items below can still be read after a run and
    // compared with the converted ones.
    ConversionSource source;
    OB5_Item root = nullptr;
    OB5_Item setup = nullptr;
};

// What a run leaves behind. The session is kept next to the items because root and setup belong to
// its store and are read long after the conversion object is gone.
struct Converted
{
    Obsidia5::Session session;
    OB5_Item root = nullptr;
    OB5_Item setup = nullptr;
    std::vector<Message> messages;
    bool finished = false;

    // Compares the level and the whole text, not a part of it. A message with an extra ending
    // therefore does not match, which is how the test of colour tables tells its two kinds of
    // skipped channel apart.
    bool has(Level level, const std::string& text) const
    {
        return std::any_of(messages.begin(), messages.end(),
                           [&](const Message& m) { return m.level == level && m.text == text; });
    }
};

// Runs the conversion in memory through convertContent(), with no saved file involved. The log
// callback writes into the local result by reference, and the conversion is declared after it, so
// the callback's goal outlives the conversion.
Converted convertStore(const SourceStore& store, std::uint16_t targetType, bool rescale)
{
    Converted result;
    ConversionTarget target = makeConversionTarget(targetType);
    // Read before the target is moved into the conversion; afterwards the local target can no
    // longer be relied on for it.
    const std::uint16_t setupTypeId = target.setupTypeId;
    SetupConversion conversion(
        store.source, std::move(target),
        [&](Level level, const kelm::String& text) { result.messages.push_back({level, text.toUtf8()}); }, rescale);
    result.finished = conversion.convertContent();
    result.session = conversion.targetSession();
    result.root = OB5_getRoot(result.session.handle());
    result.setup = OB5_getItem(result.root, setupTypeId, 0);
    return result;
}

// A gauge kind both display types draw, other than those screen 0 treats on its own.
std::uint16_t commonGaugeKind(std::uint16_t a, std::uint16_t b)
{
    // Takes the first kind of the first display's set that the second also has. Zero stands for no
    // common kind, so the callers assert on it before they build a gauge.
    const DisplayDefinition first = makeConversionTarget(a).display;
    const DisplayDefinition second = makeConversionTarget(b).display;
    for (const std::uint16_t kind : first.supportedGaugeTypeSet)
        if (kind != 10 && kind != 30 && second.supportedGaugeTypeSet.contains(kind))
            return kind;
    return 0;
}

} // namespace

// Horizontal values follow the ratio of the widths, vertical ones that of the heights, while size,
// fonts and images use the smaller ratio so that nothing is distorted. Results are cut, not
// rounded: from 800 x 480 to 480 x 272 the ratios are 0.6 and 0.5667, so posy 91 gives 51.57 and
// is stored as 51, and the group font 40 gives 22.67 and is stored as 22.
TEST(SetupConversion, ScalesGeometryFontsAndImagesPerAxisAndUniformly)
{
    ensureImageHandlers();
    struct Case
    {
        const char* what;
        // The first row has equal sizes with the option on, the last has different sizes with the
        // option off; both must leave the numbers as they were. In the third row the ratios are
        // 2.5 and 2, so posx 100 becomes 250, but size 50 becomes 100.
        std::uint16_t from, to;
        bool rescale;
        // posx, posy, sizex, sizey, size, gauge font, group font, image width, image height
        std::int16_t expected[9];
    } cases[] = {
        {"320 x 240 to the same size, option on", 2, 2, true, {100, 91, 200, 151, 50, 20, 40, 40, 31}},
        {"800 x 480 to 480 x 272", 4, 3, true, {60, 51, 120, 85, 28, 11, 22, 22, 17}},
        {"320 x 240 to 800 x 480", 2, 4, true, {250, 182, 500, 302, 100, 40, 80, 80, 62}},
        {"different sizes, option off", 4, 3, false, {100, 91, 200, 151, 50, 20, 40, 40, 31}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SourceStore store(c.from);
        // The gauge must be one that both displays draw, otherwise the conversion would drop it
        // and there would be no geometry left to compare.
        const std::uint16_t kind = commonGaugeKind(c.from, c.to);
        ASSERT_NE(kind, 0);
        const OB5_Item page = screen(store.setup, 1);
        ASSERT_TRUE(page);
        const OB5_Item gauge = append(page, TID_GAUGE, "Scaled");
        setU16(gauge, VID_GAUGE, kind);
        setI16(gauge, VID_POSX, 100);
        setI16(gauge, VID_POSY, 91);
        setI16(gauge, VID_SIZEX, 200);
        setI16(gauge, VID_SIZEY, 151);
        setI16(gauge, VID_SIZE, 50);
        setU16(gauge, VID_FONT_POINT_SIZE, 20);
        // The group sits one level below the gauge, so its font is scaled only if the conversion
        // goes down into the gauge's children.
        setU16(append(gauge, TID_GROUP), VID_FONT_POINT_SIZE, 40);
        // Not stored as 2 bytes: not a position this conversion knows how to scale.
        const OB5_Item wide = append(page, TID_GAUGE, "Wide");
        setU16(wide, VID_GAUGE, kind);
        // Four bytes instead of two. With the ratio 0.6 a scaled position would be 60, so finding
        // 100 afterwards shows that it was copied untouched.
        const std::int32_t wideX = 100;
        OB5_setValue(wide, VID_POSX, &wideX, sizeof wideX);
        const std::vector<std::uint8_t> png = pngOf(40, 31);
        const OB5_Item bitmap = append(store.setup, TID_BITMAP);
        storeData(bitmap, png);
        OB5_setUtf8(bitmap, VID_FILE_NAME, "logo.png");
        // The bitmap item repeats the size of the image in its data, and the two must still agree
        // after scaling: both are checked below against the same expected numbers.
        setU16(bitmap, VID_SIZEX, 40);
        setU16(bitmap, VID_SIZEY, 31);

        const Converted result = convertStore(store, c.to, c.rescale);
        ASSERT_TRUE(result.finished);
        const OB5_Item converted = child(screen(result.setup, 1), TID_GAUGE, "Scaled");
        ASSERT_TRUE(converted);
        const OB5_Item group = OB5_getItem(converted, TID_GROUP, 0);
        // In the order of the first seven expected values; the last two belong to the image and
        // are compared further down.
        const std::int16_t got[7] = {i16(converted, VID_POSX), i16(converted, VID_POSY),
                                     i16(converted, VID_SIZEX), i16(converted, VID_SIZEY),
                                     i16(converted, VID_SIZE),  i16(converted, VID_FONT_POINT_SIZE),
                                     i16(group, VID_FONT_POINT_SIZE)};
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(got[i], c.expected[i]) << "value " << i;
        std::int32_t keptX = 0;
        OB5_getValue(child(screen(result.setup, 1), TID_GAUGE, "Wide"), VID_POSX, &keptX, sizeof keptX);
        EXPECT_EQ(keptX, 100);

        // The target store may hold bitmaps of its own, so the copy is looked for in the last
        // place, where the one appended last in the source is expected.
        const OB5_Item image = OB5_getItem(result.setup, TID_BITMAP, OB5_getItemCount(result.setup, TID_BITMAP) - 1);
        EXPECT_EQ(Obsidia5::getUtf8(image, VID_FILE_NAME), "logo.png");
        EXPECT_EQ(i16(image, VID_SIZEX), c.expected[7]);
        EXPECT_EQ(i16(image, VID_SIZEY), c.expected[8]);
        const std::vector<std::uint8_t> stored = Display::dataOf(image);
        // Decoding the stored bytes proves that the picture itself was resized and not just the
        // numbers beside it. For 40 x 31 at the ratio 0.5667 that is 22 x 17, from 22.67 and
        // 17.57.
        const wxImage decoded = decodeGraphicData(stored, wxSize());
        ASSERT_TRUE(decoded.IsOk());
        EXPECT_EQ(decoded.GetWidth(), c.expected[7]);
        EXPECT_EQ(decoded.GetHeight(), c.expected[8]);
        // Unscaled, the stored bytes are the source's own.
        if (c.expected[7] == 40) {
            EXPECT_EQ(stored, png);
        }
    }
}

// Scaling is switched on between displays of different sizes, so an image that could be read would
// change. One that cannot must neither end the conversion nor lose a byte, and its stored sizes
// stay unscaled as well.
TEST(SetupConversion, AnImageThatDoesNotDecodeIsCopiedWhole)
{
    ensureImageHandlers();
    SourceStore store(4);
    // Begins like a PNG file but ends before even the eight-byte signature is complete, so it
    // cannot be read as one.
    const std::vector<std::uint8_t> junk = {0x89, 'P', 'N', 'G', 1, 2, 3};
    const OB5_Item bitmap = append(store.setup, TID_BITMAP);
    storeData(bitmap, junk);
    // Raw pixels announced far beyond what the data holds.
    setU16(bitmap, VID_SIZEX, 0xFFFF);
    setU16(bitmap, VID_SIZEY, 0xFFFF);

    const Converted result = convertStore(store, 3, true);
    ASSERT_TRUE(result.finished);
    const OB5_Item copy = OB5_getItem(result.setup, TID_BITMAP, OB5_getItemCount(result.setup, TID_BITMAP) - 1);
    // The deep comparison covers the data, its byte count and both sizes in one go.
    EXPECT_TRUE(Obsidia5::itemsEqualDeep(copy, bitmap));
}

TEST(SetupConversion, ChannelsComeWithTheirSensorsOrAreSkippedWithTheReason)
{
    SourceStore store(4);
    // A predefined channel the target also defines takes the source's values; one it lacks
    // is reported.
    OB5_Item shared = nullptr;
    // A second store of the target type, made just to learn which predefined channels it defines.
    // The conversion further down makes its own target and does not touch this one.
    const ConversionTarget target = makeConversionTarget(22);
    const OB5_Item targetSetup = OB5_getItem(OB5_getRoot(target.session.handle()), target.setupTypeId, 0);
    // Stops at the first predefined channel present in both stores. The event manager is passed
    // over because it has a test of its own.
    for (std::int32_t i = 0; i < OB5_getItemCount(store.setup, TID_OUTPUT) && !shared; ++i) {
        const OB5_Item channel = OB5_getItem(store.setup, TID_OUTPUT, i);
        std::uint8_t predefined = 0;
        OB5_getValue(channel, VID_PREDEFINED, &predefined, 1);
        if (predefined && name(channel) != "EVENT MGR" && child(targetSetup, TID_OUTPUT, name(channel).c_str()))
            shared = channel;
    }
    ASSERT_TRUE(shared);
    // Marks the source's channel with a value to look for, so that the check below tells a
    // taken-over channel from the target's untouched default.
    setDouble(shared, VID_MIN, 12.5);
    const OB5_Item own = append(store.setup, TID_OUTPUT, "SOURCE ONLY");
    // Flagged as predefined by hand under a name the target does not define, which leads to the
    // informational message and not to a warning.
    setByte(own, VID_PREDEFINED, 1);

    // Has no reference 65, the link from a channel to its sensor, which is the case reported as a
    // missing sensor.
    append(store.setup, TID_OUTPUT, "NoSensor");
    const OB5_Item maths = append(store.setup, TID_MATHS, "Sum");
    // The channel is complete, but its sensor is of a type the target does not take. Channel and
    // sensor must both stay out, so that no unused sensor is left in the result.
    OB5_createReference(append(store.setup, TID_OUTPUT, "Calc"), 65, VID_NAME, maths);
    const OB5_Item scalar = append(store.setup, TID_SCALAR, "Gain");
    // Two channels on one sensor: a conversion that copied the sensor once per channel would end
    // up with two items named 'Gain'.
    OB5_createReference(append(store.setup, TID_OUTPUT, "First"), 65, VID_NAME, scalar);
    OB5_createReference(append(store.setup, TID_OUTPUT, "Second"), 65, VID_NAME, scalar);

    const Converted result = convertStore(store, 22, false);
    ASSERT_TRUE(result.finished);
    double min = 0.0;
    OB5_getValue(child(result.setup, TID_OUTPUT, name(shared).c_str()), VID_MIN, &min, sizeof min);
    EXPECT_EQ(min, 12.5);
    EXPECT_TRUE(result.has(Level::Info,
                           "Skipped predefined channel 'SOURCE ONLY'; The target setup type does not define it."));
    EXPECT_FALSE(child(result.setup, TID_OUTPUT, "SOURCE ONLY"));
    EXPECT_TRUE(result.has(Level::Warning, "Output 'NoSensor' skipped: Missing sensor"));
    EXPECT_TRUE(result.has(Level::Warning,
                           "Output 'Calc' skipped: Sensor type not supported (" + std::to_string(TID_MATHS) + ")"));
    EXPECT_FALSE(child(result.setup, TID_OUTPUT, "Calc"));
    EXPECT_FALSE(child(result.setup, TID_MATHS, "Sum"));
    // Both channels use the one sensor that came along.
    std::int32_t gains = 0;
    // Adds up comparisons, where a match counts as 1, so that a second copy would show as 2.
    for (std::int32_t i = 0; i < OB5_getItemCount(result.setup, TID_SCALAR); ++i)
        gains += name(OB5_getItem(result.setup, TID_SCALAR, i)) == "Gain";
    EXPECT_EQ(gains, 1);
    for (const char* channel : {"First", "Second"}) {
        const OB5_Item copy = child(result.setup, TID_OUTPUT, channel);
        ASSERT_TRUE(copy) << channel;
        EXPECT_EQ(name(OB5_getReference(copy, 65)), "Gain") << channel;
        // The reference must lead to the copy in the target's own store. Comparing names alone
        // would not notice a link that still points into the source.
        EXPECT_EQ(OB5_getItemSession(OB5_getReference(copy, 65)), result.session.handle());
    }
}

// A warning gauge fed by a channel with a function table ends up on a new modifier channel, which
// refers to the table's source channel and to a colour map made from the table. The cases cover a
// shared table, a table with equal raws, a channel without a source and a channel that other
// gauges use too.
TEST(SetupConversion, ColourTablesOfWarningGaugesBecomeColourMaps)
{
    SourceStore store(4);
    const std::uint16_t warning = 12;
    ASSERT_TRUE(makeConversionTarget(22).display.supportedGaugeTypeSet.contains(warning));
    // Makes a sensor whose pairs map a raw value to a colour. The colour is a number stored as a
    // double, so 0xFF0000 later comes out as red 255, green 0 and blue 0.
    const auto table = [&](const char* sensorName, std::initializer_list<std::pair<double, double>> pairs) {
        const OB5_Item sensor = append(store.setup, TID_FUNCTION, sensorName);
        for (const auto& [raw, real] : pairs) {
            const OB5_Item pair = append(sensor, TID_FT_IOPAIR);
            setDouble(pair, VID_FTI_DOUBLE, raw);
            setDouble(pair, VID_FTO_DOUBLE, real);
        }
        return sensor;
    };
    const OB5_Item speed = append(store.setup, TID_OUTPUT, "Speed");
    // A scalar sensor, which the target accepts, so that 'Speed' itself is carried over and the
    // modifiers have a channel to refer to.
    OB5_createReference(speed, 65, VID_NAME, append(store.setup, TID_SCALAR, "SpeedGain"));
    // Reference 65 leads to the sensor and reference 1 to the channel that supplies its input.
    // Leaving out the second makes a table without a source.
    const auto colourChannel = [&](const char* channelName, OB5_Item sensor, OB5_Item source) {
        const OB5_Item channel = append(store.setup, TID_OUTPUT, channelName);
        OB5_createReference(channel, 65, VID_NAME, sensor);
        if (source)
            OB5_createReference(channel, 1, VID_NAME, source);
        return channel;
    };
    // The raws are given out of order, 0, 10, 5, so the breakpoints are right only if the
    // conversion sorts them.
    const OB5_Item palette = colourChannel("Palette", table("Colours", {{0, 0xFF0000}, {10, 0x00FF00}, {5, 0x0000FF}}), speed);
    const OB5_Item flat = colourChannel("Flat", table("Level", {{5, 0x102030}, {5, 0x405060}}), speed);
    const OB5_Item sourceless = colourChannel("Lost", table("Nowhere", {{0, 1}}), nullptr);
    const OB5_Item mixed = colourChannel("Mixed", table("Shared", {{0, 1}}), speed);

    const OB5_Item page = screen(store.setup, 1);
    // A gauge counts as a colour warning here by its kind together with the flag. 'MixedOther' has
    // the kind but not the flag, so its channel is also in ordinary use.
    const auto warningGauge = [&](const char* gaugeName, OB5_Item channel, std::uint16_t kind = 12, bool flag = true) {
        const OB5_Item gauge = append(page, TID_GAUGE, gaugeName);
        setU16(gauge, VID_GAUGE, kind);
        setByte(gauge, VID_BOOL, flag ? 1 : 0);
        OB5_createReference(gauge, 66, VID_NAME, channel);
        return gauge;
    };
    // Same name and same channel twice, which forces the modifier names to be told apart by number
    // while the colour map is shared.
    warningGauge("Warn", palette);
    warningGauge("Warn", palette);
    warningGauge("Even", flat);
    warningGauge("Orphan", sourceless);
    warningGauge("MixedWarn", mixed);
    warningGauge("MixedOther", mixed, warning, false);

    const Converted result = convertStore(store, 22, false);
    ASSERT_TRUE(result.finished);
    // This longer ending belongs to channels used by flagged warning gauges alone. 'Mixed' also
    // feeds a gauge without the flag, so its message stops after the type number, even though
    // 'MixedWarn' still gets a modifier.
    const std::string mapped = "Sensor type not supported (" + std::to_string(TID_FUNCTION) +
                               "), channel will be converted to colour map.";
    for (const char* channel : {"Palette", "Flat", "Lost"})
        EXPECT_TRUE(result.has(Level::Warning, std::string("Output '") + channel + "' skipped: " + mapped)) << channel;
    EXPECT_TRUE(result.has(Level::Warning, "Output 'Mixed' skipped: Sensor type not supported (" +
                                               std::to_string(TID_FUNCTION) + ")"));

    // Each gauge its own hidden modifier, the smallest free number first.
    const OB5_Item targetPage = screen(result.setup, 1);
    for (const char* modifierName : {"Warn.Modifier.1", "Warn.Modifier.2", "Even.Modifier.1", "MixedWarn.Modifier.1"}) {
        SCOPED_TRACE(modifierName);
        const OB5_Item modifier = child(result.setup, TID_OUTPUT, modifierName);
        ASSERT_TRUE(modifier);
        std::uint8_t mod = 0;
        OB5_getValue(modifier, VID_RZ_MOD_TYPE, &mod, 1);
        EXPECT_EQ(mod, 2);
        std::uint8_t hidden = 0;
        OB5_getValue(modifier, VID_HIDDEN, &hidden, 1);
        EXPECT_EQ(hidden, 1);
        std::int32_t style = 0;
        OB5_getValue(modifier, VID_COLOUR_GRADIENT, &style, sizeof style);
        EXPECT_EQ(style, ColourMap::SharedPreset);
        EXPECT_EQ(OB5_getTid(OB5_getReference(modifier, 65), nullptr), TID_COLOUR_GRADIENT);
        // The modifier is fed by the source of the old table channel, not by the table channel,
        // which is not carried over.
        EXPECT_EQ(name(OB5_getReference(modifier, 1)), "Speed");
    }
    std::vector<std::string> gaugeChannels;
    for (std::int32_t i = 0; i < OB5_getItemCount(targetPage, TID_GAUGE); ++i) {
        const OB5_Item gauge = OB5_getItem(targetPage, TID_GAUGE, i);
        if (name(gauge) == "Warn")
            gaugeChannels.push_back(name(OB5_getReference(gauge, 66)));
    }
    // Numbers are given in the order of the gauges on the page, so the first 'Warn' has 1 and the
    // second 2.
    EXPECT_EQ(gaugeChannels, (std::vector<std::string>{"Warn.Modifier.1", "Warn.Modifier.2"}));
    EXPECT_TRUE(result.has(Level::Info, "Converted colour function table to colour map for gauge 'Warn'"));
    // 'Lost' has no source channel, so there is nothing a modifier could refer to. The gauge is
    // reported and no modifier is made for it.
    EXPECT_TRUE(result.has(Level::Warning, "Failed to find source for gauge 'Orphan'"));
    EXPECT_FALSE(child(result.setup, TID_OUTPUT, "Orphan.Modifier.1"));

    // One preset per table, whatever the number of gauges.
    std::int32_t presets = 0;
    for (std::int32_t i = 0; i < OB5_getItemCount(result.setup, TID_COLOUR_GRADIENT); ++i)
        presets += name(OB5_getItem(result.setup, TID_COLOUR_GRADIENT, i)) == "Colours";
    EXPECT_EQ(presets, 1);
    ColourMap colours;
    colours.readFromStorageItem(child(result.setup, TID_COLOUR_GRADIENT, "Colours"));
    // The range runs from the lowest raw to the highest, here 0 to 10. A breakpoint's position is
    // its share of that range, so raw 5 lies at 5 / 10 = 0.5 and blue moves to the middle although
    // it was entered last.
    EXPECT_EQ(colours.start, 0.0);
    EXPECT_EQ(colours.end, 10.0);
    ASSERT_EQ(colours.breakpoints.size(), 3u);
    EXPECT_EQ(colours.breakpoints[0].colour, ColourMapColour(255, 0, 0, 255));
    EXPECT_EQ(colours.breakpoints[1].position, 0.5);
    EXPECT_EQ(colours.breakpoints[1].colour, ColourMapColour(0, 0, 255, 255));
    EXPECT_EQ(colours.breakpoints[2].position, 1.0);
    // Equal raws: every breakpoint at the start of a range one raw wide, no NaN.
    ColourMap level;
    level.readFromStorageItem(child(result.setup, TID_COLOUR_GRADIENT, "Level"));
    EXPECT_EQ(level.start, 5.0);
    // The range 5 to 5 is widened to 5 to 6, so the division is by 1 and both positions are (5 -
    // 5) / 1 = 0.
    EXPECT_EQ(level.end, 6.0);
    ASSERT_EQ(level.breakpoints.size(), 2u);
    for (const ColourMapBreakpoint& breakpoint : level.breakpoints)
        EXPECT_EQ(breakpoint.position, 0.0);
    // Starts at -1, which neither limit can be, so a value missing from the modifier fails the
    // checks.
    double min = -1;
    double max = -1;
    const OB5_Item even = child(result.setup, TID_OUTPUT, "Even.Modifier.1");
    OB5_getValue(even, VID_MIN, &min, sizeof min);
    OB5_getValue(even, VID_MAX, &max, sizeof max);
    // The modifier channel takes its limits from the colour map, including the widened end.
    EXPECT_EQ(min, 5.0);
    EXPECT_EQ(max, 6.0);
}

// Going from type 4 to type 2 meets several limits of the smaller display at once. What does not
// fit is left out with a warning that names it, and what fits is carried over.
TEST(SetupConversion, ScreensCanConnectionsAndTheEventManager)
{
    SourceStore store(4);
    const std::uint16_t kind = commonGaugeKind(4, 2);
    ASSERT_NE(kind, 0);
    std::uint16_t missing = 50;
    // The source must really have the screen, or its absence from the result would prove nothing.
    ASSERT_TRUE(screen(store.setup, missing));
    setU16(append(screen(store.setup, missing), TID_GAUGE, "Far"), VID_GAUGE, kind);
    // A gauge kind the target does not draw.
    std::uint16_t unsupported = 0;
    const DisplayDefinition target = makeConversionTarget(2).display;
    // Runs through the whole set and keeps the last match. If the target draws them all it stays
    // 0, and the checks that depend on it are skipped.
    for (const std::uint16_t k : store.source.display.supportedGaugeTypeSet)
        if (!target.supportedGaugeTypeSet.contains(k) && k != 10 && k != 30)
            unsupported = k;
    if (unsupported != 0)
        setU16(append(screen(store.setup, 1), TID_GAUGE, "Odd"), VID_GAUGE, unsupported);
    setU16(append(screen(store.setup, 1), TID_GAUGE, "Kept"), VID_GAUGE, kind);
    const std::int32_t connections = OB5_getItemCount(store.setup, TID_CONNECTION);
    const OB5_Item manager = child(store.setup, TID_OUTPUT, "EVENT MGR");
    ASSERT_TRUE(manager);
    setDouble(manager, VID_MAX, 77.0);
    // The lookup finds the manager itself, so this reference points back at its own channel, a
    // loop the conversion has to copy without following it for ever.
    OB5_createReference(manager, 40, VID_NAME, child(store.setup, TID_OUTPUT, "EVENT MGR"));

    const Converted result = convertStore(store, 2, false);
    ASSERT_TRUE(result.finished);
    EXPECT_FALSE(screen(result.setup, missing));
    EXPECT_TRUE(result.has(Level::Warning, "Target display type does not have screen '50'"));
    EXPECT_TRUE(child(screen(result.setup, 1), TID_GAUGE, "Kept"));
    if (unsupported != 0) {
        EXPECT_TRUE(result.has(Level::Warning,
                               "Target display type does not support gauge 'Odd' (" + std::to_string(unsupported) + ")"));
        EXPECT_FALSE(child(screen(result.setup, 1), TID_GAUGE, "Odd"));
    }
    const std::int32_t targetConnections = OB5_getItemCount(result.setup, TID_CONNECTION);
    // Without a surplus of connections in the source the warnings below would not be tested.
    ASSERT_LT(targetConnections, connections);
    for (std::int32_t i = 0; i < connections; ++i) {
        const std::string text = "Target display type does not have CAN channel '" + std::to_string(i + 1) + "'";
        // Works in both directions: a warning for each connection beyond the target's count and
        // none for those within it. The index starts at 0 and the text at 1, so with two
        // connections in the target the first one reported is '3'.
        EXPECT_EQ(result.has(Level::Warning, text), i >= targetConnections) << text;
        if (i < targetConnections) {
            EXPECT_TRUE(Obsidia5::itemsEqualDeep(OB5_getItem(result.setup, TID_CONNECTION, i),
                                                 OB5_getItem(store.setup, TID_CONNECTION, i)));
        }
    }
    const OB5_Item converted = child(result.setup, TID_OUTPUT, "EVENT MGR");
    ASSERT_TRUE(converted);
    double max = 0;
    OB5_getValue(converted, VID_MAX, &max, sizeof max);
    EXPECT_EQ(max, 77.0);
    const std::int32_t references = OB5_getItemCount(manager, TID_REFERENCE);
    // The target's manager may bring more references than the source's. Those of the source must
    // fill the first places, in the same order, for the comparison by index to hold.
    ASSERT_GE(OB5_getItemCount(converted, TID_REFERENCE), references);
    for (std::int32_t i = 0; i < references; ++i)
        EXPECT_TRUE(OB5_areValuesEqual(OB5_getItem(converted, TID_REFERENCE, i), OB5_getItem(manager, TID_REFERENCE, i)))
            << i;
}

// Goes through convert(), which also saves the result: it returns the path of the new file,
// returns nothing after a stop, and throws when the file cannot be written.
TEST(SetupConversion, SavesBesideTheSourceOrNothingWhenStoppedOrRefused)
{
    testsupport::TempDir folder;
    SourceStore store(1);
    store.source.filePath = kelm::String((folder.path() / "Dash.px76.ksm").string());
    // Makes a fresh conversion and target per call. The store is captured by reference, so the
    // path changed near the end is seen by the next call. The empty log callback shows that a
    // conversion also runs with nobody listening.
    const auto conversion = [&] {
        return std::make_unique<SetupConversion>(store.source, makeConversionTarget(9),
                                                 SetupConversion::LogCallback(), true);
    };
    // Both endings of 'Dash.px76.ksm' are dropped before the new name is put together, so '.px76'
    // does not remain in the middle.
    const fs::path expected = folder.path() / ("Dash Converted." + setupExtension(9).toUtf8());

    // Stopped before or on the way: no path, no file.
    auto stopped = conversion();
    // The stop comes before convert() is called and must still count when it begins.
    stopped->stop();
    EXPECT_FALSE(stopped->convert());
    EXPECT_TRUE(fs::is_empty(folder.path()));

    const std::optional<kelm::String> path = conversion()->convert();
    ASSERT_TRUE(path);
    EXPECT_EQ(fs::path(path->toUtf8()), expected);
    // Opening the file again shows that a complete setup of the new type was written, not merely
    // that a file exists.
    const std::shared_ptr<SetupModel> opened = openSetupModel(*path);
    EXPECT_EQ(opened->displayDefinition().displayTypeId, 9);
    // The first result is still in the folder, so this run has to choose a free name instead of
    // overwriting it.
    const std::optional<kelm::String> again = conversion()->convert();
    ASSERT_TRUE(again);
    EXPECT_NE(*again, *path);
    EXPECT_EQ(fs::path(again->toUtf8()).parent_path(), folder.path());

    // A folder that cannot take the file (its "folder" is a file; a read-only folder does not
    // stop a test run as root): the engine's error, and nothing left behind.
    const fs::path locked = folder.path() / "locked";
    fs::create_directory(locked);
    std::ofstream(locked / "notafolder") << "x";
    store.source.filePath = kelm::String((locked / "notafolder" / "Dash.px76.ksm").string());
    EXPECT_THROW(conversion()->convert(), kelm::Exception);
    // The one entry left is 'notafolder' itself; a partly written file would make it two.
    EXPECT_EQ(std::distance(fs::directory_iterator(locked), fs::directory_iterator()), 1);
}
