// The text kinds over the text base: the caption and its name, the value text that follows its
// input, the text message box with its two font slots and its stored size, and the text
// history's lines.
#include "gauges/setup_gaugetext.h"

#include "document/setup_checkmodel.h"

#include "gauges/test_gaugetextsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using gaugetest::White;
using rendertest::inked;
using rendertest::Pixels;

constexpr GaugeColour Teal{0x00, 0x66, 0x80, 0xFF};

class TextKindsTest : public gaugetest::TextKindFixture
{
protected:
    std::vector<std::string> rowNames(Gauge& gauge)
    {
        std::vector<std::string> names;
        kelm::FlatPropertyModel& list = gauge.properties().flatList();
        for (int row = 0; row < list.rowCount(kelm::ModelIndex()); ++row)
            names.push_back(list.rowAt(row)->property->name().toUtf8());
        return names;
    }
    static bool has(const std::vector<std::string>& names, const char* id)
    {
        return std::find(names.begin(), names.end(), id) != names.end();
    }
    // A predefined text channel of every new setup.
    kelm::GuardedPtr<Channel> messageSource()
    {
        return m_setup->findChannelByName(kelm::String(L"TEXT MESSAGE SOURCE"), ChannelFilterFlag::TextOutput);
    }

    // The real caption kind on code 7, in place of the tree fixture's stand-in.
    gaugetest::KindScope m_text{TextGauge::TypeCode,
                     [](GaugeModel* model, const kelm::RCPtr<SetupItem>& item, std::uint16_t) -> std::shared_ptr<Gauge> {
                         return std::make_shared<TextGauge>(model, item);
                     }};
};

// A new caption in a 100-high rectangle: "Ab" in the page font at 80 points, teal, centred by
// the rectangle's size only; it reopens the same and its name follows the caption.
TEST_F(TextKindsTest, ANewCaptionTakesItsCreationDefaults)
{
    const auto text = added<TextGauge>(TextGauge::TypeCode, {{300, 200}, {120, 100}}, true);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text().toUtf8(), "Ab");
    EXPECT_EQ(text->font().name.toUtf8(), "DejaVu Sans");
    EXPECT_EQ(text->font().size, 80);
    EXPECT_EQ(text->textColour(), Teal);
    const GaugeSize s = text->size();
    EXPECT_EQ(s.width, measured(text->font(), kelm::String(L"Ab")).first.GetWidth());
    EXPECT_EQ(text->storedPosition(), (GaugePoint{(120 - s.width) / 2, (100 - s.height) / 2}));
    EXPECT_EQ(text->name().toUtf8(), "Text: Ab");
    EXPECT_FALSE(text->item()->hasValue(VID_SIZEX));

    const auto reopened = reloaded<TextGauge>();
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->text().toUtf8(), "Ab");
    EXPECT_EQ(reopened->size(), s);
    EXPECT_EQ(reopened->storedPosition(), text->storedPosition());
    EXPECT_EQ(reopened->textColour(), Teal);
}

// A right-justified caption edited longer keeps its right edge; the name follows the caption.
TEST_F(TextKindsTest, ARightJustifiedCaptionKeepsItsRightEdge)
{
    const auto text = added<TextGauge>(TextGauge::TypeCode, {{0, 0}, {60, 30}}, true);
    ASSERT_NE(text, nullptr);
    text->setLeft(300);
    text->setJustify(kelm::GaugeJustify::Right);
    EXPECT_EQ(text->storedPosition().x, 300) << "the caption's x is its left edge";
    const GaugeRect before = text->rectangle();
    text->setCaption(kelm::String(L"Longer caption"));
    const GaugeRect after = text->rectangle();
    ASSERT_GT(after.size.width, before.size.width);
    EXPECT_EQ(after.position.x + after.size.width, before.position.x + before.size.width);
    EXPECT_EQ(text->storedPosition().x, 300 - (after.size.width - before.size.width));
    EXPECT_EQ(text->item()->getString(VID_VARSTR).toUtf8(), "Longer caption");
    EXPECT_EQ(text->name().toUtf8(), "Text: Longer caption");

    const std::vector<std::string> rows = rowNames(*text);
    EXPECT_EQ(rows, (std::vector<std::string>{"gauge/name", "gauge/displayName", "gauge/caption", "gauge/left",
                                              "gauge/top", "gauge/textColour", "gauge/font", "gauge/textDirection",
                                              "gauge/textJustify", "gauge/colourMode"}));
}

