// The text base through a small kind of its own: justification against the anchor while the
// text changes, the nine directions (and stored values beyond them), the colour modes and their
// undo steps, the direct colour, and the repairs of the setup check and of loading.
#include "gauges/setup_gaugetext.h"

#include "channels/setup_channelfiltermodel.h"
#include "document/setup_checkmodel.h"
#include "document/setup_colourmap.h"

#include "gauges/test_gaugetextsupport.h"

#include "base/kelm_miscexceptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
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
        addTextColourModeProperties(properties);
    }

    void show(const char* text)
    {
        setTextValue(kelm::String::fromUtf8(text));
        updateLayout();
    }
    void anchor(bool on) { setLeftAnchored(on); }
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
    const int wA = measured(font, kelm::String(L"W")).first.GetWidth();
    const int wB = measured(font, kelm::String(L"i")).first.GetWidth();
    // The stacked directions are one line per character high.
    const int height = 3 * lineHeight;

    struct Case
    {
        std::uint8_t direction;
        std::vector<std::pair<const wchar_t*, wxPoint>> placed;
    } cases[] = {
        {1, {{L"m", {0, 0}}, {L"i", {measured(font, kelm::String(L"m")).first.GetWidth(), 0}},
             {L"W", {measured(font, kelm::String(L"m")).first.GetWidth() + wB, 0}}}},
        {2, {{L"W", {half(L"W"), height - lineHeight}}, {L"i", {half(L"i"), height - 2 * lineHeight}},
             {L"m", {half(L"m"), height - 3 * lineHeight}}}},
        {3, {{L"W", {half(L"W"), 0}}, {L"i", {half(L"i"), lineHeight}}, {L"m", {half(L"m"), 2 * lineHeight}}}},
        {9, {{L"W", {0, 0}}, {L"i", {0, 0}}, {L"m", {0, 0}}}},
        {255, {{L"W", {0, 0}}, {L"i", {0, 0}}, {L"m", {0, 0}}}},
    };
    (void)wA;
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

} // namespace
