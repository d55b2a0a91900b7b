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
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using gaugetest::White;
using rendertest::inked;
using rendertest::Pixels;

// The expected text colour of a new caption, value text and history, and of both font slots of a
// new message box. Tests compare it as a live colour and, through packColour, as the stored
// number.
constexpr GaugeColour Teal{0x00, 0x66, 0x80, 0xFF};

// A test here usually follows one path: added makes a gauge, setters or grid properties change it,
// and reloaded builds it again. Expectations on the reloaded gauge therefore prove what the setup
// item stores, while those on the first gauge prove live state. GoogleTest constructs a new
// fixture object for each test, so members set up here do not carry over from one test to the
// next.
class TextKindsTest : public gaugetest::TextKindFixture
{
protected:
    // Returns the property names in grid order, so comparing the whole vector checks order as well
    // as presence. The table is asked from the gauge on each call, which lets a test change the
    // display definition and read the rows again.
    std::vector<std::string> rowNames(Gauge& gauge)
    {
        std::vector<std::string> names;
        kelm::FlatPropertyModel& list = gauge.properties().flatList();
        // The default ModelIndex stands for the root, so this counts the rows of the flat list
        // itself.
        for (int row = 0; row < list.rowCount(kelm::ModelIndex()); ++row)
            names.push_back(list.rowAt(row)->property->name().toUtf8());
        return names;
    }
    static bool has(const std::vector<std::string>& names, const char* id)
    {
        // The elements are std::string, so the comparison with id is by characters and not by
        // pointer.
        return std::find(names.begin(), names.end(), id) != names.end();
    }
    // A text channel whose sensor is an ECU text: its sample text is "ECUString".
    kelm::GuardedPtr<Channel> ecuTextChannel()
    {
        // The channel is added first, then the pending changes are applied, and only then is it
        // looked up by name. Callers assert the returned pointer before using it, because a failed
        // lookup would otherwise show up later as a wrong text.
        m_setup->addChannelWithTID(TID_COMSTR, kelm::String(L"ECU text"));
        m_setup->unifiedChannelModel()->applyPendingChanges();
        return m_setup->findChannelByName(kelm::String(L"ECU text"), ChannelFilterFlag::TextOutput);
    }
    // A predefined text channel of every new setup.
    kelm::GuardedPtr<Channel> messageSource()
    {
        // The result may be empty, and the test that uses it accepts both outcomes.
        return m_setup->findChannelByName(kelm::String(L"TEXT MESSAGE SOURCE"), ChannelFilterFlag::TextOutput);
    }

    // The real caption kind on code 7, in place of the tree fixture's stand-in.
    gaugetest::KindScope m_text{TextGauge::TypeCode,
                     [](GaugeModel* model, const kelm::RCPtr<SetupItem>& item, std::uint16_t) -> std::shared_ptr<Gauge> {
                         // The creator ignores its third argument; model and item are all the
                         // gauge is built from. As a fixture member the registration lasts for one
                         // test.
                         return std::make_shared<TextGauge>(model, item);
                     }};
};

// A new caption in a 100-high rectangle: "Ab" in the page font at 80 points, teal, at the
// rectangle's corner; it reopens the same and its name follows the caption.
TEST_F(TextKindsTest, ANewCaptionTakesItsCreationDefaults)
{
    // The rectangle gives the place and, through its height, the font size: 80 % of 100 is 80
    // points. Its width of 120 has no influence on the caption's width, which is measured from the
    // text.
    const auto text = added<TextGauge>(TextGauge::TypeCode, {{300, 200}, {120, 100}}, true);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text().toUtf8(), "Ab");
    EXPECT_EQ(text->font().name.toUtf8(), "DejaVu Sans");
    EXPECT_EQ(text->font().size, 80);
    EXPECT_EQ(text->textColour(), Teal);
    const GaugeSize s = text->size();
    EXPECT_EQ(s.width, measured(text->font(), kelm::String(L"Ab")).first.GetWidth());
    EXPECT_EQ(text->storedPosition(), (GaugePoint{300, 200}));
    EXPECT_EQ(text->name().toUtf8(), "Text: Ab");
    // No size is written for a caption. The equal size after reopening below must therefore come
    // from measuring the loaded text again in the loaded font.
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
    // The place is set before the justification, so the next expectation can show that switching
    // to Right leaves the stored x alone.
    text->setLeft(300);
    text->setJustify(kelm::GaugeJustify::Right);
    EXPECT_EQ(text->storedPosition().x, 300) << "the caption's x is its left edge";
    const GaugeRect before = text->rectangle();
    text->setCaption(kelm::String(L"Longer caption"));
    const GaugeRect after = text->rectangle();
    ASSERT_GT(after.size.width, before.size.width);
    // The right edge is position plus width. Were the width to grow from 40 to 100, the caption
    // would have to move from x 300 to x 240 for the edge to stay at 340.
    EXPECT_EQ(after.position.x + after.size.width, before.position.x + before.size.width);
    EXPECT_EQ(text->storedPosition().x, 300 - (after.size.width - before.size.width));
    EXPECT_EQ(text->item()->getString(VID_VARSTR).toUtf8(), "Longer caption");
    EXPECT_EQ(text->name().toUtf8(), "Text: Longer caption");

    const std::vector<std::string> rows = rowNames(*text);
    // The full list is compared, so an added, missing or moved row fails. A caption has a caption
    // row and a direction row but no input row.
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
    // The property is found by its row name, so that the edit below goes through the grid's text
    // entry instead of the gauge's setter. The raw pointer belongs to the property list and is
    // good only while that list keeps the row.
    for (const auto& row : text->properties().flatList().rows()) {
        if (row->property->name().toUtf8() == "gauge/caption")
            caption = row->property.get();
    }
    ASSERT_NE(caption, nullptr);
    // The position is read just before the edit, so the difference of one counts that edit alone
    // and not the steps of creation.
    const std::uint32_t steps = m_history.undoPosition();
    caption->setValueText(kelm::String(L"Oil pressure"));
    EXPECT_EQ(m_history.undoPosition(), steps + 1);
    EXPECT_EQ(lastStep(), "Set Caption to Oil pressure");
    EXPECT_GT(text->size().width, before.width);

    m_history.undo();
    EXPECT_EQ(text->text().toUtf8(), "Ab");
    // The caption stores no size of its own, so an undo that restored the text without measuring
    // it again would leave the wide box of the longer caption.
    EXPECT_EQ(text->size(), before);
    EXPECT_EQ(text->name().toUtf8(), "Text: Ab");
}

