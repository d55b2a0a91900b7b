// The text base through a small kind of its own: justification against the anchor while the
// text changes, the nine directions (and stored values beyond them), the colour modes and their
// undo steps, the direct colour, and the repairs of the setup check and of loading.
#include "gauges/setup_gaugetext.h"

#include "channels/setup_channelfiltermodel.h"
#include "document/setup_checkmodel.h"
#include "document/setup_colourmap.h"
#include "fonts/setup_fontmanager.h"

#include "gauges/test_gaugetextsupport.h"

#include "base/kelm_miscexceptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <set>
#include <memory>
#include <string>
#include <vector>

namespace {

using gaugetest::White;
using gaugetest::WhitePixel;
using rendertest::inked;
using rendertest::Pixels;

// Code 7 while a test runs: the text base with a text set by the test.
class ProbeText : public TextBaseGauge
{
public:
    static constexpr std::uint16_t Code = 7;

    ProbeText(GaugeModel* model, const ItemPtr& item, std::uint16_t code) : TextBaseGauge(model, item, code) {}

    kelm::String classId() const override { return kelm::String(L"gaugeClass/Text"); }
    kelm::String icon(const kelm::String& suffix) const override { return kelm::String(L"p") + suffix; }
    kelm::String svgIcon() const override { return kelm::String(L"p.svg"); }
    void initDefaults(const GaugeRect& /*rectangle*/) override {}
    GaugeSize defaultSize() const override { return {30, 30}; }
    kelm::String description() const override { return {}; }
    void defineProperties(kelm::Properties& properties) override
    {
        defineNameProperties(properties);
        addJustifyProperty(properties);
        if (valueModes)
            addValueColourModeProperties(properties);
        else
            addTextColourModeProperties(properties);
    }

    void show(const char* text)
    {
        setTextValue(kelm::String::fromUtf8(text));
        updateLayout();
    }
    void anchor(bool on) { setLeftAnchored(on); }

    // The value gauge's modes in place of the text kinds'.
    bool valueModes = false;
};

class TextBaseTest : public gaugetest::TextKindFixture
{
protected:
    void SetUp() override
    {
        TextKindFixture::SetUp();
        m_item = addItem(ProbeText::Code, "Probe", {{200, 100}, {10, 10}});
        m_item->deleteValue(VID_SIZEX);
        m_item->deleteValue(VID_SIZEY);
        toItem(kelm::GaugeFont(L"DejaVu Sans", 12), *m_item);
        makeModel();
        m_gauge = std::dynamic_pointer_cast<ProbeText>(top(0));
        ASSERT_NE(m_gauge, nullptr);
        m_gauge->setTextColour(White);
    }
    void TearDown() override
    {
        m_gauge.reset();
        TextKindFixture::TearDown();
    }
    std::vector<std::string> rowNames()
    {
        std::vector<std::string> names;
        kelm::FlatPropertyModel& list = m_gauge->properties().flatList();
        for (int row = 0; row < list.rowCount(kelm::ModelIndex()); ++row)
            names.push_back(list.rowAt(row)->property->name().toUtf8());
        return names;
    }
    kelm::Property* row(const char* id)
    {
        kelm::FlatPropertyModel& list = m_gauge->properties().flatList();
        for (int r = 0; r < list.rowCount(kelm::ModelIndex()); ++r) {
            if (list.rowAt(r)->property->name().toUtf8() == id)
                return list.rowAt(r)->property.get();
        }
        return nullptr;
    }
    std::int16_t storedX() { return m_item->storedValueTP<std::int16_t>(VID_POSX).value_or(-1); }