// A caption edited in the grid is one named step; undo brings back the caption, its size and
// its name.
TEST_F(TextKindsTest, ACaptionEditIsOneStepThatUndoes)
{
    const auto text = added<TextGauge>(TextGauge::TypeCode, {{0, 0}, {60, 30}}, true);
    ASSERT_NE(text, nullptr);
    const GaugeSize before = text->size();
    kelm::Property* caption = nullptr;
    for (const auto& row : text->properties().flatList().rows()) {
        if (row->property->name().toUtf8() == "gauge/caption")
            caption = row->property.get();
    }
    ASSERT_NE(caption, nullptr);
    const std::uint32_t steps = m_history.undoPosition();
    caption->setValueText(kelm::String(L"Oil pressure"));
    EXPECT_EQ(m_history.undoPosition(), steps + 1);
    EXPECT_EQ(lastStep(), "Set Caption to Oil pressure");
    EXPECT_GT(text->size().width, before.width);

    m_history.undo();
    EXPECT_EQ(text->text().toUtf8(), "Ab");
    EXPECT_EQ(text->size(), before);
    EXPECT_EQ(text->name().toUtf8(), "Text: Ab");
}

// The value text shows what its input carries and follows the input; without one "No input"
// and the check's missing-input warning.
TEST_F(TextKindsTest, TheValueTextFollowsItsInput)
{
    const auto value = added<TextInputGauge>(TextInputGauge::TypeCode, {{0, 0}, {100, 20}}, true);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->text().toUtf8(), "Input") << "the creation sample";
    value->setJustify(kelm::GaugeJustify::Right);
    value->setLeft(250);
    ASSERT_EQ(value->storedPosition().x, 250);

    const kelm::GuardedPtr<Channel> message = numericChannel("Message");
    ASSERT_TRUE(message);
    value->setInput(message);
    EXPECT_EQ(value->text(), m_setup->sourceText(value->item()));
    EXPECT_NE(value->text().toUtf8(), "No input");
    value->setInput(kelm::GuardedPtr<Channel>());
    EXPECT_EQ(value->text().toUtf8(), "No input");
    const GaugeSize s = value->size();
    EXPECT_EQ(s.width, measured(value->font(), kelm::String(L"No input")).first.GetWidth());
    EXPECT_EQ(value->storedPosition().x, 250) << "the anchor stays; the box grows to its left";
    EXPECT_EQ(value->rectangle().position.x, 250 - s.width);

    PassiveSetupCheckModel checks;
    value->checkSetup(checks);
    ASSERT_EQ(checks.messages().size(), 1U);
    EXPECT_NE(checks.messages()[0].text.toUtf8().find("Missing input"), std::string::npos);
}

TEST_F(TextKindsTest, TheValueTextStoresBackgroundAndDirectionWithoutRows)
{
    const auto value = added<TextInputGauge>(TextInputGauge::TypeCode, {{0, 0}, {100, 20}}, true);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->item()->storedValueTP<std::uint32_t>(VID_BK_RGB), packColour(m_page->defaults().background));
    EXPECT_EQ(value->item()->storedValueTP<std::uint8_t>(VID_DIRECTION), std::uint8_t{0});
    std::vector<std::string> rows = rowNames(*value);
    EXPECT_FALSE(has(rows, "gauge/backgroundColour"));
    EXPECT_FALSE(has(rows, "gauge/textDirection"));
    EXPECT_TRUE(has(rows, "gauge/input"));
    definition().requiresBackgroundColour = true;
    rows = rowNames(*value);
    EXPECT_TRUE(has(rows, "gauge/backgroundColour"));

    value->item()->deleteValue(VID_DIRECTION);
    const auto reopened = reloaded<TextInputGauge>();
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->direction(), kelm::GaugeDirection::Right);
}