// The value text shows what its input carries and follows the input; without one "No input"
// and the check's missing-input warning.
TEST_F(TextKindsTest, TheValueTextFollowsItsInput)
{
    const auto value = added<TextInputGauge>(TextInputGauge::TypeCode, {{0, 0}, {100, 20}}, true);
    ASSERT_NE(value, nullptr);
    // A new gauge has no input yet, but shows its creation sample until something makes it
    // recompute its text. "No input" appears further down, after an input was set and taken away.
    EXPECT_EQ(value->text().toUtf8(), "Input") << "the creation sample";
    value->setJustify(kelm::GaugeJustify::Right);
    // Right justification comes first here. For this kind the stored x is then the anchor at the
    // right edge, unlike the caption, whose stored x remains the left edge.
    value->setLeft(250);
    ASSERT_EQ(value->storedPosition().x, 250);

    const kelm::GuardedPtr<Channel> message = numericChannel("Message");
    ASSERT_TRUE(message);
    value->setInput(message);
    // The expected text comes from the setup's own function for the item's source, so the test
    // does not fix the wording for a numeric channel. The next line makes sure that it is not just
    // the text for a missing input.
    EXPECT_EQ(value->text(), m_setup->sourceText(value->item()));
    EXPECT_NE(value->text().toUtf8(), "No input");
    // An empty pointer disconnects the input.
    value->setInput(kelm::GuardedPtr<Channel>());
    EXPECT_EQ(value->text().toUtf8(), "No input");
    const GaugeSize s = value->size();
    EXPECT_EQ(s.width, measured(value->font(), kelm::String(L"No input")).first.GetWidth());
    EXPECT_EQ(value->storedPosition().x, 250) << "the anchor stays; the box grows to its left";
    // The drawn left edge is the anchor minus the measured width: a text 60 pixels wide would
    // start at 190 and end at 250.
    EXPECT_EQ(value->rectangle().position.x, 250 - s.width);

    PassiveSetupCheckModel checks;
    value->checkSetup(checks);
    // The count is asserted before the first message is read, since indexing an empty vector is
    // undefined.
    ASSERT_EQ(checks.messages().size(), 1U);
    EXPECT_NE(checks.messages()[0].text.toUtf8().find("Missing input"), std::string::npos);
}

// A value text stores a background colour and a direction from its creation, although the grid
// offers no row for either by default. The background row appears once the display definition asks
// for it; the stored values do not depend on the rows.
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
    // The definition is changed under a living gauge, and the next call to rowNames has to reflect
    // it.
    definition().requiresBackgroundColour = true;
    rows = rowNames(*value);
    EXPECT_TRUE(has(rows, "gauge/backgroundColour"));

    // Removing the stored direction gives an item that has none. Loading must then fall back to
    // Right instead of failing or leaving the direction undefined.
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
    // Both sides are reduced to bool so that the test holds with or without a message source: the
    // gauge has an input exactly when the setup has the channel.
    EXPECT_EQ(static_cast<bool>(message->input()), static_cast<bool>(source));
    if (source) {
        // The resolved channels are compared, which shows that both pointers lead to the same
        // channel.
        EXPECT_EQ(message->input()->resolved(), source->resolved());
    }
    message->setWidth(200);
    message->setHeight(90);
    EXPECT_EQ(message->size(), (GaugeSize{200, 90}));
    const auto reopened = reloaded<TextMsgGauge>();
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->size(), (GaugeSize{200, 90}));
    // The fonts and colours of the slots are stored in child items, so these lines show that the
    // children are read back, not just the gauge's own item.
    EXPECT_EQ(reopened->slot(0).font, message->slot(0).font);
    EXPECT_EQ(reopened->slot(1).colour, Teal);
    EXPECT_EQ(reopened->backgroundColour(), (GaugeColour{0xEE, 0xEE, 0xEE, 0xFF}));
    // Sample mode belongs to a newly added box and does not survive reopening. Tests of the real
    // message lines rely on this.
    EXPECT_FALSE(reopened->sampleMode());
}

// The two sample lines: which text on which line in which slot, the second one pixel below
// the first line's font height.
TEST_F(TextKindsTest, TheMessageLinesTakeTheirSlots)
{
    const auto message = added<TextMsgGauge>(TextMsgGauge::TypeCode, {{0, 0}, {150, 80}}, true);
    ASSERT_NE(message, nullptr);
    // The two fonts differ in size and weight and the slots in colour, so a line drawn with the
    // wrong slot, or placed by the wrong font's height, changes the pixels.
    const kelm::GaugeFont normal(L"DejaVu Sans", 10);
    kelm::GaugeFont bold(L"DejaVu Sans", 14);
    bold.style = kelm::GaugeFont::Bold;
    message->setSlotFont(0, normal);
    message->setSlotColour(0, White);
    message->setSlotFont(1, bold);
    message->setSlotColour(1, GaugeColour{255, 0, 0, 255});
    // Background and border are black so that the box adds nothing to the picture but its lines.
    // The expected image below draws the two texts and nothing else.
    message->setBackgroundColour(GaugeColour{0, 0, 0, 255});
    message->setValue(message->borderColourSetting, GaugeColour{0, 0, 0, 255});
    // The box has to be reopened, because the newly added one is in sample mode and would show
    // "SMS" in place of the two messages.
    const auto reopened = reloaded<TextMsgGauge>();
    ASSERT_NE(reopened, nullptr);

    // The previous message uses slot 0 in all four cases. The latest one uses slot 1 when the
    // newest is bold and slot 0 otherwise, whether it stands on the first or the second line: the
    // slot follows the message, not the line.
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
        // The bitmap is 10 pixels larger than the 150 by 80 box in both directions, so ink just
        // outside the box would also break the match.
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
            // The target is released inside the block, before the bitmap is compared and while the
            // renderer still exists.
            renderer.releaseTarget();
        }
        // Each of the four combinations gets a name of its own, such as text-message-top-bold,
        // which also marks the failing case.
        const std::string name = std::string("text-message-") + (c.onTop ? "top" : "bottom") + (c.inBold ? "-bold" : "");
        const PixelBuffer drawn = drawnText(*reopened, 160, 90, {0, 0}, name);
        EXPECT_TRUE(drawn == expected) << name;
    }
}