    gaugetest::KindScope m_probe{ProbeText::Code, [](GaugeModel* model, const kelm::RCPtr<SetupItem>& item, std::uint16_t code) {
                          return std::make_shared<ProbeText>(model, item, code);
                      }};
    kelm::RCPtr<SetupItemImpl> m_item;
    std::shared_ptr<ProbeText> m_gauge;
};

// Growing text: an anchor point keeps x and the box grows away from the justification; a
// left-anchored gauge keeps its justified edge and moves x instead.
TEST_F(TextBaseTest, GrowingTextKeepsTheJustifiedEdge)
{
    struct Case
    {
        kelm::GaugeJustify justify;
        bool anchored;
    } cases[] = {
        {kelm::GaugeJustify::Left, false},  {kelm::GaugeJustify::Centre, false}, {kelm::GaugeJustify::Right, false},
        {kelm::GaugeJustify::Left, true},   {kelm::GaugeJustify::Centre, true},  {kelm::GaugeJustify::Right, true},
    };
    for (const Case& c : cases) {
        m_gauge->anchor(c.anchored);
        m_gauge->show("ab");
        m_gauge->setJustify(c.justify);
        const GaugeRect before = m_gauge->rectangle();
        const int x = m_gauge->storedPosition().x;
        m_gauge->show("abcdefgh");
        const GaugeRect after = m_gauge->rectangle();
        const std::string label = std::to_string(static_cast<int>(c.justify)) + (c.anchored ? " anchored" : "");
        ASSERT_GT(after.size.width, before.size.width) << label;
        const int growth = after.size.width - before.size.width;
        if (!c.anchored) {
            EXPECT_EQ(m_gauge->storedPosition().x, x) << label;
            EXPECT_EQ(storedX(), x) << label;
        }
        switch (c.justify) {
        case kelm::GaugeJustify::Left:
            EXPECT_EQ(after.position.x, before.position.x) << label;
            break;
        case kelm::GaugeJustify::Centre:
            EXPECT_EQ(after.position.x, c.anchored ? before.position.x + before.size.width / 2 - after.size.width / 2
                                                   : x - after.size.width / 2)
                << label;
            break;
        default:
            EXPECT_EQ(after.position.x + after.size.width, before.position.x + before.size.width) << label;
            if (c.anchored) {
                EXPECT_EQ(m_gauge->storedPosition().x, x - growth) << label;
                EXPECT_EQ(storedX(), x - growth) << label;
            }
            break;
        }
        EXPECT_FALSE(m_item->hasValue(VID_SIZEX)) << "the size follows the text and is not stored";
    }
}

// Switching the justification keeps the drawn box where it is, except while importing.
TEST_F(TextBaseTest, ChangingTheJustificationKeepsTheBox)
{
    m_gauge->show("abcdef");
    const int width = m_gauge->size().width;
    const GaugeRect box = m_gauge->rectangle();
    m_gauge->setJustify(kelm::GaugeJustify::Right);
    EXPECT_EQ(m_gauge->rectangle(), box);
    EXPECT_EQ(storedX(), 200 + width);
    EXPECT_EQ(m_item->storedValueTP<std::uint8_t>(VID_JUSTIFY), std::uint8_t{2});
    EXPECT_EQ(lastStep(), "Gauge Property Change");

    m_setup->setImportInProgress(true);
    m_gauge->setJustify(kelm::GaugeJustify::Left);
    m_setup->setImportInProgress(false);
    EXPECT_EQ(m_gauge->storedPosition().x, 200 + width) << "an import keeps the stored x";
}

TEST_F(TextBaseTest, JustifyOffsetsTruncateAndUnknownValuesCountAsLeft)
{
    struct Case
    {
        std::uint8_t justify;
        int width;
        int offset;
    } cases[] = {{0, 7, 0}, {1, 7, -3}, {1, 8, -4}, {2, 7, -7}, {3, 7, 0}, {255, 7, 0}};
    for (const Case& c : cases) {
        m_item->insertValueT(VID_JUSTIFY, c.justify);
        m_gauge->reload();
        EXPECT_EQ(m_gauge->justifyOffset(c.width), c.offset) << int(c.justify);
    }
    m_gauge->anchor(true);
    EXPECT_EQ(m_gauge->justifyOffset(9), 0) << "left-anchored";
}

// The extent rules: whole text, exchanged for the rotations, one line per character for Up,
// Down and values beyond the table.
TEST_F(TextBaseTest, TheExtentFollowsTheDirection)
{
    const kelm::GaugeFont font = m_gauge->font();
    const auto [whole, lineHeight] = measured(font, kelm::String(L"Wi."));
    const int widest = measured(font, kelm::String(L"W")).first.GetWidth();
    struct Case
    {
        std::uint8_t direction;
        GaugeSize extent;
    } cases[] = {
        {0, {whole.GetWidth(), whole.GetHeight()}}, {1, {whole.GetWidth(), whole.GetHeight()}},
        {2, {widest, 3 * lineHeight}},              {3, {widest, 3 * lineHeight}},
        {4, {whole.GetWidth(), whole.GetHeight()}}, {5, {whole.GetWidth(), whole.GetHeight()}},
        {6, {whole.GetHeight(), whole.GetWidth()}}, {7, {whole.GetHeight(), whole.GetWidth()}},
        {8, {whole.GetWidth(), whole.GetHeight()}}, {9, {widest, 3 * lineHeight}},
        {200, {widest, 3 * lineHeight}},
    };
    m_gauge->show("Wi.");
    for (const Case& c : cases) {
        m_gauge->setDirection(static_cast<kelm::GaugeDirection>(c.direction));
        EXPECT_EQ(m_gauge->textExtent(), c.extent) << int(c.direction);
        EXPECT_EQ(m_gauge->size(), c.extent) << int(c.direction);
    }
}

// The measures of a font are kept: after every change of the text (back to one measured
// before, or past the texts a font keeps), of the font (its size, face or crop) and after its
// undo and redo (which load the gauge again), the gauge's extent and size are what a font
// manager made afresh measures.
TEST_F(TextBaseTest, TheExtentIsAFreshMeasureAfterEveryChange)
{
    const auto fresh = [&] {
        FontManagerWx fonts(nullptr, FontManagerWx::Mode::Screen);
        const TextExtent e = fonts.metrics(m_gauge->font())->textExtent(m_gauge->text());
        return GaugeSize{e.width, e.height};
    };
    const auto check = [&](const std::string& what) {
        EXPECT_EQ(m_gauge->textExtent(), fresh()) << what;
        EXPECT_EQ(m_gauge->size(), fresh()) << what;
    };
    for (const char* text : {"Ab", "Gauge", "Ab", "Gauge", "Wide text", "Ab"}) {
        m_gauge->show(text);
        check(text);
    }
    for (int i = 0; i < 70; ++i)
        m_gauge->show(("T" + std::string(static_cast<std::size_t>(i), 'W')).c_str());
    check("after many texts");
    m_gauge->show("Ab");
    check("a text measured before many others");

    kelm::GaugeFont cropped = m_gauge->font();
    cropped.cropY = 31;
    kelm::GaugeFont bold = m_gauge->font();
    bold.style = kelm::GaugeFont::Bold;
    const kelm::GaugeFont fonts[] = {kelm::GaugeFont(L"DejaVu Sans", 20), kelm::GaugeFont(L"DejaVu Serif", 20), cropped, bold};
    for (const kelm::GaugeFont& font : fonts) {
        const std::string what = font.keyText().toUtf8() + " crop " + std::to_string(font.cropY);
        m_gauge->setFont(font);
        ASSERT_EQ(m_gauge->font(), font) << what;
        check(what);
        m_history.undo();
        check(what + " undone");
        m_history.redo();
        check(what + " redone");
        m_gauge->show("Gauge");
        check(what + " another text");
        m_gauge->show("Ab");
        check(what + " the text before");
    }
}

// Bitmap fonts draw the transformed directions untransformed, which shows each start point
// as the shift of the plain drawing.
TEST_F(TextBaseTest, EachTransformedDirectionStartsAtItsPoint)
{
    m_gauge->show("Ab");
    const Pixels plain = inked(drawnText(*m_gauge, 120, 120, {50, 50}, "text-base-right"));
    ASSERT_FALSE(plain.empty());
    const wxSize e = measured(m_gauge->font(), kelm::String(L"Ab")).first;
    struct Case
    {
        kelm::GaugeDirection direction;
        int dx;
        int dy;
    } cases[] = {
        {kelm::GaugeDirection::FlipX, e.GetWidth(), 0},
        {kelm::GaugeDirection::FlipY, 0, -e.GetHeight()},
        {kelm::GaugeDirection::RotateCW, 0, -e.GetHeight()},
        {kelm::GaugeDirection::RotateCCW, e.GetHeight(), e.GetWidth() - e.GetHeight()},
        {kelm::GaugeDirection::Rotate180, e.GetWidth(), -e.GetHeight()},
    };
    for (const Case& c : cases) {
        m_gauge->setDirection(c.direction);
        const std::string name = "text-base-direction-" + std::to_string(static_cast<int>(c.direction));
        Pixels expected;
        for (const auto& [x, y] : plain)
            expected.emplace(x + c.dx, y + c.dy);
        EXPECT_EQ(inked(drawnText(*m_gauge, 120, 120, {50, 50}, name)), expected) << name;
    }
}

// Up stacks the characters from the bottom line upwards, Down from the top, each centred on
// x = 0; Left reverses them; a stored value beyond the table draws every one at the origin.
TEST_F(TextBaseTest, CharacterDirectionsPlaceEachCharacter)
{
    const kelm::GaugeFont font = m_gauge->font();
    const int lineHeight = measured(font, kelm::String(L"a")).second;
    const auto drawnAt = [&](const std::vector<std::pair<const wchar_t*, wxPoint>>& placed) {
        PixelBuffer buffer(120, 120);
        GaugeRenderer renderer(m_textFonts);
        renderer.selectTargetBitmap(buffer);
        renderer.setOrigin({50, 50});
        renderer.setFont(font, White);
        for (const auto& [text, point] : placed)
            renderer.drawText(kelm::String(text), point);
        renderer.releaseTarget();
        return inked(buffer);
    };
    const auto half = [&](const wchar_t* c) { return -(measured(font, kelm::String(c)).first.GetWidth() / 2); };
    const int mWidth = measured(font, kelm::String(L"m")).first.GetWidth();
    const int iWidth = measured(font, kelm::String(L"i")).first.GetWidth();
    // The stacked directions are one line per character high.
    const int height = 3 * lineHeight;

    struct Case
    {
        std::uint8_t direction;
        std::vector<std::pair<const wchar_t*, wxPoint>> placed;
    } cases[] = {
        {1, {{L"m", {0, 0}}, {L"i", {mWidth, 0}}, {L"W", {mWidth + iWidth, 0}}}},
        {2, {{L"W", {half(L"W"), height - lineHeight}}, {L"i", {half(L"i"), height - 2 * lineHeight}},
             {L"m", {half(L"m"), height - 3 * lineHeight}}}},
        {3, {{L"W", {half(L"W"), 0}}, {L"i", {half(L"i"), lineHeight}}, {L"m", {half(L"m"), 2 * lineHeight}}}},
        {9, {{L"W", {0, 0}}, {L"i", {0, 0}}, {L"m", {0, 0}}}},
        {255, {{L"W", {0, 0}}, {L"i", {0, 0}}, {L"m", {0, 0}}}},
    };
    for (const Case& c : cases) {
        m_item->insertValueT(VID_DIRECTION, c.direction);
        m_gauge->reload();
        m_gauge->show("Wim");
        const std::string name = "text-base-characters-" + std::to_string(int(c.direction));
        EXPECT_EQ(inked(drawnText(*m_gauge, 120, 120, {50, 50}, name)), drawnAt(c.placed)) << name;
    }
}

TEST_F(TextBaseTest, AGaugeWithoutFontDrawsNothing)
{
    m_item->deleteValue(VID_FONT);
    m_gauge->reload();
    EXPECT_FALSE(m_gauge->font().isValid());
    m_gauge->show("Ab");
    EXPECT_EQ(m_gauge->textExtent(), (GaugeSize{0, 0}));
    EXPECT_TRUE(inked(drawnText(*m_gauge, 40, 40, {0, 0}, "text-base-no-font")).empty());
}

// Each mode change is one undo step; the rows of the new mode replace the old ones.
TEST_F(TextBaseTest, ColourModesWriteTheirSettingsInOneStep)
{
    const kelm::GuardedPtr<Channel> rpm = numericChannel("RPM");
    ASSERT_TRUE(rpm);
    EXPECT_EQ(m_gauge->textColourMode(), TextColourMode::Normal);
    const std::uint32_t steps = m_history.undoPosition();

    m_gauge->setTextColourMode(TextColourMode::Logic);
    EXPECT_EQ(m_gauge->textColourMode(), TextColourMode::Logic);
    EXPECT_EQ(m_history.undoPosition(), steps + 1);
    ASSERT_TRUE(m_gauge->colourModeInput());
    const kelm::RefCountedGuardedPtr<ChannelFilterModel> numeric =
        m_setup->channelFilterModel(ChannelFilterFlags(ChannelFilterFlag::NumericOutput));
    EXPECT_EQ(m_gauge->colourModeInput()->resolved(), numeric->asKind(kelm::GuardedPtr<Channel>(numeric->channelAt(0)))->resolved())
        << "the first numeric channel";
    EXPECT_EQ(m_item->storedValueTP<std::uint8_t>(VID_BOOL), std::uint8_t{0});
    EXPECT_EQ(m_gauge->alarmColour(), m_page->defaults().warning) << "the page's warning colour";
    const std::vector<std::string> logicRows = rowNames();
    EXPECT_EQ(logicRows, (std::vector<std::string>{"gauge/name", "gauge/displayName", "gauge/textJustify",
                                                   "gauge/colourMode", "gauge/colourModeInput", "gauge/alarmColour",
                                                   "gauge/alarmFlash"}));

    // Normal drops the input but leaves the direct flag and the alarm colour.
    m_gauge->setTextColourMode(TextColourMode::Normal);
    EXPECT_EQ(m_history.undoPosition(), steps + 2);
    EXPECT_EQ(m_gauge->textColourMode(), TextColourMode::Normal);
    EXPECT_FALSE(m_item->getReference(TextBaseGauge::ColourModeInputReference));
    EXPECT_TRUE(m_item->hasValue(VID_BOOL));
    EXPECT_TRUE(m_item->hasValue(VID_WARNING_RGB));
    EXPECT_EQ(rowNames().size(), 4U);

    m_gauge->setTextColourMode(TextColourMode::Normal);
    EXPECT_EQ(m_history.undoPosition(), steps + 2) << "the same mode records nothing";
    m_history.undo();
    EXPECT_EQ(m_gauge->textColourMode(), TextColourMode::Logic);
}

TEST_F(TextBaseTest, DirectColourNeedsTheDisplay)
{
    definition().hasDirectColourDriveOnTextGauges = false;
    numericChannel("RPM");
    const std::uint32_t steps = m_history.undoPosition();
    try {
        m_gauge->setTextColourMode(TextColourMode::Direct);
        FAIL() << "no direct colour on this display";
    } catch (const kelm::PropertyError& e) {
        EXPECT_EQ(e.message().toUtf8(), "Direct colour mode not supported by the display");
    }
    EXPECT_FALSE(m_item->hasValue(VID_BOOL));
    EXPECT_FALSE(m_item->getReference(TextBaseGauge::ColourModeInputReference));
    EXPECT_EQ(m_history.undoPosition(), steps);
    const kelm::Property* mode = row("gauge/colourMode");
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->valueText().toUtf8(), "Normal");