// Resized in the editor, the text message box keeps its size when the page opens again.
TEST_F(TextKindsTest, ATextMessageGaugeReopensAtItsSize)
{
    const auto message = added<TextMsgGauge>(TextMsgGauge::TypeCode, {{10, 10}, {150, 80}}, true);
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->sampleMode());
    // Connected to the setup's text message source where it has one as a text channel.
    const kelm::GuardedPtr<Channel> source = messageSource();
    EXPECT_EQ(static_cast<bool>(message->input()), static_cast<bool>(source));
    if (source) {
        EXPECT_EQ(message->input()->resolved(), source->resolved());
    }
    message->setWidth(200);
    message->setHeight(90);
    EXPECT_EQ(message->size(), (GaugeSize{200, 90}));
    const auto reopened = reloaded<TextMsgGauge>();
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->size(), (GaugeSize{200, 90}));
    EXPECT_EQ(reopened->slot(0).font, message->slot(0).font);
    EXPECT_EQ(reopened->slot(1).colour, Teal);
    EXPECT_EQ(reopened->backgroundColour(), (GaugeColour{0xEE, 0xEE, 0xEE, 0xFF}));
    EXPECT_FALSE(reopened->sampleMode());
}

// The two sample lines: which text on which line in which slot, the second one pixel below
// the first line's font height.
TEST_F(TextKindsTest, TheMessageLinesTakeTheirSlots)
{
    const auto message = added<TextMsgGauge>(TextMsgGauge::TypeCode, {{0, 0}, {150, 80}}, true);
    ASSERT_NE(message, nullptr);
    const kelm::GaugeFont normal(L"DejaVu Sans", 10);
    kelm::GaugeFont bold(L"DejaVu Sans", 14);
    bold.style = kelm::GaugeFont::Bold;
    message->setSlotFont(0, normal);
    message->setSlotColour(0, White);
    message->setSlotFont(1, bold);
    message->setSlotColour(1, GaugeColour{255, 0, 0, 255});
    message->setBackgroundColour(GaugeColour{0, 0, 0, 255});
    message->setValue(message->borderColourSetting, GaugeColour{0, 0, 0, 255});
    const auto reopened = reloaded<TextMsgGauge>();
    ASSERT_NE(reopened, nullptr);

    struct Case
    {
        bool onTop;
        bool inBold;
        const wchar_t* first;
        int firstSlot;
        const wchar_t* second;
        int secondSlot;
    } cases[] = {
        {false, false, L"Previous Message", 0, L"Latest Message", 0},
        {false, true, L"Previous Message", 0, L"Latest Message", 1},
        {true, false, L"Latest Message", 0, L"Previous Message", 0},
        {true, true, L"Latest Message", 1, L"Previous Message", 0},
    };
    for (const Case& c : cases) {
        reopened->setValue(reopened->newestOnTopSetting, c.onTop);
        reopened->setValue(reopened->newestInBoldSetting, c.inBold);
        PixelBuffer expected(160, 90);
        {
            GaugeRenderer renderer(m_textFonts);
            renderer.selectTargetBitmap(expected);
            const auto& first = reopened->slot(c.firstSlot);
            renderer.setFont(first.font, first.colour);
            renderer.drawText(kelm::String(c.first), {1, 1});
            const int y = renderer.textHeight() + 1;
            const auto& second = reopened->slot(c.secondSlot);
            renderer.setFont(second.font, second.colour);
            renderer.drawText(kelm::String(c.second), {1, y});
            renderer.releaseTarget();
        }
        const std::string name = std::string("text-message-") + (c.onTop ? "top" : "bottom") + (c.inBold ? "-bold" : "");
        const PixelBuffer drawn = drawnText(*reopened, 160, 90, {0, 0}, name);
        EXPECT_TRUE(drawn == expected) << name;
    }
}