// Adding a box to an item that already has font children must neither append its own two nor trim
// the surplus. The second half shows that choosing a text colour mode writes the "urgent only"
// flag to the item.
TEST_F(TextKindsTest, AddingKeepsExistingSlotsAndTheModeWritesUrgentOnly)
{
    kelm::RCPtr<SetupItemImpl> item = addItem(TextMsgGauge::TypeCode, "Messages", {{0, 0}, {150, 80}});
    for (int i = 0; i < 3; ++i)
        item->insertChild(TID_GROUP, -1);
    // The model is made after the children are inserted, so the gauge is loaded with three of them
    // in place.
    makeModel();
    // The cast yields null if the model made another kind of gauge for this code, and the
    // assertion below catches that.
    const auto message = std::dynamic_pointer_cast<TextMsgGauge>(top(0));
    ASSERT_NE(message, nullptr);
    // add is called directly on the loaded gauge, since the item with its three children has to
    // exist beforehand.
    message->add({{0, 0}, {150, 80}});
    EXPECT_EQ(item->childCount(TID_GROUP), 3);
    // The existing first child is reused: it receives the page's default text colour.
    EXPECT_EQ(item->childAt(TID_GROUP, 0)->storedValueTP<std::uint32_t>(VID_TEXT_RGB),
              packColour(m_page->defaults().text));

    // Direct colour mode depends on this display ability, so it is switched on before the mode is
    // chosen.
    definition().hasDirectColourDriveOnTextGauges = true;
    numericChannel("RPM");
    message->setTextColourMode(TextColourMode::Direct);
    // Each reading goes through a freshly reloaded gauge, so it shows the stored flag and not a
    // value held by the gauge that was edited.
    EXPECT_TRUE(reloaded<TextMsgGauge>()->urgentOnly());
    reloaded<TextMsgGauge>()->setTextColourMode(TextColourMode::Logic);
    EXPECT_FALSE(reloaded<TextMsgGauge>()->urgentOnly());
}

// A new history has three lines, written; four lines of a 12-pixel font are 48 high and show
// the sample text four times.
TEST_F(TextKindsTest, TheHistoryRepeatsItsTextOnEachLine)
{
    // The font size is 20 % of the rectangle's height, 12 points for 60.
    const auto history = added<TextHistoryGauge>(TextHistoryGauge::TypeCode, {{0, 0}, {100, 60}}, true);
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history->lineCount(), 3);
    EXPECT_EQ(history->item()->storedValueTP<std::uint16_t>(VID_COUNT), std::uint16_t{3});
    EXPECT_EQ(history->font().size, 12);
    const int lineHeight = measured(history->font(), kelm::String(L"x")).second;
    // The height is the line count times the height of one line and has nothing to do with the 60
    // pixels of the rectangle.
    EXPECT_EQ(history->size().height, 3 * lineHeight);

    history->setLineCount(4);
    EXPECT_EQ(history->size().height, 4 * lineHeight);
    history->setTextColour(White);
    const Pixels ink = inked(drawnText(*history, 120, 120, {0, 0}, "text-history-four"));
    // This bitmap is just one line high, so everything below the first line is cut off and the set
    // holds the ink of that line alone.
    const Pixels firstLine = inked(drawnText(*history, 120, lineHeight, {0, 0}, "text-history-first"));
    // Without this check a history that draws nothing would pass, because two empty sets are
    // equal.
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

// The codes are written as plain numbers here, so a changed TypeCode constant would be noticed.
// The caption's code 7 is left out because the fixture itself supplies the maker for it.
TEST_F(TextKindsTest, TheKindsAreMadeForTheirCodes)
{
    struct Case
    {
        std::uint16_t code;
        const char* classId;
    } cases[] = {{13, "gaugeClass/ValueText"}, {20, "gaugeClass/TextHistory"}, {25, "gaugeClass/TextMessage"}};
    for (const Case& c : cases) {
        EXPECT_TRUE(gaugeFactoryMakes(c.code)) << c.code;
        // The common base type lets one loop hold all kinds. The class id then tells which of them
        // the factory really made.
        const auto gauge = added<TextBaseGauge>(c.code, {{0, 0}, {50, 50}}, true);
        ASSERT_NE(gauge, nullptr) << c.code;
        EXPECT_EQ(gauge->classId().toUtf8(), c.classId);
        EXPECT_FALSE(gauge->className().toUtf8().empty());
    }
}

// Each kind's code, help entry, icons and default size.
TEST_F(TextKindsTest, EachKindDescribesItself)
{
    struct Case
    {
        std::uint16_t code;
        const char* classId;
        const char* title;
        const char* icon;
        const char* svg;
        GaugeSize size;
    } cases[] = {
        {7, "gaugeClass/Text", "Text", "gauge-text-x.png", "gauge-text.svg", {30, 30}},
        {13, "gaugeClass/ValueText", "Value Text", "gauge-text-input-x.png", "gauge-text-input.svg", {100, 20}},
        {25, "gaugeClass/TextMessage", "Text Message", "gauge-text-msg-x.png", "gauge-text-msg.svg", {150, 80}},
        {20, "gaugeClass/TextHistory", "Text History", "gauge-text-history-x.png", "gauge-text-history.svg", {100, 50}},
    };
    for (const Case& c : cases) {
        const auto gauge = added<TextBaseGauge>(c.code, {{0, 0}, {50, 50}}, true);
        ASSERT_NE(gauge, nullptr) << c.code;
        EXPECT_EQ(gauge->typeCode(), c.code);
        EXPECT_EQ(gauge->classId().toUtf8(), c.classId);
        EXPECT_EQ(gauge->className().toUtf8(), c.title);
        // The suffix goes between the base name and the extension: "-x" turns gauge-text into
        // gauge-text-x.png. The SVG name takes no suffix.
        EXPECT_EQ(gauge->icon(kelm::String(L"-x")).toUtf8(), c.icon);
        EXPECT_EQ(gauge->svgIcon().toUtf8(), c.svg);
        // The default size belongs to the kind and is not affected by the 50 by 50 rectangle used
        // for adding.
        EXPECT_EQ(gauge->defaultSize(), c.size) << c.code;
    }
}