    // The choices follow the display.
    const auto choices = [](bool direct) {
        std::vector<std::string> labels;
        for (const auto& [label, value] : textColourModeChoices(direct).entries)
            labels.push_back(label.toUtf8());
        return labels;
    };
    EXPECT_EQ(choices(false), (std::vector<std::string>{"Normal", "Logic"}));
    EXPECT_EQ(choices(true), (std::vector<std::string>{"Normal", "Logic", "Direct"}));
}

// Direct mode draws the preview as the colour: a map of style None takes its bits, a NaN
// preview is black; editing the map keeps the direct flag.
TEST_F(TextBaseTest, DirectModeDrawsThePreviewColour)
{
    definition().hasDirectColourDriveOnTextGauges = true;
    numericChannel("Colour");
    m_gauge->show("Ab");
    m_gauge->setTextColourMode(TextColourMode::Direct);
    ASSERT_EQ(m_gauge->textColourMode(), TextColourMode::Direct);
    EXPECT_EQ(m_item->storedValueTP<std::uint8_t>(VID_BOOL), std::uint8_t{1});
    EXPECT_FALSE(m_item->hasValue(VID_WARNING_RGB)) << "direct colour uses no alarm colour";

    const auto colours = [&](const std::string& name) {
        const PixelBuffer buffer = drawnText(*m_gauge, 40, 30, {2, 2}, name);
        std::set<std::uint32_t> found;
        for (const auto& [x, y] : inked(buffer)) {
            const PixelBgr p = buffer.at(x, y);
            found.insert(std::uint32_t{p.red} << 16 | std::uint32_t{p.green} << 8 | p.blue);
        }
        return found;
    };
    EXPECT_TRUE(colours("text-base-direct-nan").empty()) << "NaN draws black";
    m_gauge->setColourPreview(double(0xFF0000));
    // Red at full strength, and its own shades where the glyph edges are smoothed.
    const std::set<std::uint32_t> red = colours("text-base-direct-red");
    ASSERT_FALSE(red.empty());
    EXPECT_EQ(*red.rbegin(), 0xFF0000U);
    for (const std::uint32_t c : red)
        EXPECT_EQ(c & 0xFFFF, 0U) << std::hex << c;

    ColourMap map;
    map.style = ColourMap::None;
    map.start = 0.0;
    map.end = 100.0;
    m_gauge->setColourMap(map);
    EXPECT_EQ(m_gauge->textColourMode(), TextColourMode::Direct) << "a map edit keeps the direct flag";
    EXPECT_EQ(m_gauge->drawColour(), (GaugeColour{0xFF, 0, 0, 0xFF}));
    m_gauge->setColourPreview(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(m_gauge->drawColour(), (GaugeColour{0, 0, 0, 0xFF}));

    // Off the display's capability the flag no longer selects Direct.
    definition().hasDirectColourDriveOnTextGauges = false;
    EXPECT_EQ(m_gauge->textColourMode(), TextColourMode::Logic);
    EXPECT_EQ(m_gauge->drawColour(), White);
}

TEST_F(TextBaseTest, TheValueModesDeriveFromTheLimitAndTheInput)
{
    numericChannel("RPM");
    EXPECT_EQ(m_gauge->valueColourMode(), ValueColourMode::Normal);
    m_gauge->setValueColourMode(ValueColourMode::Limit);
    EXPECT_EQ(m_gauge->valueColourMode(), ValueColourMode::Limit);
    EXPECT_EQ(m_gauge->alarmLimit(), 0.0);
    EXPECT_TRUE(m_item->hasValue(VID_WARNING_RGB));
    m_gauge->setValueColourMode(ValueColourMode::Logic);
    EXPECT_EQ(m_gauge->valueColourMode(), ValueColourMode::Logic);
    EXPECT_FALSE(m_item->hasValue(VID_LIMITER_START));
    // A limit set in the Logic mode takes the input away.
    m_gauge->setAlarmLimit(5.0);
    EXPECT_EQ(m_gauge->valueColourMode(), ValueColourMode::Limit);
    EXPECT_FALSE(m_gauge->colourModeInput());
    m_gauge->setValueColourMode(ValueColourMode::Normal);
    EXPECT_FALSE(m_item->hasValue(VID_LIMITER_START));
}

TEST_F(TextBaseTest, AlarmFlashAndColourWriteOnlyChanges)
{
    const std::uint32_t steps = m_history.undoPosition();
    EXPECT_FALSE(m_gauge->alarmFlash());
    m_gauge->setAlarmFlash(false);
    EXPECT_EQ(m_item->storedValueTP<std::uint8_t>(VID_FLASH_ALL), std::uint8_t{0}) << "an absent flag is written";
    m_gauge->setAlarmFlash(false);
    m_gauge->setAlarmFlash(true);
    EXPECT_TRUE(m_gauge->alarmFlash());
    EXPECT_EQ(m_history.undoPosition(), steps + 2);
    EXPECT_EQ(m_gauge->alarmColour(), (GaugeColour{0, 0xFF, 0, 0xFF})) << "the built-in alarm colour";
    m_gauge->setAlarmColour(GaugeColour{1, 2, 3, 0xFF});
    m_gauge->setAlarmColour(GaugeColour{1, 2, 3, 0x10});
    EXPECT_EQ(m_history.undoPosition(), steps + 3) << "alpha is not stored";
}

// A limit beside a colour-mode input: the check removes the limit in one named step and warns.
TEST_F(TextBaseTest, TheCheckRemovesALimitBesideAColourInput)
{
    m_gauge->setColourModeInput(numericChannel("RPM"));
    m_item->insertValueT(VID_LIMITER_START, 3.0);
    const std::uint32_t steps = m_history.undoPosition();
    PassiveSetupCheckModel checks;
    m_gauge->checkSetup(checks);
    EXPECT_FALSE(m_item->hasValue(VID_LIMITER_START));
    ASSERT_EQ(checks.messages().size(), 1U);
    EXPECT_EQ(checks.messages()[0].severity, PassiveSetupCheckModel::Warning);
    const std::string text = checks.messages()[0].text.toUtf8();
    EXPECT_NE(text.find("Fixed gauge 'Probe' had both a limit and a colour mode input, removed limit for correct "
                        "functioning"),
              std::string::npos)
        << text;
    EXPECT_EQ(m_history.undoPosition(), steps + 1);
    EXPECT_EQ(lastStep(), "Fix colour mode on gauge \"Probe\"");

    PassiveSetupCheckModel again;
    m_gauge->checkSetup(again);
    EXPECT_TRUE(again.messages().empty());
}

// Opening a page whose gauge uses the alarm colour without one writes the page's warning
// colour, outside the undo history.
TEST_F(TextBaseTest, LoadingALogicGaugeWithoutAlarmColourRepairsIt)
{
    m_gauge->setTextColourMode(TextColourMode::Logic);
    numericChannel("RPM");
    m_gauge->setColourModeInput(numericChannel("Speed"));
    m_item->deleteValue(VID_WARNING_RGB);
    m_history.clearUndo();
    m_gauge.reset();
    const auto reopened = reloaded<ProbeText>();
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->textColourMode(), TextColourMode::Logic);
    EXPECT_EQ(m_item->storedValueTP<std::uint32_t>(VID_WARNING_RGB), packColour(m_page->defaults().warning));
    EXPECT_EQ(m_history.undoPosition(), 0U) << "no undo step";
}