TEST_F(TextKindsTest, AddingKeepsExistingSlotsAndTheModeWritesUrgentOnly)
{
    kelm::RCPtr<SetupItemImpl> item = addItem(TextMsgGauge::TypeCode, "Messages", {{0, 0}, {150, 80}});
    for (int i = 0; i < 3; ++i)
        item->insertChild(TID_GROUP, -1);
    makeModel();
    const auto message = std::dynamic_pointer_cast<TextMsgGauge>(top(0));
    ASSERT_NE(message, nullptr);
    message->add({{0, 0}, {150, 80}});
    EXPECT_EQ(item->childCount(TID_GROUP), 3);
    EXPECT_EQ(item->childAt(TID_GROUP, 0)->storedValueTP<std::uint32_t>(VID_TEXT_RGB),
              packColour(m_page->defaults().text));

    definition().hasDirectColourDriveOnTextGauges = true;
    numericChannel("RPM");
    message->setTextColourMode(TextColourMode::Direct);
    EXPECT_TRUE(reloaded<TextMsgGauge>()->urgentOnly());
    reloaded<TextMsgGauge>()->setTextColourMode(TextColourMode::Logic);
    EXPECT_FALSE(reloaded<TextMsgGauge>()->urgentOnly());
}

// A new history has three lines, written; four lines of a 12-pixel font are 48 high and show
// the sample text four times.
TEST_F(TextKindsTest, TheHistoryRepeatsItsTextOnEachLine)
{
    const auto history = added<TextHistoryGauge>(TextHistoryGauge::TypeCode, {{0, 0}, {100, 60}}, true);
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history->lineCount(), 3);
    EXPECT_EQ(history->item()->storedValueTP<std::uint16_t>(VID_COUNT), std::uint16_t{3});
    EXPECT_EQ(history->font().size, 12);
    const int lineHeight = measured(history->font(), kelm::String(L"x")).second;
    EXPECT_EQ(history->size().height, 3 * lineHeight);

    history->setLineCount(4);
    EXPECT_EQ(history->size().height, 4 * lineHeight);
    history->setTextColour(White);
    const Pixels ink = inked(drawnText(*history, 120, 120, {0, 0}, "text-history-four"));
    const Pixels firstLine = inked(drawnText(*history, 120, lineHeight, {0, 0}, "text-history-first"));
    ASSERT_FALSE(firstLine.empty());
    Pixels expected;
    for (int i = 0; i < 4; ++i) {
        for (const auto& [x, y] : firstLine)
            expected.emplace(x, y + i * lineHeight);
    }
    EXPECT_EQ(ink, expected);

    const auto reopened = reloaded<TextHistoryGauge>();
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->lineCount(), 4);
    EXPECT_EQ(reopened->text().toUtf8(), "No input") << "a loaded text is the source's";
    EXPECT_EQ(reopened->size().height, 4 * lineHeight);
}

TEST_F(TextKindsTest, TheKindsAreMadeForTheirCodes)
{
    struct Case
    {
        std::uint16_t code;
        const char* classId;
    } cases[] = {{13, "gaugeClass/ValueText"}, {20, "gaugeClass/TextHistory"}, {25, "gaugeClass/TextMessage"}};
    for (const Case& c : cases) {
        EXPECT_TRUE(gaugeFactoryMakes(c.code)) << c.code;
        const auto gauge = added<TextBaseGauge>(c.code, {{0, 0}, {50, 50}}, true);
        ASSERT_NE(gauge, nullptr) << c.code;
        EXPECT_EQ(gauge->classId().toUtf8(), c.classId);
        EXPECT_FALSE(gauge->className().toUtf8().empty());
    }
}

} // namespace