// The creation defaults take the page's font at a share of the rectangle's height, truncated,
// the teal text colour, and a place centred by the rectangle's size alone.
TEST_F(TextKindsTest, CreationDefaultsFollowTheRectanglesHeight)
{
    // A height of 47 makes truncation visible. The caption takes 80 %, 37.6 points, the value text
    // 50 %, 23.5, and the history 20 %, 9.4; they become 37, 23 and 9. Rounding to the nearest
    // would give 38 for the caption.
    const GaugeRect r{{300, 200}, {120, 47}};
    struct Case
    {
        std::uint16_t code;
        const char* text;
        int points;
    } cases[] = {{TextGauge::TypeCode, "Ab", 37}, {TextInputGauge::TypeCode, "Input", 23}, {TextHistoryGauge::TypeCode, "History", 9}};
    for (const Case& c : cases) {
        const auto gauge = added<TextBaseGauge>(c.code, r, true);
        ASSERT_NE(gauge, nullptr) << c.code;
        EXPECT_EQ(gauge->text().toUtf8(), c.text) << c.code;
        EXPECT_EQ(gauge->font().name.toUtf8(), "DejaVu Sans") << c.code;
        EXPECT_EQ(gauge->font().size, c.points) << c.code;
        EXPECT_EQ(gauge->textColour(), Teal) << c.code;
        EXPECT_EQ(gauge->item()->storedValueTP<std::uint32_t>(VID_TEXT_RGB), packColour(Teal)) << c.code;
        // The gauge stays at the rectangle's corner even though its measured text is not as large
        // as the rectangle.
        EXPECT_EQ(gauge->rectangle().position, r.position) << c.code;
        EXPECT_FALSE(gauge->item()->hasValue(VID_SIZEX)) << c.code;
        // The gauge is removed so that the next kind is added to a page without it.
        m_gauges->deleteGauge(gauge);
    }

    const auto message = added<TextMsgGauge>(TextMsgGauge::TypeCode, r, true);
    ASSERT_NE(message, nullptr);
    for (int slot = 0; slot < TextMsgGauge::SlotCount; ++slot) {
        EXPECT_EQ(message->slot(slot).font.name.toUtf8(), "DejaVu Sans") << slot;
        // The message box takes 40 % of the height for both slots: 47 gives 18.8, truncated to 18.
        EXPECT_EQ(message->slot(slot).font.size, 18) << slot;
        EXPECT_EQ(message->slot(slot).colour, Teal) << slot;
        // The same values are checked in the child items, because the live slots alone would not
        // show that they were written.
        const kelm::RCPtr<SetupItem> child = message->item()->childAt(TID_GROUP, slot);
        ASSERT_TRUE(child) << slot;
        EXPECT_EQ(child->storedValueTP<std::uint32_t>(VID_TEXT_RGB), packColour(Teal)) << slot;
        EXPECT_EQ(child->storedValueTP<std::uint16_t>(VID_FONT_POINT_SIZE), std::uint16_t{18}) << slot;
    }
    EXPECT_EQ(message->backgroundColour(), (GaugeColour{0xEE, 0xEE, 0xEE, 0xFF}));
    EXPECT_EQ(message->item()->storedValueTP<std::uint32_t>(VID_BK_RGB), packColour({0xEE, 0xEE, 0xEE, 0xFF}));
    EXPECT_TRUE(message->sampleMode());
}

// The description is the caption; an equal caption records nothing; an edit is one step that
// undoes and redoes with its size, its place and its automatic name.
TEST_F(TextKindsTest, ACaptionEditUndoesWithItsSizePlaceAndName)
{
    const auto text = added<TextGauge>(TextGauge::TypeCode, {{0, 0}, {60, 30}}, true);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->description().toUtf8(), "Ab");
    const GaugeSize small = text->size();
    // Not const, as the second part of the test takes a new starting position.
    std::uint32_t steps = m_history.undoPosition();
    text->setCaption(kelm::String(L"Ab"));
    EXPECT_EQ(m_history.undoPosition(), steps) << "an equal caption writes nothing";
    text->setCaption(kelm::String(L"Water temperature"));
    // The caption, its measured size and its automatic name all change, yet the history may grow
    // by just one step.
    EXPECT_EQ(m_history.undoPosition(), steps + 1);
    EXPECT_EQ(text->description().toUtf8(), "Water temperature");
    const GaugeSize large = text->size();
    EXPECT_GT(large.width, small.width);
    m_history.undo();
    EXPECT_EQ(text->text().toUtf8(), "Ab");
    EXPECT_EQ(text->size(), small);
    EXPECT_EQ(text->name().toUtf8(), "Text: Ab");
    m_history.redo();
    EXPECT_EQ(text->text().toUtf8(), "Water temperature");
    EXPECT_EQ(text->size(), large);
    EXPECT_EQ(text->name().toUtf8(), "Text: Water temperature");


    // Growing a right-justified caption moves it; still one step.
    text->setJustify(kelm::GaugeJustify::Right);
    const GaugePoint at = text->storedPosition();
    // Taken after setJustify, which is an edit of its own, so the count covers the caption change
    // and the move it causes.
    steps = m_history.undoPosition();
    text->setCaption(kelm::String(L"Oil pressure and temperature"));
    EXPECT_EQ(m_history.undoPosition(), steps + 1);
    EXPECT_LT(text->storedPosition().x, at.x);
    m_history.undo();
    EXPECT_EQ(text->storedPosition(), at);
    // The undo goes back one caption, to the one restored by the redo above, not to the creation
    // text.
    EXPECT_EQ(text->name().toUtf8(), "Text: Water temperature");

    // A caption missing from the item is empty; the size follows on load.
    text->item()->deleteValue(VID_VARSTR);
    // With the stored caption gone, loading gives an empty text, and its measured width is 0
    // instead of the old caption's width.
    const auto reopened = reloaded<TextGauge>();
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->text().toUtf8(), "");
    EXPECT_EQ(reopened->size().width, 0);
}

// The value text is the source's sample text, recomputed when the input changes, on the check
// and on loading: "No input", "No sensor", or what the source's kind stands for.
TEST_F(TextKindsTest, TheValueTextIsRecomputedOnInputCheckAndLoad)
{
    const auto value = added<TextInputGauge>(TextInputGauge::TypeCode, {{0, 0}, {100, 20}}, true);
    ASSERT_NE(value, nullptr);
    const kelm::GuardedPtr<Channel> source = ecuTextChannel();
    ASSERT_TRUE(source);
    value->setInput(source);
    EXPECT_EQ(value->text().toUtf8(), "ECUString");
    // The box is measured again for the new text in the same call that set the input.
    EXPECT_EQ(value->size().width, measured(value->font(), kelm::String(L"ECUString")).first.GetWidth());
    EXPECT_EQ(value->description(), source->name()) << "the input channel's name";

    // The source loses its sensor behind the gauge's back: the check finds the new text.
    const kelm::RCPtr<SetupItemImpl> channel = m_setup->addChannel(6, kelm::String(L"Loose"));
    // Applied before the lookup by name below, in the same order as in ecuTextChannel.
    m_setup->unifiedChannelModel()->applyPendingChanges();
    const kelm::GuardedPtr<Channel> loose = m_setup->findChannelByName(kelm::String(L"Loose"), ChannelFilterFlag::NumericOutput);
    ASSERT_TRUE(loose);
    value->setInput(loose);
    // The channel still has its sensor at this point. Checking this first proves that "No sensor"
    // below comes from removing the reference and not from the channel as it was added.
    EXPECT_NE(value->text().toUtf8(), "No sensor");
    // The reference is taken from the channel's item directly and no gauge method is called. The
    // gauge keeps its old text until the check runs.
    channel->removeReference(65);
    PassiveSetupCheckModel checks;
    // The check does more than report: it recomputes the text and with it the width.
    value->checkSetup(checks);
    EXPECT_EQ(value->text().toUtf8(), "No sensor");
    EXPECT_EQ(value->size().width, measured(value->font(), kelm::String(L"No sensor")).first.GetWidth());
    const auto reopened = reloaded<TextInputGauge>();
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->text().toUtf8(), "No sensor");
    EXPECT_EQ(reopened->size().width, measured(reopened->font(), kelm::String(L"No sensor")).first.GetWidth());
}