// A setup without a channel list offers no colour-mode input: the mode stays Normal.
class TextBaseWithoutChannelsTest : public gaugetest::GaugeKindFixture
{
protected:
    gaugetest::KindScope m_probe{ProbeText::Code,
                                 [](GaugeModel* model, const kelm::RCPtr<SetupItem>& item, std::uint16_t code) {
                                     return std::make_shared<ProbeText>(model, item, code);
                                 }};
};

TEST_F(TextBaseWithoutChannelsTest, LogicFindsNoInput)
{
    addItem(ProbeText::Code, "Probe");
    makeModel();
    const auto gauge = std::dynamic_pointer_cast<ProbeText>(top(0));
    ASSERT_NE(gauge, nullptr);
    gauge->setTextColourMode(TextColourMode::Logic);
    EXPECT_FALSE(gauge->colourModeInput());
    EXPECT_EQ(gauge->textColourMode(), TextColourMode::Normal);
    gauge->setValueColourMode(ValueColourMode::Logic);
    EXPECT_EQ(gauge->valueColourMode(), ValueColourMode::Normal);
}

// A gauge item that holds only its name, position and font: every read falls back to its
// default and loading writes nothing.
TEST_F(TextBaseTest, MissingValuesReadAsTheirDefaults)
{
    kelm::RCPtr<SetupItemImpl> bare = addItem(ProbeText::Code, "Bare", {{40, 30}, {10, 10}});
    bare->deleteValue(VID_SIZEX);
    bare->deleteValue(VID_SIZEY);
    bare->setString(VID_FONT, kelm::String(L"DejaVu Sans"));
    m_gauge.reset();
    makeModel();
    const auto gauge = std::dynamic_pointer_cast<ProbeText>(top(1));
    ASSERT_NE(gauge, nullptr);
    EXPECT_FALSE(gauge->alarmFlash());
    EXPECT_FALSE(gauge->colourModeInput());
    EXPECT_EQ(gauge->alarmColour(), (GaugeColour{0, 0xFF, 0, 0xFF}));
    EXPECT_EQ(gauge->alarmLimit(), 0.0);
    EXPECT_EQ(gauge->justify(), kelm::GaugeJustify::Left);
    EXPECT_EQ(gauge->direction(), kelm::GaugeDirection::Right);
    EXPECT_EQ(gauge->textColour(), m_page->defaults().text);
    EXPECT_EQ(gauge->backgroundColour(), m_page->defaults().background);
    EXPECT_TRUE(std::isnan(gauge->colourPreview()));
    EXPECT_EQ(gauge->textColourMode(), TextColourMode::Normal);
    EXPECT_EQ(gauge->valueColourMode(), ValueColourMode::Normal);
    EXPECT_FALSE(gauge->leftAnchored());
    EXPECT_EQ(gauge->text().toUtf8(), "Bare") << "the text starts as the gauge's name";
    EXPECT_EQ(gauge->font().name.toUtf8(), "DejaVu Sans");
    EXPECT_EQ(gauge->font().size, 18) << "a font without a point size";
    EXPECT_EQ(gauge->storedPosition(), (GaugePoint{40, 30}));
    for (const std::uint16_t vid : {VID_TEXT_RGB, VID_BK_RGB, VID_JUSTIFY, VID_DIRECTION, VID_BOOL, VID_WARNING_RGB,
                                    VID_FLASH_ALL, VID_LIMITER_START, VID_SIZEX})
        EXPECT_FALSE(bare->hasValue(vid)) << "loading wrote value id " << vid;
}

// The modes are derived from the item on every call: reference 2, VID_BOOL, VID_LIMITER_START
// and the display's direct colour.
TEST_F(TextBaseTest, TheModesAreDerivedFromTheItem)
{
    const kelm::GuardedPtr<Channel> rpm = numericChannel("RPM");
    ASSERT_TRUE(rpm);
    constexpr int Absent = -1;
    struct Case
    {
        bool input;
        int flag;
        bool limit;
        bool direct;
        TextColourMode text;
        ValueColourMode value;
    } cases[] = {
        {false, Absent, false, true, TextColourMode::Normal, ValueColourMode::Normal},
        {false, 1, false, true, TextColourMode::Normal, ValueColourMode::Normal},
        {false, Absent, true, true, TextColourMode::Normal, ValueColourMode::Limit},
        {false, 1, true, true, TextColourMode::Normal, ValueColourMode::Limit},
        {true, Absent, false, true, TextColourMode::Logic, ValueColourMode::Logic},
        {true, 0, false, true, TextColourMode::Logic, ValueColourMode::Logic},
        {true, 1, false, true, TextColourMode::Direct, ValueColourMode::Direct},
        {true, 7, false, true, TextColourMode::Direct, ValueColourMode::Direct},
        {true, 1, false, false, TextColourMode::Logic, ValueColourMode::Logic},
        {true, 0, true, true, TextColourMode::Logic, ValueColourMode::Logic},
        {true, 1, true, true, TextColourMode::Direct, ValueColourMode::Direct},
    };
    int number = 0;
    for (const Case& c : cases) {
        const std::string label = "case " + std::to_string(number++);
        definition().hasDirectColourDriveOnTextGauges = c.direct;
        if (c.input)
            m_gauge->setColourModeInput(rpm);
        else
            m_item->removeReference(TextBaseGauge::ColourModeInputReference);
        if (c.flag == Absent)
            m_item->deleteValue(VID_BOOL);
        else
            m_item->insertValueT(VID_BOOL, static_cast<std::uint8_t>(c.flag));
        if (c.limit)
            m_item->insertValueT(VID_LIMITER_START, 5.0);
        else
            m_item->deleteValue(VID_LIMITER_START);
        EXPECT_EQ(m_gauge->supportsDirectColour(), c.direct) << label;
        EXPECT_EQ(m_gauge->textColourMode(), c.text) << label;
        EXPECT_EQ(m_gauge->valueColourMode(), c.value) << label;
    }
}

// Each value mode change is one undo step and one change report; the rows of the mode follow,
// and undo and redo walk the modes back and forth.
TEST_F(TextBaseTest, EachValueModeWritesItsSettingsInOneStepAndOneReport)
{
    definition().hasDirectColourDriveOnTextGauges = true;
    ASSERT_TRUE(numericChannel("RPM"));
    m_gauge->valueModes = true;
    m_gauge->refreshProperties();
    int reports = 0;
    m_gauges->gaugeChanged.connect([&](Gauge*) { ++reports; });
    const std::vector<std::string> common{"gauge/name", "gauge/displayName", "gauge/textJustify", "gauge/colourMode"};
    const auto rowsWith = [&](std::vector<std::string> extra) {
        std::vector<std::string> rows = common;
        rows.insert(rows.end(), extra.begin(), extra.end());
        return rows;
    };
    constexpr int Absent = -1;
    struct Case
    {
        ValueColourMode mode;
        int limiter;
        int flag;
        bool input;
        std::vector<std::string> rows;
    } cases[] = {
        {ValueColourMode::Limit, 0, 0, false, rowsWith({"gauge/alarmLimit", "gauge/alarmColour", "gauge/alarmFlash"})},
        {ValueColourMode::Logic, Absent, 0, true, rowsWith({"gauge/colourModeInput", "gauge/alarmColour", "gauge/alarmFlash"})},
        {ValueColourMode::Direct, Absent, 1, true,
         rowsWith({"gauge/colourDriveInput", "gauge/colourDriveColourMap", "gauge/colourPreview"})},
        {ValueColourMode::Limit, 0, 0, false, rowsWith({"gauge/alarmLimit", "gauge/alarmColour", "gauge/alarmFlash"})},
        {ValueColourMode::Normal, Absent, 0, false, common},
        {ValueColourMode::Direct, Absent, 1, true,
         rowsWith({"gauge/colourDriveInput", "gauge/colourDriveColourMap", "gauge/colourPreview"})},
    };
    const std::uint32_t start = m_history.undoPosition();
    std::vector<ValueColourMode> walked{m_gauge->valueColourMode()};
    for (const Case& c : cases) {
        const std::string label = kelm::EnumNameTable<ValueColourMode>::instance().nameOf(c.mode).toUtf8();
        reports = 0;
        const std::uint32_t steps = m_history.undoPosition();
        m_gauge->setValueColourMode(c.mode);
        EXPECT_EQ(m_gauge->valueColourMode(), c.mode) << label;
        EXPECT_EQ(m_history.undoPosition(), steps + 1) << label;
        EXPECT_EQ(lastStep(), "Gauge Property Change") << label;
        EXPECT_EQ(reports, 1) << label;
        if (c.limiter == Absent)
            EXPECT_FALSE(m_item->hasValue(VID_LIMITER_START)) << label;
        else
            EXPECT_EQ(m_item->storedValueTP<double>(VID_LIMITER_START), double(c.limiter)) << label;
        EXPECT_EQ(m_item->storedValueTP<std::uint8_t>(VID_BOOL), std::uint8_t(c.flag)) << label;
        EXPECT_EQ(static_cast<bool>(m_gauge->colourModeInput()), c.input) << label;
        EXPECT_EQ(rowNames(), c.rows) << label;
        EXPECT_TRUE(m_item->hasValue(VID_WARNING_RGB)) << label;
        walked.push_back(c.mode);
    }
    for (std::size_t i = walked.size() - 1; i > 0; --i) {
        m_history.undo();
        EXPECT_EQ(m_gauge->valueColourMode(), walked[i - 1]) << "undo to " << i - 1;
    }
    EXPECT_EQ(m_history.undoPosition(), start);
    for (std::size_t i = 1; i < walked.size(); ++i) {
        m_history.redo();
        EXPECT_EQ(m_gauge->valueColourMode(), walked[i]) << "redo to " << i;
    }
}

// Modes outside the tables only reset the colour map; nothing reads outside a table.
TEST_F(TextBaseTest, ModesOutsideTheTablesOnlyResetTheMap)
{
    definition().hasDirectColourDriveOnTextGauges = true;
    numericChannel("RPM");
    m_gauge->setTextColourMode(TextColourMode::Direct);
    ColourMap map;
    map.setStyle(ColourMap::BlueRed);
    m_gauge->setColourMap(map);
    ASSERT_EQ(m_gauge->colourMap().style, ColourMap::BlueRed);
    EXPECT_NO_THROW(m_gauge->setTextColourMode(static_cast<TextColourMode>(9)));
    EXPECT_EQ(m_gauge->colourMap(), ColourMap());
    EXPECT_TRUE(m_gauge->colourModeInput()) << "the input stays";
    m_gauge->setColourMap(map);
    EXPECT_NO_THROW(m_gauge->setValueColourMode(static_cast<ValueColourMode>(-4)));
    EXPECT_EQ(m_gauge->colourMap(), ColourMap());
    EXPECT_TRUE(m_gauge->colourModeInput());
}