// The value text's own stored settings reopen as they were edited and undo through storage.
TEST_F(TextKindsTest, TheValueTextReopensWithItsBackgroundJustifyAndDirection)
{
    const auto value = added<TextInputGauge>(TextInputGauge::TypeCode, {{0, 0}, {100, 20}}, true);
    ASSERT_NE(value, nullptr);
    // The three components differ, so a mix-up of colour channels on the way to storage and back
    // would show.
    const GaugeColour background{10, 20, 30, 0xFF};
    value->setBackgroundColour(background);
    value->setJustify(kelm::GaugeJustify::Centre);
    value->setDirection(kelm::GaugeDirection::Rotate180);
    // Read after the three edits above, so the undo below takes back the second background alone
    // and the first one is what has to return.
    const std::uint32_t steps = m_history.undoPosition();
    value->setBackgroundColour(GaugeColour{40, 50, 60, 0xFF});
    EXPECT_EQ(m_history.undoPosition(), steps + 1);
    m_history.undo();
    EXPECT_EQ(value->backgroundColour(), background);
    const auto reopened = reloaded<TextInputGauge>();
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->backgroundColour(), background);
    EXPECT_EQ(reopened->justify(), kelm::GaugeJustify::Centre);
    EXPECT_EQ(reopened->direction(), kelm::GaugeDirection::Rotate180);
}

// The property tables of the value text, the text message and the text history, in order.
TEST_F(TextKindsTest, ThePropertyTablesFollowTheirKinds)
{
    // The flags that add rows are switched off explicitly, so the lists below do not depend on the
    // definition the fixture starts with.
    definition().hasGaugeVisibilityInputs = false;
    definition().requiresBackgroundColour = false;
    definition().hasDirectColourDriveOnTextGauges = false;
    const std::vector<std::string> names{"gauge/name", "gauge/displayName"};
    // Puts the two name rows shared by all kinds in front of a kind's own rows:
    // with({"gauge/input"}) gives name, displayName, input. The list is taken by value, so the
    // insertion changes a copy.
    const auto with = [&](std::vector<std::string> rows) {
        rows.insert(rows.begin(), names.begin(), names.end());
        return rows;
    };
    const auto value = added<TextInputGauge>(TextInputGauge::TypeCode, {{0, 0}, {100, 20}}, true);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(rowNames(*value), with({"gauge/input", "gauge/left", "gauge/top", "gauge/textColour", "gauge/font",
                                      "gauge/textJustify", "gauge/colourMode"}));
    const auto message = added<TextMsgGauge>(TextMsgGauge::TypeCode, {{0, 0}, {150, 80}}, true);
    ASSERT_NE(message, nullptr);
    // The message box shows its background row although requiresBackgroundColour is off, which
    // hides that row for the value text. It has width and height rows because its size can be
    // edited, and font and colour rows for each slot.
    EXPECT_EQ(rowNames(*message),
              with({"gauge/input", "gauge/width", "gauge/height", "gauge/backgroundColour", "gauge/borderColour",
                    "gauge/TextMessage/normalFont", "gauge/TextMessage/normalTextColour", "gauge/TextMessage/boldFont",
                    "gauge/TextMessage/boldTextColour", "gauge/TextMessage/urgentOnly", "gauge/TextMessage/newestInBold",
                    "gauge/TextMessage/newestOnTop", "gauge/textJustify", "gauge/colourMode"}));
    const auto history = added<TextHistoryGauge>(TextHistoryGauge::TypeCode, {{0, 0}, {100, 50}}, true);
    ASSERT_NE(history, nullptr);
    // The history ends with its line count and has no colour mode row.
    EXPECT_EQ(rowNames(*history), with({"gauge/input", "gauge/left", "gauge/top", "gauge/textColour", "gauge/font",
                                        "gauge/textJustify", "gauge/textHistoryLineCount"}));

    // Visibility rows after the layout rows where the display offers them.
    definition().hasGaugeVisibilityInputs = true;
    // The table of this gauge was already built with the old flag, so it is refreshed before the
    // rows are read again.
    value->refreshProperties();
    const std::vector<std::string> rows = rowNames(*value);
    // Guards the two index accesses below. Name, displayName, input, left and top take the indexes
    // 0 to 4, so the visibility rows are expected at 5 and 6.
    ASSERT_GE(rows.size(), 7U);
    EXPECT_EQ(rows[5], "gauge/visibilityInput");
    EXPECT_EQ(rows[6], "gauge/visibilityDefault");
}