// The refusal of the direct mode comes before any write, from any mode and either table.
TEST_F(TextBaseTest, DirectColourIsRefusedBeforeAnyWrite)
{
    definition().hasDirectColourDriveOnTextGauges = false;
    numericChannel("RPM");
    m_gauge->setValueColourMode(ValueColourMode::Limit);
    m_gauge->setAlarmLimit(4.0);
    const std::uint32_t steps = m_history.undoPosition();
    const auto refused = [&](const std::function<void()>& call, const char* what) {
        try {
            call();
            ADD_FAILURE() << what << ": no throw";
        } catch (const kelm::PropertyError& e) {
            EXPECT_EQ(e.message().toUtf8(), "Direct colour mode not supported by the display") << what;
        }
        EXPECT_EQ(m_gauge->valueColourMode(), ValueColourMode::Limit) << what;
        EXPECT_EQ(m_item->storedValueTP<double>(VID_LIMITER_START), 4.0) << what;
        EXPECT_EQ(m_item->storedValueTP<std::uint8_t>(VID_BOOL), std::uint8_t{0}) << what;
        EXPECT_FALSE(m_item->getReference(TextBaseGauge::ColourModeInputReference)) << what;
        EXPECT_EQ(m_history.undoPosition(), steps) << what;
    };
    refused([&] { m_gauge->setValueColourMode(ValueColourMode::Direct); }, "value mode");
    refused([&] { m_gauge->setTextColourMode(TextColourMode::Direct); }, "text mode");
    refused([&] { m_gauge->enableDirectColour(); }, "enable");
}

// The direct colour: a map of style None takes the preview's integer bits as 0xRRGGBB, a map
// of another style its colour at the preview; NaN is black; any preview draws.
TEST_F(TextBaseTest, TheDirectColourComesFromThePreviewOrTheMap)
{
    definition().hasDirectColourDriveOnTextGauges = true;
    numericChannel("Colour");
    m_gauge->setTextColourMode(TextColourMode::Direct);
    ASSERT_EQ(m_gauge->textColourMode(), TextColourMode::Direct);
    ASSERT_EQ(m_gauge->colourMap().style, ColourMap::None);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        double preview;
        GaugeColour colour;
    } bits[] = {
        {double(0xFF0000), {0xFF, 0, 0, 0xFF}},    {double(0x00FF00), {0, 0xFF, 0, 0xFF}},
        {255.0, {0, 0, 0xFF, 0xFF}},               {255.9, {0, 0, 0xFF, 0xFF}},
        {double(0x123456), {0x12, 0x34, 0x56, 0xFF}}, {nan, {0, 0, 0, 0xFF}},
    };
    for (const Case& c : bits) {
        m_gauge->setColourPreview(c.preview);
        EXPECT_EQ(m_gauge->directColour(), c.colour) << c.preview;
        EXPECT_EQ(m_gauge->drawColour(), c.colour) << c.preview;
    }
    m_gauge->show("Ab");
    for (const double hostile : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                 1e300, -1e300, -1.0, double(std::numeric_limits<std::int64_t>::max())}) {
        m_gauge->setColourPreview(hostile);
        GaugeColour colour{};
        EXPECT_NO_THROW(colour = m_gauge->drawColour()) << hostile;
        EXPECT_EQ(colour.alpha, 0xFF) << hostile;
        EXPECT_NO_THROW(drawnText(*m_gauge, 40, 30, {2, 2}, "text-base-direct-hostile")) << hostile;
    }

    ColourMap map;
    map.setStyle(ColourMap::BlueRed);
    map.start = 0.0;
    map.end = 100.0;
    m_gauge->setColourMap(map);
    ASSERT_EQ(m_gauge->colourMap().style, ColourMap::BlueRed);
    EXPECT_EQ(m_gauge->textColourMode(), TextColourMode::Direct);
    for (const double preview : {0.0, 25.0, 50.0, 100.0}) {
        m_gauge->setColourPreview(preview);
        const ColourMapColour expected = map.colourAtValue(preview);
        EXPECT_EQ(m_gauge->drawColour(), (GaugeColour{expected.red, expected.green, expected.blue, 0xFF})) << preview;
    }

    // Back to no map: still the direct mode, the preview's bits again.
    m_gauge->setColourMap(ColourMap());
    EXPECT_EQ(m_gauge->colourMap().style, ColourMap::None);
    EXPECT_EQ(m_gauge->textColourMode(), TextColourMode::Direct) << "the map's style is not the mode";
    m_gauge->setColourPreview(double(0xFF0000));
    EXPECT_EQ(m_gauge->drawColour(), (GaugeColour{0xFF, 0, 0, 0xFF}));

    // The alarm colour never changes the editor's drawing.
    m_gauge->setTextColourMode(TextColourMode::Logic);
    EXPECT_EQ(m_gauge->drawColour(), White);
    m_gauge->setTextColourMode(TextColourMode::Normal);
    EXPECT_EQ(m_gauge->drawColour(), White);
}

// A colour map edit is reported like any change and undoes through storage; leaving the
// direct mode resets the map.
TEST_F(TextBaseTest, ColourMapEditsReportAndUndo)
{
    definition().hasDirectColourDriveOnTextGauges = true;
    numericChannel("Colour");
    m_gauge->setTextColourMode(TextColourMode::Direct);
    const std::size_t reports = m_gauges->changeReports();
    const std::uint32_t steps = m_history.undoPosition();
    ColourMap map;
    map.setStyle(ColourMap::Incandescent);
    map.start = -10.0;
    map.end = 30.0;
    m_gauge->setColourMap(map);
    EXPECT_EQ(m_history.undoPosition(), steps + 1);
    EXPECT_GT(m_gauges->changeReports(), reports);
    EXPECT_EQ(m_gauge->colourMap().style, ColourMap::Incandescent);
    EXPECT_EQ(m_gauge->colourMap().start, -10.0);
    m_history.undo();
    EXPECT_EQ(m_gauge->colourMap().style, ColourMap::None);
    EXPECT_EQ(m_gauge->textColourMode(), TextColourMode::Direct);
    m_history.redo();
    EXPECT_EQ(m_gauge->colourMap().style, ColourMap::Incandescent);

    m_gauge->setTextColourMode(TextColourMode::Logic);
    EXPECT_EQ(m_gauge->colourMap(), ColourMap()) << "style 0, 0 to 100, no preset, no breakpoints";
    EXPECT_EQ(m_gauge->colourMap().end, 100.0);
    // Undoing the mode brings the map back with it.
    m_history.undo();
    EXPECT_EQ(m_gauge->textColourMode(), TextColourMode::Direct);
    EXPECT_EQ(m_gauge->colourMap().style, ColourMap::Incandescent);
    EXPECT_EQ(m_gauge->colourMap().start, -10.0);
    m_history.redo();
    EXPECT_EQ(m_gauge->textColourMode(), TextColourMode::Logic);
    EXPECT_EQ(m_gauge->colourMap().style, ColourMap::None);
}