// A new text message box: two font children, its own settings and its size in the item, no
// text colour or font of the text base on the gauge item itself.
TEST_F(TextKindsTest, ANewTextMessageBoxWritesItsSlotsAndSettings)
{
    const auto message = added<TextMsgGauge>(TextMsgGauge::TypeCode, {{10, 10}, {150, 80}}, true);
    ASSERT_NE(message, nullptr);
    const kelm::RCPtr<SetupItem> item = message->item();
    // The two children are the font slots.
    EXPECT_EQ(item->childCount(TID_GROUP), 2);
    EXPECT_EQ(item->storedValueTP<std::uint32_t>(VID_LINE_RGB), packColour(m_page->defaults().line));
    EXPECT_EQ(message->borderColour(), m_page->defaults().line);
    // These settings are written as 0 at creation. VID_BOOL is where the "urgent only" flag is
    // stored.
    for (const std::uint16_t vid : {VID_BOOL, VID_NEWEST_ON_TOP, VID_NEWEST_IN_BOLD, VID_JUSTIFY})
        EXPECT_EQ(item->storedValueTP<std::uint8_t>(vid), std::uint8_t{0}) << vid;
    // Unlike the kinds that measure their text, the box stores its size, so both values must be in
    // the item.
    EXPECT_TRUE(item->hasValue(VID_SIZEX));
    EXPECT_TRUE(item->hasValue(VID_SIZEY));
    EXPECT_FALSE(item->hasValue(VID_TEXT_RGB));
    EXPECT_FALSE(item->hasValue(VID_FONT));
    EXPECT_EQ(message->justifyOffset(3), 0);
    message->setJustify(kelm::GaugeJustify::Right);
    // With a width of 150 the offset is -150 for Right and -75 for Centre below. Using the
    // argument 3 would give -3 and -1.
    EXPECT_EQ(message->justifyOffset(3), -message->size().width) << "its own width, whatever the argument";
    message->setJustify(kelm::GaugeJustify::Centre);
    EXPECT_EQ(message->justifyOffset(3), -(message->size().width / 2));

    // Slots beyond the two are ignored.
    const std::uint32_t steps = m_history.undoPosition();
    // The indexes cover both sides of the range: 2 and SlotCount above, -1 below. Such a call must
    // not throw, record a step or create a child for the slot.
    EXPECT_NO_THROW(message->setSlotFont(2, kelm::GaugeFont(L"DejaVu Sans", 30)));
    EXPECT_NO_THROW(message->setSlotColour(-1, White));
    EXPECT_NO_THROW(message->setSlotColour(TextMsgGauge::SlotCount, White));
    EXPECT_EQ(m_history.undoPosition(), steps);
    EXPECT_EQ(item->childCount(TID_GROUP), 2);
}

// A slot edit in the grid is one step; undo and redo reach the gauge through its children.
TEST_F(TextKindsTest, SlotEditsUndoThroughTheChildItems)
{
    // Slot values are stored in the children of the gauge's item, so undo and redo change a child,
    // and the gauge has to notice that and load the slot again.
    const auto message = added<TextMsgGauge>(TextMsgGauge::TypeCode, {{10, 10}, {150, 80}}, true);
    ASSERT_NE(message, nullptr);
    kelm::Property* colour = nullptr;
    for (const auto& row : message->properties().flatList().rows()) {
        if (row->property->name().toUtf8() == "gauge/TextMessage/boldTextColour")
            colour = row->property.get();
    }
    ASSERT_NE(colour, nullptr);
    const std::uint32_t steps = m_history.undoPosition();
    // The colour is entered as text, as in the grid.
    colour->setValueText(kelm::String(L"#FF0000"));
    ASSERT_EQ(m_history.undoPosition(), steps + 1);
    EXPECT_EQ(message->slot(1).colour, (GaugeColour{0xFF, 0, 0, 0xFF}));
    // Pure red is stored as 0xFF: red takes the lowest byte, and the alpha of 0xFF does not appear
    // in the number.
    EXPECT_EQ(message->item()->childAt(TID_GROUP, 1)->storedValueTP<std::uint32_t>(VID_TEXT_RGB), std::uint32_t{0xFF});
    m_history.undo();
    EXPECT_EQ(message->slot(1).colour, Teal);
    m_history.redo();
    EXPECT_EQ(message->slot(1).colour, (GaugeColour{0xFF, 0, 0, 0xFF}));

    kelm::GaugeFont larger = message->slot(0).font;
    larger.size = 30;
    message->setSlotFont(0, larger);
    m_history.undo();
    // 40 % of the 80 pixel high rectangle is 32, the size the slot had before the edit to 30.
    EXPECT_EQ(message->slot(0).font.size, 32) << "40 % of the rectangle's height";
    m_history.redo();
    EXPECT_EQ(message->slot(0).font.size, 30);
    EXPECT_EQ(reloaded<TextMsgGauge>()->slot(0).font.size, 30);
}

// An item without font children (another tool's) keeps the slots in memory, writes nothing
// for them and draws with the page's font.
TEST_F(TextKindsTest, ATextMessageWithoutChildrenKeepsItsSlotsInMemory)
{
    // The item is built by hand and then loaded, because adding the gauge in the usual way would
    // create the two font children.
    kelm::RCPtr<SetupItemImpl> item = addItem(TextMsgGauge::TypeCode, "Messages", {{0, 0}, {150, 80}});
    makeModel();
    const auto message = std::dynamic_pointer_cast<TextMsgGauge>(top(0));
    ASSERT_NE(message, nullptr);
    // With no child to read from, slots and border start with the page's defaults.
    EXPECT_EQ(message->slot(0).font, m_page->defaults().font);
    EXPECT_EQ(message->slot(1).colour, m_page->defaults().text);
    EXPECT_EQ(message->borderColour(), m_page->defaults().line);
    EXPECT_EQ(message->size(), (GaugeSize{150, 80}));
    const std::uint32_t steps = m_history.undoPosition();
    message->setSlotColour(0, White);
    // The live slot changes although there is no child to write to. The expectations below show
    // the other half: no child is created and no step is recorded, so undo has nothing to take
    // back.
    EXPECT_EQ(message->slot(0).colour, White);
    EXPECT_EQ(item->childCount(TID_GROUP), 0);
    EXPECT_EQ(m_history.undoPosition(), steps);
    // Any ink will do here. What matters is that drawing works without stored fonts.
    EXPECT_FALSE(inked(drawnText(*message, 160, 90, {0, 0}, "text-message-without-children")).empty());

    PassiveSetupCheckModel checks;
    message->checkSetup(checks);
    ASSERT_EQ(checks.messages().size(), 1U);
    EXPECT_NE(checks.messages()[0].text.toUtf8().find("Missing input"), std::string::npos);
}

// In sample mode the box shows "SMS" in the normal slot, one pixel in.
TEST_F(TextKindsTest, ASampleTextMessageShowsSms)
{
    const auto message = added<TextMsgGauge>(TextMsgGauge::TypeCode, {{0, 0}, {150, 80}}, true);
    ASSERT_NE(message, nullptr);
    // Asserted first, because outside sample mode the box would draw its two message lines and the
    // picture below would not apply.
    ASSERT_TRUE(message->sampleMode());
    message->setSlotColour(0, White);
    message->setBackgroundColour(GaugeColour{0, 0, 0, 255});
    message->setValue(message->borderColourSetting, GaugeColour{0, 0, 0, 255});
    PixelBuffer expected(160, 90);
    {
        GaugeRenderer renderer(m_textFonts);
        renderer.selectTargetBitmap(expected);
        // The sample text uses slot 0. Background and border are black again, so nothing else
        // needs to be drawn here.
        renderer.setFont(message->slot(0).font, White);
        renderer.drawText(kelm::String(L"SMS"), {1, 1});
        renderer.releaseTarget();
    }
    EXPECT_TRUE(drawnText(*message, 160, 90, {0, 0}, "text-message-sample") == expected);
}