// The preview lives in the gauge only: an empty text is NaN and NaN shows empty.
TEST_F(TextBaseTest, TheColourPreviewIsNeverStored)
{
    definition().hasDirectColourDriveOnTextGauges = true;
    numericChannel("Colour");
    m_gauge->setTextColourMode(TextColourMode::Direct);
    kelm::Property* preview = row("gauge/colourPreview");
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->valueText().toUtf8(), "");
    const std::uint32_t steps = m_history.undoPosition();
    preview->setValueText(kelm::String(L"255"));
    EXPECT_EQ(m_gauge->colourPreview(), 255.0);
    EXPECT_EQ(m_gauge->drawColour(), (GaugeColour{0, 0, 0xFF, 0xFF}));
    preview->setValueText(kelm::String(L""));
    EXPECT_TRUE(std::isnan(m_gauge->colourPreview()));
    EXPECT_EQ(m_history.undoPosition(), steps) << "nothing written";
    m_gauge->setColourPreview(7.0);
    m_gauge->reload();
    EXPECT_EQ(m_gauge->colourPreview(), 7.0) << "a reload keeps the preview in memory";
}

// A limit takes the colour-mode input away in the same step; undo brings both back.
TEST_F(TextBaseTest, AnAlarmLimitReplacesTheColourInputInOneStep)
{
    const kelm::GuardedPtr<Channel> rpm = numericChannel("RPM");
    const kelm::GuardedPtr<Channel> speed = numericChannel("Speed");
    std::uint32_t steps = m_history.undoPosition();
    m_gauge->setColourModeInput(rpm);
    m_gauge->setColourModeInput(rpm);
    EXPECT_EQ(m_history.undoPosition(), steps + 1) << "the same channel writes nothing";
    m_gauge->setColourModeInput(speed);
    EXPECT_EQ(m_history.undoPosition(), steps + 2);
    EXPECT_EQ(m_gauge->colourModeInput()->resolved(), speed->resolved());
    m_history.undo();
    EXPECT_EQ(m_gauge->colourModeInput()->resolved(), rpm->resolved());

    steps = m_history.undoPosition();
    m_gauge->setAlarmLimit(5.0);
    EXPECT_EQ(m_history.undoPosition(), steps + 1);
    EXPECT_FALSE(m_item->getReference(TextBaseGauge::ColourModeInputReference));
    EXPECT_EQ(m_gauge->alarmLimit(), 5.0);
    m_gauge->setAlarmLimit(5.0);
    EXPECT_EQ(m_history.undoPosition(), steps + 1) << "an equal limit writes nothing";
    m_gauge->setAlarmLimit(std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(std::isnan(m_gauge->alarmLimit()));
    m_history.undo();
    EXPECT_EQ(m_gauge->alarmLimit(), 5.0);
    m_history.undo();
    EXPECT_FALSE(m_item->hasValue(VID_LIMITER_START));
    ASSERT_TRUE(m_gauge->colourModeInput());
    EXPECT_EQ(m_gauge->colourModeInput()->resolved(), rpm->resolved());
}

// Fonts without a face or a size are refused; a changed offset of the same face moves the
// gauge against it so that the text stays; another face moves nothing.
TEST_F(TextBaseTest, FontOffsetsKeepTheTextInPlace)
{
    m_gauge->show("Probe");
    m_gauge->setLeft(100);
    m_gauge->setTop(50);
    const kelm::GaugeFont font = m_gauge->font();
    const GaugeSize size = m_gauge->size();
    std::uint32_t steps = m_history.undoPosition();
    m_gauge->setFont(kelm::GaugeFont(L"", 20));
    m_gauge->setFont(kelm::GaugeFont(L"DejaVu Sans", 0));
    m_gauge->setFont(font);
    EXPECT_EQ(m_history.undoPosition(), steps);
    EXPECT_EQ(m_gauge->font(), font);

    kelm::GaugeFont shifted = font;
    shifted.offsetX = 3;
    shifted.offsetY = -2;
    m_gauge->setFont(shifted);
    EXPECT_EQ(m_history.undoPosition(), steps + 1);
    EXPECT_EQ(m_gauge->font(), shifted);
    EXPECT_EQ(m_gauge->storedPosition(), (GaugePoint{97, 52}));
    EXPECT_EQ(storedX(), 97);
    EXPECT_EQ(m_item->storedValueTP<std::int16_t>(VID_POSY), std::int16_t{52});
    EXPECT_EQ(m_item->storedValueTP<std::int16_t>(VID_FONT_OFFSET_X), std::int16_t{3});
    m_history.undo();
    EXPECT_EQ(m_gauge->storedPosition(), (GaugePoint{100, 50}));
    EXPECT_EQ(m_gauge->font(), font);
    m_history.redo();
    EXPECT_EQ(m_gauge->storedPosition(), (GaugePoint{97, 52}));

    kelm::GaugeFont other(L"DejaVu Serif", 24);
    other.offsetX = 10;
    steps = m_history.undoPosition();
    m_gauge->setFont(other);
    EXPECT_EQ(m_history.undoPosition(), steps + 1);
    EXPECT_EQ(m_gauge->storedPosition(), (GaugePoint{97, 52})) << "another face keeps the position";
    EXPECT_GT(m_gauge->size().height, size.height) << "the layout follows the font";
}

// Every setter of the text base is one step that undoes and redoes through storage, and the
// page opened again shows the edits. (The background is loaded by the kinds that show it.)
TEST_F(TextBaseTest, EveryEditUndoesRedoesAndReopens)
{
    const kelm::GuardedPtr<Channel> rpm = numericChannel("RPM");
    // The probe's text is its name after a reload, so it shows its name throughout.
    m_gauge->show("Probe");
    const auto hex = [](GaugeColour c) {
        return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue);
    };
    const auto size = [&] { return std::to_string(m_gauge->size().width) + "x" + std::to_string(m_gauge->size().height); };
    struct Case
    {
        const char* what;
        std::function<void()> edit;
        std::function<std::string()> state;
    };
    const std::vector<Case> cases{
        {"text colour", [&] { m_gauge->setTextColour({1, 2, 3, 0xFF}); }, [&] { return hex(m_gauge->textColour()); }},
        {"justify", [&] { m_gauge->setJustify(kelm::GaugeJustify::Centre); },
         [&] { return std::to_string(int(m_gauge->justify())) + " " + std::to_string(m_gauge->storedPosition().x); }},
        {"direction", [&] { m_gauge->setDirection(kelm::GaugeDirection::Down); },
         [&] { return std::to_string(int(m_gauge->direction())) + " " + size(); }},
        {"font", [&] { m_gauge->setFont(kelm::GaugeFont(L"DejaVu Sans", 20)); },
         [&] { return std::to_string(m_gauge->font().size) + " " + size(); }},
        {"alarm colour", [&] { m_gauge->setAlarmColour({7, 8, 9, 0xFF}); }, [&] { return hex(m_gauge->alarmColour()); }},
        {"alarm flash", [&] { m_gauge->setAlarmFlash(true); }, [&] { return std::to_string(m_gauge->alarmFlash()); }},
        {"colour input", [&] { m_gauge->setColourModeInput(rpm); },
         [&] { return std::to_string(static_cast<bool>(m_gauge->colourModeInput())); }},
        {"alarm limit", [&] { m_gauge->setAlarmLimit(2.5); }, [&] { return std::to_string(m_gauge->alarmLimit()); }},
    };
    std::vector<std::string> after;
    for (const Case& c : cases) {
        const std::string before = c.state();
        const std::uint32_t steps = m_history.undoPosition();
        c.edit();
        after.push_back(c.state());
        ASSERT_NE(after.back(), before) << c.what;
        EXPECT_EQ(m_history.undoPosition(), steps + 1) << c.what;
        m_history.undo();
        EXPECT_EQ(c.state(), before) << c.what << " undone";
        m_history.redo();
        EXPECT_EQ(c.state(), after.back()) << c.what << " redone";
    }
    // Later edits change what earlier ones show (the limit takes the input away, the font the
    // size): the page opened again shows the state of the end.
    std::vector<std::string> last;
    for (const Case& c : cases)
        last.push_back(c.state());
    m_gauge.reset();
    m_gauge = reloaded<ProbeText>();
    ASSERT_NE(m_gauge, nullptr);
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(cases[i].state(), last[i]) << cases[i].what << " reopened";
}