// The history's line count: 2 for an item without one, the stored count otherwise; each edit
// one step that undoes with the height; the text follows the input.
TEST_F(TextKindsTest, TheHistorysLineCountLoadsEditsAndUndoes)
{
    kelm::RCPtr<SetupItemImpl> item = addItem(TextHistoryGauge::TypeCode, "History", {{0, 0}, {100, 50}});
    // Both sizes are removed, so the size checked later can come only from the text, the font and
    // the line count.
    item->deleteValue(VID_SIZEX);
    item->deleteValue(VID_SIZEY);
    // The font is written to the item before the model is made, so the loaded history measures
    // with it.
    toItem(kelm::GaugeFont(L"DejaVu Sans", 12), *item);
    makeModel();
    auto history = std::dynamic_pointer_cast<TextHistoryGauge>(top(0));
    ASSERT_NE(history, nullptr);
    // Loading falls back to 2 lines, whereas creating a history writes 3.
    EXPECT_EQ(history->lineCount(), 2);
    EXPECT_FALSE(item->hasValue(VID_COUNT)) << "loading writes nothing";
    EXPECT_EQ(history->text().toUtf8(), "No input");
    const int lineHeight = measured(history->font(), kelm::String(L"x")).second;
    EXPECT_EQ(history->size(), (GaugeSize{measured(history->font(), kelm::String(L"No input")).first.GetWidth(), 2 * lineHeight}));

    std::uint32_t steps = m_history.undoPosition();
    // Setting the count that is already in effect records nothing, even though the item has no
    // stored count to compare with.
    history->setLineCount(2);
    EXPECT_EQ(m_history.undoPosition(), steps);
    history->setLineCount(5);
    EXPECT_EQ(m_history.undoPosition(), steps + 1);
    EXPECT_EQ(item->storedValueTP<std::uint16_t>(VID_COUNT), std::uint16_t{5});
    EXPECT_EQ(history->size().height, 5 * lineHeight);
    m_history.undo();
    // Before the edit the item had no count, so undo leads back to the fallback of 2, and the
    // height follows.
    EXPECT_EQ(history->lineCount(), 2);
    EXPECT_EQ(history->size().height, 2 * lineHeight);
    m_history.redo();
    EXPECT_EQ(history->lineCount(), 5);
    EXPECT_FALSE(item->hasValue(VID_SIZEY)) << "the size follows the text";

    const kelm::GuardedPtr<Channel> source = ecuTextChannel();
    ASSERT_TRUE(source);
    history->setInput(source);
    EXPECT_EQ(history->text().toUtf8(), "ECUString");
    EXPECT_EQ(history->size().width, measured(history->font(), kelm::String(L"ECUString")).first.GetWidth());
    PassiveSetupCheckModel checks;
    history->checkSetup(checks);
    // The same check model is used twice. It must still be empty here for the single message after
    // disconnecting to come from the second check.
    EXPECT_TRUE(checks.messages().empty());
    history->setInput(kelm::GuardedPtr<Channel>());
    history->checkSetup(checks);
    ASSERT_EQ(checks.messages().size(), 1U);
    EXPECT_NE(checks.messages()[0].text.toUtf8().find("Missing input"), std::string::npos);

    // The test lets go of its own reference before the gauge is built again from the item.
    history.reset();
    const auto reopened = reloaded<TextHistoryGauge>();
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->lineCount(), 5);
}

// Stored justification and direction values beyond their tables: the kinds draw and size
// themselves without reading outside a table.
TEST_F(TextKindsTest, StoredValuesBeyondTheTablesDrawInEveryKind)
{
    for (const std::uint16_t code : {TextGauge::TypeCode, TextInputGauge::TypeCode, TextMsgGauge::TypeCode,
                                     TextHistoryGauge::TypeCode}) {
        const auto gauge = added<TextBaseGauge>(code, {{0, 0}, {100, 40}}, true);
        ASSERT_NE(gauge, nullptr) << code;
        // The values are put into the item directly, past the gauge's setters, and take effect
        // when the gauge is loaded again.
        gauge->item()->insertValueT(VID_JUSTIFY, std::uint8_t{77});
        gauge->item()->insertValueT(VID_DIRECTION, std::uint8_t{250});
        const auto reopened = reloaded<TextBaseGauge>();
        ASSERT_NE(reopened, nullptr) << code;
        // An unknown justification gives no shift at all, whatever the width.
        EXPECT_EQ(reopened->justifyOffset(reopened->size().width), 0) << code;
        EXPECT_NO_THROW(drawnText(*reopened, 120, 120, {10, 10}, "text-kind-beyond-" + std::to_string(code))) << code;
        // The property table is built as well, since its rows for justification and direction have
        // to cope with the same values.
        EXPECT_NO_THROW(reopened->properties()) << code;
        m_gauges->deleteGauge(reopened);
    }
}

// A font or direction change that moves a right-justified caption is one step with its move.
TEST_F(TextKindsTest, FontAndDirectionEditsMoveACaptionInOneStep)
{
    // The caption is right-justified at x 300, so any edit that changes its width must also move
    // its left edge. Both belong in a single step, otherwise one undo would restore the font or
    // direction and leave the caption displaced.
    const auto text = added<TextGauge>(TextGauge::TypeCode, {{0, 0}, {60, 30}}, true);
    ASSERT_NE(text, nullptr);
    text->setLeft(300);
    text->setJustify(kelm::GaugeJustify::Right);
    const GaugePoint at = text->storedPosition();
    const kelm::GaugeFont font = text->font();
    // The edits capture the gauge by reference and run inside the loop below. Each case ends with
    // an undo, so the next one starts from the same place, font and direction.
    struct Case
    {
        const char* what;
        std::function<void()> edit;
    } cases[] = {
        {"font", [&] { text->setFont(kelm::GaugeFont(L"DejaVu Sans", 40)); }},
        {"direction", [&] { text->setDirection(kelm::GaugeDirection::RotateCW); }},
    };
    for (const Case& c : cases) {
        const std::uint32_t steps = m_history.undoPosition();
        c.edit();
        EXPECT_EQ(m_history.undoPosition(), steps + 1) << c.what;
        // The test asks for a different place, not for a certain side, as a larger font and a
        // rotation change the box in different ways.
        EXPECT_NE(text->storedPosition(), at) << c.what;
        // The new x must have reached the item too, where it is stored in 16 bits.
        EXPECT_EQ(text->item()->storedValueTP<std::int16_t>(VID_POSX), std::int16_t(text->storedPosition().x)) << c.what;
        m_history.undo();
        EXPECT_EQ(text->storedPosition(), at) << c.what;
        EXPECT_EQ(text->font(), font) << c.what;
        EXPECT_EQ(text->direction(), kelm::GaugeDirection::Right) << c.what;
    }
}