// The check's repair: only a limit beside an input, one warning on the gauge's item, one
// named step that undoes.
TEST_F(TextBaseTest, TheColourModeRepairWarnsOnTheItemAndUndoes)
{
    const kelm::GuardedPtr<Channel> rpm = numericChannel("RPM");
    struct Case
    {
        bool input;
        bool limit;
        bool repaired;
    } cases[] = {{false, false, false}, {false, true, false}, {true, false, false}, {true, true, true}};
    for (const Case& c : cases) {
        const std::string label = std::string(c.input ? "input" : "no input") + (c.limit ? ", limit" : "");
        m_item->removeReference(TextBaseGauge::ColourModeInputReference);
        if (c.input)
            m_gauge->setColourModeInput(rpm);
        if (c.limit)
            m_item->insertValueT(VID_LIMITER_START, 3.0);
        else
            m_item->deleteValue(VID_LIMITER_START);
        const std::uint32_t steps = m_history.undoPosition();
        PassiveSetupCheckModel checks;
        m_gauge->checkSetup(checks);
        if (!c.repaired) {
            EXPECT_TRUE(checks.messages().empty()) << label;
            EXPECT_EQ(m_history.undoPosition(), steps) << label;
            EXPECT_EQ(m_item->hasValue(VID_LIMITER_START), c.limit) << label;
            continue;
        }
        ASSERT_EQ(checks.messages().size(), 1U) << label;
        EXPECT_EQ(checks.messages()[0].item.get(), m_item.get()) << "attached to the gauge's item";
        // After the check's location of the gauge.
        const std::string text = checks.messages()[0].text.toUtf8();
        const std::string warning =
            "Fixed gauge 'Probe' had both a limit and a colour mode input, removed limit for correct functioning";
        EXPECT_TRUE(text.size() >= warning.size() && text.compare(text.size() - warning.size(), warning.size(), warning) == 0)
            << text;
        EXPECT_EQ(checks.messages()[0].severity, PassiveSetupCheckModel::Warning);
        EXPECT_EQ(m_history.undoPosition(), steps + 1);
        EXPECT_EQ(lastStep(), "Fix colour mode on gauge \"Probe\"");
        EXPECT_TRUE(m_gauge->colourModeInput()) << "the input stays";
        m_history.undo();
        EXPECT_EQ(m_item->storedValueTP<double>(VID_LIMITER_START), 3.0) << "undo brings the limit back";
    }
}

// Opening a page writes the alarm colour where the mode uses it and the item has none; never
// an undo step, never over a stored colour.
TEST_F(TextBaseTest, OpeningAPageValidatesTheAlarmColour)
{
    const kelm::GuardedPtr<Channel> rpm = numericChannel("RPM");
    const GaugeColour stored{1, 2, 3, 0xFF};
    struct Case
    {
        const char* what;
        bool input;
        int flag;
        bool limit;
        bool direct;
        bool hasColour;
        bool written;
    } cases[] = {
        {"normal", false, 0, false, true, false, false},
        {"limit", false, 0, true, true, false, true},
        {"logic", true, 0, false, true, false, true},
        {"direct", true, 1, false, true, false, false},
        {"direct flag without direct display", true, 1, false, false, false, true},
        {"logic with a colour", true, 0, false, true, true, false},
    };
    for (const Case& c : cases) {
        definition().hasDirectColourDriveOnTextGauges = c.direct;
        if (!m_gauge)
            m_gauge = reloaded<ProbeText>();
        m_item->removeReference(TextBaseGauge::ColourModeInputReference);
        if (c.input)
            m_gauge->setColourModeInput(rpm);
        m_item->insertValueT(VID_BOOL, static_cast<std::uint8_t>(c.flag));
        if (c.limit)
            m_item->insertValueT(VID_LIMITER_START, 1.0);
        else
            m_item->deleteValue(VID_LIMITER_START);
        if (c.hasColour)
            m_item->insertValueT(VID_WARNING_RGB, packColour(stored));
        else
            m_item->deleteValue(VID_WARNING_RGB);
        m_history.clearUndo();
        m_gauge.reset();
        m_gauge = reloaded<ProbeText>();
        ASSERT_NE(m_gauge, nullptr) << c.what;
        if (c.hasColour)
            EXPECT_EQ(m_gauge->alarmColour(), stored) << c.what;
        else if (c.written)
            EXPECT_EQ(m_item->storedValueTP<std::uint32_t>(VID_WARNING_RGB), packColour(m_page->defaults().warning)) << c.what;
        else
            EXPECT_FALSE(m_item->hasValue(VID_WARNING_RGB)) << c.what;
        EXPECT_EQ(m_history.undoPosition(), 0U) << c.what;
    }
}

// Stored justification and direction values beyond their tables draw, anchor at x and show an
// empty label.
TEST_F(TextBaseTest, StoredValuesBeyondTheTablesDraw)
{
    m_item->insertValueT(VID_JUSTIFY, std::uint8_t{200});
    m_item->insertValueT(VID_DIRECTION, std::uint8_t{9});
    m_gauge->reload();
    m_gauge->show("Ab");
    EXPECT_EQ(m_gauge->rectangle().position.x, m_gauge->storedPosition().x);
    EXPECT_FALSE(inked(drawnText(*m_gauge, 60, 60, {10, 10}, "text-base-beyond-tables")).empty());
    kelm::Property* justify = row("gauge/textJustify");
    ASSERT_NE(justify, nullptr);
    EXPECT_EQ(justify->valueText().toUtf8(), "");
    // Leaving the unknown value keeps the box where it was drawn.
    const GaugeRect box = m_gauge->rectangle();
    m_gauge->setJustify(kelm::GaugeJustify::Right);
    EXPECT_EQ(m_gauge->rectangle(), box);
    EXPECT_EQ(justify->valueText().toUtf8(), "Right");
}

// Hostile texts in every direction: empty, control characters, characters beyond the basic
// plane and a long run measure and draw without fault.
TEST_F(TextBaseTest, HostileTextsDrawInEveryDirection)
{
    const char* texts[] = {"", "\t\n\r\x01", "a\xF0\x9F\x98\x80" "b\xE2\x80\x8F", "\xC3\xA9\xCC\x81\xCC\x81", "   "};
    for (const char* text : texts) {
        for (int direction = 0; direction <= 10; ++direction) {
            m_item->insertValueT(VID_DIRECTION, static_cast<std::uint8_t>(direction));
            m_gauge->reload();
            m_gauge->show(text);
            const GaugeSize extent = m_gauge->textExtent();
            EXPECT_GE(extent.width, 0) << direction;
            EXPECT_GE(extent.height, 0) << direction;
            EXPECT_NO_THROW(drawnText(*m_gauge, 80, 80, {20, 20}, "text-base-hostile")) << direction;
        }
        m_item->insertValueT(VID_DIRECTION, std::uint8_t{2});
        m_gauge->reload();
        m_gauge->show(text);
        if (std::string(text).empty()) {
            EXPECT_EQ(m_gauge->textExtent(), (GaugeSize{0, 0})) << "no characters, no lines";
        }
    }
}

} // namespace