// A history or a caption beyond the 16 bits of gauge geometry keeps the largest size instead
// of wrapping round to a few pixels or a negative size; no lines at all is no fault.
TEST_F(TextKindsTest, HostileLineCountsAndCaptionsKeepTheLargestSize)
{
    // The largest 16-bit signed value, 32767.
    constexpr int Largest = std::numeric_limits<std::int16_t>::max();
    const auto history = added<TextHistoryGauge>(TextHistoryGauge::TypeCode, {{0, 0}, {100, 60}}, true);
    ASSERT_NE(history, nullptr);
    const int lineHeight = measured(history->font(), history->text()).first.GetHeight();
    // The line height is a divisor in the table below.
    ASSERT_GT(lineHeight, 0);
    struct Case
    {
        int lines;
        int height;
    } cases[] = {
        {65536 / lineHeight + 1, Largest},
        {65535, Largest},
        {32768 / lineHeight + 1, Largest},
        {10, 10 * lineHeight},
    };
    for (const Case& c : cases) {
        history->setLineCount(static_cast<std::uint16_t>(c.lines));
        EXPECT_EQ(history->size().height, c.height) << c.lines;
    }
    // Zero lines is accepted; the height may be 0 but not negative, and drawing must still work.
    EXPECT_NO_THROW(history->setLineCount(0));
    EXPECT_GE(history->size().height, 0);
    EXPECT_NO_THROW(drawnText(*history, 120, 120, {0, 0}, "text-history-no-lines"));

    // A caption just past 16 bits wide, and one stacked one character per line.
    const auto text = added<TextGauge>(TextGauge::TypeCode, {{0, 0}, {60, 30}}, true);
    ASSERT_NE(text, nullptr);
    const int w = measured(text->font(), kelm::String(L"W")).first.GetWidth();
    ASSERT_GT(w, 0);
    // Enough letters to pass 65536 pixels: at 20 pixels each, 3277 letters make 65540, which would
    // wrap to 4.
    text->setCaption(kelm::String(std::wstring(static_cast<std::size_t>(65536 / w + 1), L'W')));
    EXPECT_EQ(text->size().width, Largest);
    // This one lies between the signed and the unsigned limit: at 20 pixels each, 2001 letters
    // make 40020, which would be negative as a signed 16-bit number.
    text->setCaption(kelm::String(std::wstring(static_cast<std::size_t>(40000 / w + 1), L'W')));
    EXPECT_EQ(text->size().width, Largest);
    // Stacked downwards, the many characters add up in height instead of width, so the limit has
    // to hold in that direction too.
    text->setDirection(kelm::GaugeDirection::Down);
    EXPECT_EQ(text->size().height, Largest);
    EXPECT_NO_THROW(drawnText(*text, 60, 60, {0, 0}, "text-huge-caption-down"));
}

// "Urgent Only" is the direct flag of the colour mode: with a colour input on a display that
// drives text colours it reads as Direct, and the mode's choice writes it.
TEST_F(TextKindsTest, UrgentOnlyIsTheDirectFlag)
{
    definition().hasDirectColourDriveOnTextGauges = true;
    const auto message = added<TextMsgGauge>(TextMsgGauge::TypeCode, {{0, 0}, {150, 80}}, true);
    ASSERT_NE(message, nullptr);
    // The mode is read as Direct only with a colour input, so one is connected before the flag is
    // touched.
    message->setColourModeInput(numericChannel("RPM"));
    EXPECT_EQ(message->textColourMode(), TextColourMode::Logic);
    // The flag is set through its own setting and not through the mode, to show that reading the
    // mode depends on it.
    message->setValue(message->urgentOnlySetting, true);
    EXPECT_EQ(message->item()->storedValueTP<std::uint8_t>(VID_BOOL), std::uint8_t{1});
    EXPECT_EQ(message->textColourMode(), TextColourMode::Direct);
    definition().hasDirectColourDriveOnTextGauges = false;
    EXPECT_EQ(message->textColourMode(), TextColourMode::Logic) << "not on a display without direct colour";
    // Switching the display ability off changes how the mode reads but leaves the flag as it was
    // set.
    EXPECT_TRUE(message->urgentOnly());
}

// The caption's check has no input to miss; the value text's reports the missing input after
// the colour-mode repair.
TEST_F(TextKindsTest, OnlyTheInputKindsMissTheirInput)
{
    const auto text = added<TextGauge>(TextGauge::TypeCode, {{0, 0}, {60, 30}}, true);
    ASSERT_NE(text, nullptr);
    PassiveSetupCheckModel captionChecks;
    text->checkSetup(captionChecks);
    EXPECT_TRUE(captionChecks.messages().empty());

    const auto value = added<TextInputGauge>(TextInputGauge::TypeCode, {{0, 0}, {100, 20}}, true);
    ASSERT_NE(value, nullptr);
    value->setColourModeInput(numericChannel("RPM"));
    // A limit is put into the item directly so that the check has something to repair.
    value->item()->insertValueT(VID_LIMITER_START, 1.0);
    PassiveSetupCheckModel checks;
    value->checkSetup(checks);
    ASSERT_EQ(checks.messages().size(), 2U);
    // The order matters: the repair of the colour mode is reported first and the missing input
    // second.
    EXPECT_NE(checks.messages()[0].text.toUtf8().find("removed limit"), std::string::npos);
    EXPECT_NE(checks.messages()[1].text.toUtf8().find("Missing input"), std::string::npos);
    // The check changes the item: the limit it reports as removed is really gone.
    EXPECT_FALSE(value->item()->hasValue(VID_LIMITER_START));
    // The creation sample "Input" has been replaced, since the check recomputed the text without
    // an input.
    EXPECT_EQ(value->text().toUtf8(), "No input");
}

} // namespace
