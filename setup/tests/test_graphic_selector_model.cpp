/*
 * Drives a table model over the entries of a selector channel and compares its cells, signals and
 * undo history with what the setup then holds. The fixture builds the chain that most tests share:
 * a channel item, a GraphicSourceInput on it, and the model, which is handed a guarded pointer to
 * that input. Tests write either through setData and the traits, or straight to the entries inside
 * edit(), and read back both through the model and from the stored values. The undo history is
 * cleared once the fixture is ready, so a test sees just its own steps. The resize tests put a
 * scripted prompt in place of a dialog.
 */
#include "setup_graphic.h"
#include "setup_graphic_models.h"
#include "setup_graphic_selector_model.h"
#include "setup_graphic_source.h"
#include "test_channelcompanion_fixture.h"
#include "test_setupchannel_fixture.h"

#include "storage_ids.h"

#include "base/kelm_string.h"
#include "data/kelm_variant.h"
#include "model/kelm_model.h"

#include <wx/bitmap.h>
#include <wx/image.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using kelm::ModelIndex;
namespace Role = kelm::ValueRole;
namespace Col = GraphicSelectorColumn;

// The tests compare whole flag words such as 1 | Shaded, so a match also proves that the other two
// of these bits are clear.
constexpr int Shaded = kelm::ModelFlag::Highlight;
constexpr int Editable = kelm::ModelFlag::Editable;
constexpr int CheckBox = kelm::ModelFlag::Checkable;

// Answers the resize question as told and remembers what it was asked.
class GraphicSelectorModelTestPrompt final : public SelectorResizePrompt
{
public:
    // Records the question before returning, so a test can check what was offered even when the
    // answer is to decline.
    std::optional<GraphicResizeSettings> askResize(wxWindow* /*parent*/, const Graphic& graphic, Setup& /*setup*/,
                                                   const wxSize& targetSize) override
    {
        asked.push_back(targetSize);
        askedFor.push_back(graphic.file().path);
        return answer;
    }

    // Empty until a test fills it, which makes declining the default reply.
    std::optional<GraphicResizeSettings> answer;
    // Runs parallel to askedFor: the same index in both belongs to the same call.
    std::vector<wxSize> asked;
    std::vector<kelm::String> askedFor;
};

} // namespace

// A selector channel with three entries (values 0, 1, 2) in a setup that answers its channel
// and graphic look-ups, and the model showing it.
class GraphicSelectorModelTest : public SetupChannelTest
{
protected:
    // The order counts: the companions are installed before the setup is made, the input needs the
    // channel item, and the model gets its input after the three entries exist. Clearing the undo
    // history comes last so that none of this preparation shows up in history().
    GraphicSelectorModelTest()
    {
        // Image handlers are registered for the whole process, so the look-up keeps each further
        // test from adding them again.
        if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
            wxInitAllImageHandlers();
        installGraphicModelCompanions();
        useSetup(newSetupModel(DisplayType));
        m_channelItem = kelm::RCPtr<SetupItem>(model().addChannelWithTID(TID_BITMAP_SEL, kelm::String(L"Lamp")).get());
        m_input = std::make_unique<GraphicSourceInput>(m_channelItem);
        edit([&] {
            SetupItem& selector = *m_input->selectorItem();
            // Drops whatever entries the new selector has, so that indexes 0 to 2 are exactly the
            // ones appended here and each value equals its index.
            dynamic_cast<SetupItemImpl&>(selector).clearChildGroup(TID_GROUP);
            for (int value = 0; value < 3; ++value)
                appendSelectorEntry(selector, value);
        });
        // The guarded pointer leaves ownership with m_input.
        m_model.setInput(kelm::GuardedPtr<GraphicSourceInput>(m_input.get()));
        m_history.clearUndo();
    }

    // Detaches the model while the input, the channel and the signal targets are all still alive;
    // members are destroyed after this body has run.
    ~GraphicSelectorModelTest() override { m_model.setInput({}); }

    // Looked up afresh on each call, since an edit can give a channel another selector item. It
    // follows m_input even when a test has given the model a different input.
    kelm::RCPtr<SetupItem> selectorItem() const { return m_input->selectorItem(); }
    kelm::RCPtr<SetupItem> entry(int index) const { return selectorItem()->childAt(TID_GROUP, index); }
    // Goes through the column id, so tests don't depend on positions. A hidden column maps to -1,
    // so the alternative graphic column has to be shown before a cell is asked for in it.
    ModelIndex cell(int row, int columnId) const
    {
        return ModelIndex(row, m_model.traits().columnOfId(columnId));
    }
    // Reads the entry directly, bypassing the model. The result of the read is not checked, so a
    // returned 0.0 does not prove by itself that a value is stored.
    double stored(int index, std::uint16_t vid) const
    {
        double value = 0.0;
        entry(index)->getValueTP(vid, value);
        return value;
    }

    // A new graphic of the size under the name, as one undo step.
    kelm::GuardedPtr<Graphic> addGraphic(const wchar_t* name, int width, int height)
    {
        // Cleared to black; the tests look at the graphic's name and size, not at its pixels.
        wxImage image(width, height, true);
        const kelm::GuardedPtr<GraphicSource> source =
            edit([&] { return graphicModel().addTemporaryGraphic(Graphic::temporaryFromBitmap(name, wxBitmap(image))); });
        // Without a source the result is an empty pointer, which several tests assert on before
        // they use the graphics.
        return source ? source->graphicAt(0) : kelm::GuardedPtr<Graphic>();
    }

    // Dereferences without a check, so it relies on the companions installed by the constructor.
    GraphicModel& graphicModel() { return *graphicModelOf(model()); }

    ScopedChannelCompanion m_channels;
    // What the model's signals told; the slots outlive each test's body.
    std::vector<std::string> m_heard;
    // A member for the same reason as m_heard: the slot that counts here is still connected when
    // the destructor takes the input away from the model.
    int m_resets = 0;
    kelm::RCPtr<SetupItem> m_channelItem;
    std::unique_ptr<GraphicSourceInput> m_input;
    // Declared last and therefore destroyed first, before the input and the channel item it works
    // on.
    GraphicSelectorModel m_model;
};

// The table's order is the expected column order: position, id, title and help id are checked
// against each other for all eight columns.
TEST_F(GraphicSelectorModelTest, ColumnsCarryTheirIdsTitlesAndHelpInOrder)
{
    struct Case
    {
        int id;
        const wchar_t* title;
        const wchar_t* help;
    } const cases[] = {
        {Col::Index, L"Index", L"GraphicSelectorModel/Index"},
        {Col::ChannelValue, L"Channel\nValue", L"GraphicSelectorModel/ChannelValue"},
        {Col::EnableBlink, L"Enable\nBlink", L"GraphicSelectorModel/EnableBlink"},
        {Col::OnTime, L"On\nTime", L"GraphicSelectorModel/OnTime"},
        {Col::OffTime, L"Off\nTime", L"GraphicSelectorModel/OffTime"},
        {Col::MaxDuration, L"Max\nDuration", L"GraphicSelectorModel/MaxDuration"},
        {Col::Graphic, L"Graphic", L"GraphicSelectorModel/Graphic"},
        {Col::AltGraphic, L"Alt Graphic", L"GraphicSelectorModel/AltGraphic"},
    };
    // The eighth column is hidden by default, and the loop below needs all eight.
    m_model.showAltGraphicColumn(true);
    ASSERT_EQ(m_model.columnCount(ModelIndex::invalid()), 8);
    for (int column = 0; column < 8; ++column) {
        const Case& c = cases[column];
        EXPECT_EQ(m_model.traits().columnId(column), c.id) << column;
        EXPECT_EQ(m_model.columnTitle(column, ModelIndex::invalid()), kelm::String(c.title)) << column;
        EXPECT_EQ(m_model.traits().helpId(column), kelm::String(c.help)) << column;
        // Row -1 addresses the column header, whose attribute value is the column's id.
        EXPECT_EQ(m_model.data(ModelIndex(-1, column), Role::Attribute).toInt32(), c.id) << column;
    }
    // An id that no column carries gives -1 rather than some nearby column.
    EXPECT_EQ(m_model.traits().columnOfId(5), -1);
    // The duration column has a fixed tooltip of its own, while the index column has none and
    // gives an empty text.
    EXPECT_EQ(m_model.tooltip(cell(1, Col::MaxDuration)), kelm::String(L"A value of 0 disables Max Duration"));
    EXPECT_EQ(m_model.tooltip(cell(1, Col::Index)), kelm::String());
}

// Entry 0 is the fallback entry: it has a value but no blink or duration settings, so those four
// cells show a dash and can be neither edited nor checked.
TEST_F(GraphicSelectorModelTest, TheDefaultEntryShowsDefaultAndShadedDashes)
{
    ASSERT_EQ(m_model.rowCount(), 3);
    EXPECT_EQ(m_model.displayText(cell(0, Col::Index), Role::DisplayText), kelm::String(L"Default"));
    // Rows after the default one show their index as text.
    EXPECT_EQ(m_model.displayText(cell(2, Col::Index), Role::DisplayText), kelm::String(L"2"));
    for (const int id : {Col::EnableBlink, Col::OnTime, Col::OffTime, Col::MaxDuration}) {
        const ModelIndex index = cell(0, id);
        EXPECT_EQ(m_model.displayText(index, Role::DisplayText), kelm::String(L"-")) << id;
        EXPECT_EQ(m_model.flags(index), 1 | Shaded) << id;
    }
    // The default entry's value can be edited; the later entries' duration too.
    EXPECT_NE(m_model.flags(cell(0, Col::ChannelValue)) & Editable, 0);
    // Entry 1 starts with both times at 0 and so does not blink: duration and check box are
    // available, but the on time stays shaded until blinking is switched on.
    EXPECT_EQ(m_model.flags(cell(1, Col::MaxDuration)), 1 | Editable);
    EXPECT_EQ(m_model.flags(cell(1, Col::EnableBlink)), 1 | CheckBox);
    EXPECT_EQ(m_model.flags(cell(1, Col::OnTime)), 1 | Shaded);
}

// Ties the shaded flag to the colour: with a white background, a shaded cell reports 252, 252,
// 252, which is 99 percent of 255 with the fraction cut off.
TEST_F(GraphicSelectorModelTest, ShadedCellsTakeTheShadingColour)
{
    m_model.traits().updateShadingColour(kelm::ModelColour{255, 255, 255, 255});
    EXPECT_EQ(m_model.attribute(cell(0, Col::OnTime), Role::BackgroundColour),
              std::optional<kelm::ModelColour>(kelm::ModelColour{252, 252, 252, 255}));
    // A cell that is not shaded reports no colour at all, rather than the plain background colour.
    EXPECT_EQ(m_model.attribute(cell(0, Col::ChannelValue), Role::BackgroundColour), std::nullopt);
}

// Brightness is 255 minus the weighted sum of red, green and blue; the weights 0.299, 0.587 and
// 0.114 give the 76.2 and 149.7 below. A result of 127 still counts as light and 128 as dark.
// Fractions are cut, not rounded: 0 becomes 2 from 2.55, 128 becomes 126 from 126.72, and alpha
// 100 becomes 101 from 101.55.
TEST(GraphicSelectorShading, MovesOnePercentTowardWhiteOnDarkAndBlackOnLight)
{
    struct Case
    {
        kelm::ModelColour background;
        kelm::ModelColour want;
    } const cases[] = {
        {{255, 255, 255, 255}, {252, 252, 252, 255}},   // light: toward black
        {{0, 0, 0, 255}, {2, 2, 2, 255}},               // dark: toward white
        {{0, 0, 0, 0}, {2, 2, 2, 2}},                   // alpha moves toward opaque too
        {{128, 128, 128, 255}, {126, 126, 126, 255}},   // 255 - 128 = 127: light
        {{127, 127, 127, 255}, {128, 128, 128, 255}},   // 255 - 127 = 128: dark
        {{255, 0, 0, 100}, {255, 2, 2, 101}},           // 255 - 76.2 = 178: dark
        {{0, 255, 0, 255}, {0, 252, 0, 255}},           // 255 - 149.7 = 105: light
    };
    for (const Case& c : cases) {
        // A static function, so the cases need neither a model nor the fixture.
        const kelm::ModelColour got = GraphicSelectorModelTraits::shadingColourFor(c.background);
        EXPECT_EQ(got, c.want) << int(c.background.red) << "," << int(c.background.green) << ","
                               << int(c.background.blue) << "," << int(c.background.alpha);
    }
}

// Blinking is not stored as a flag of its own; the check state is worked out from the on and off
// times, and setting it writes those times.
TEST_F(GraphicSelectorModelTest, BlinkFollowsTheTimesAndTheCheckBoxWritesBoth)
{
    const ModelIndex blink = cell(2, Col::EnableBlink);
    EXPECT_EQ(m_model.data(blink, Role::CheckState).toInt32(), 0);

    // Checking the box writes 1.0 to both times, which also turns the shaded on time cell into an
    // editable one.
    ASSERT_TRUE(m_model.setData(blink, Role::CheckState, kelm::Variant(std::int32_t{1})));
    EXPECT_EQ(stored(2, VID_ON_TIME), 1.0);
    EXPECT_EQ(stored(2, VID_OFF_TIME), 1.0);
    EXPECT_EQ(m_model.data(blink, Role::CheckState).toInt32(), 1);
    EXPECT_EQ(m_model.flags(cell(2, Col::OnTime)), 1 | Editable);
    EXPECT_EQ(history().back(), "Modify Graphic Selector");

    // Unchecking writes 0.0 to both times, so times a user had entered earlier are not kept.
    ASSERT_TRUE(m_model.setData(blink, Role::CheckState, kelm::Variant(std::int32_t{0})));
    EXPECT_EQ(stored(2, VID_ON_TIME), 0.0);
    EXPECT_EQ(stored(2, VID_OFF_TIME), 0.0);
    EXPECT_EQ(m_model.data(blink, Role::CheckState).toInt32(), 0);

    // One time other than zero is enough. NaN compares unequal to zero and therefore counts as
    // blinking, while -0.0 compares equal to zero and does not.
    struct Case
    {
        double on;
        double off;
        bool blinks;
    } const cases[] = {
        {0.0, 0.5, true},
        {0.25, 0.0, true},
        {0.0, 0.0, false},
        {std::numeric_limits<double>::quiet_NaN(), 0.0, true},
        {-0.0, 0.0, false},
    };
    // These times are written straight to the entry, so the model has to derive the state from the
    // stored values and not from an earlier setData.
    for (const Case& c : cases) {
        edit([&] {
            entry(1)->insertValueT(VID_ON_TIME, c.on);
            entry(1)->insertValueT(VID_OFF_TIME, c.off);
        });
        EXPECT_EQ(m_model.data(cell(1, Col::EnableBlink), Role::CheckState).toInt32(), c.blinks ? 1 : 0)
            << c.on << " " << c.off;
    }
    // The default entry never blinks, whatever its times.
    edit([&] { entry(0)->insertValueT(VID_OFF_TIME, 0.5); });
    EXPECT_EQ(m_model.data(cell(0, Col::EnableBlink), Role::CheckState).toInt32(), 0);
}

// Covers the path of a number both ways: as a number, as text that is parsed, and as stored values
// that no editor would normally produce.
TEST_F(GraphicSelectorModelTest, ValuesAreEditedAsOneUndoStepAndTextsThatAreNoNumbersAreRefused)
{
    const ModelIndex value = cell(1, Col::ChannelValue);
    EXPECT_EQ(m_model.data(value, Role::Value).toDouble(), 1.0);
    ASSERT_TRUE(m_model.setData(value, Role::Value, kelm::Variant(7.5)));
    EXPECT_EQ(stored(1, VID_DOUBLE), 7.5);
    EXPECT_EQ(m_model.data(value, Role::Value).toDouble(), 7.5);
    // A text is accepted when it reads as a number: "12.5" is stored as the double 12.5.
    ASSERT_TRUE(m_model.setData(cell(2, Col::MaxDuration), Role::Value, kelm::Variant(L"12.5")));
    EXPECT_EQ(stored(2, VID_DURATION), 12.5);
    // Two edits give two steps on top of the starting state, so each setData call is one step of
    // its own.
    EXPECT_EQ(history(),
              (std::vector<std::string>{"Original State", "Modify Graphic Selector", "Modify Graphic Selector"}));

    // A refused text returns false, leaves 7.5 in place and adds no undo step, so the history
    // stays at three.
    EXPECT_FALSE(m_model.setData(value, Role::Value, kelm::Variant(L"fast")));
    EXPECT_EQ(stored(1, VID_DOUBLE), 7.5);
    EXPECT_EQ(history().size(), 3u);

    // Two undos for two edits: the duration goes back to 0 first, then the value to 1.
    m_history.undo();
    m_history.undo();
    EXPECT_EQ(stored(1, VID_DOUBLE), 1.0);
    EXPECT_EQ(stored(2, VID_DURATION), 0.0);

    // An entry without a value reads 0; NaN and huge values read as they are.
    edit([&] {
        // Written past the model, to show that reading neither clamps nor replaces unusual values.
        entry(0)->insertValueT(VID_DOUBLE, std::numeric_limits<double>::quiet_NaN());
        entry(1)->insertValueT(VID_DOUBLE, 1e300);
        entry(2)->deleteValue(VID_DOUBLE);
    });
    EXPECT_TRUE(std::isnan(m_model.data(cell(0, Col::ChannelValue), Role::Value).toDouble()));
    // The exact text for NaN is left open; it just must not be blank.
    EXPECT_FALSE(m_model.displayText(cell(0, Col::ChannelValue), Role::DisplayText).empty());
    EXPECT_EQ(m_model.data(cell(1, Col::ChannelValue), Role::Value).toDouble(), 1e300);
    EXPECT_EQ(m_model.data(cell(2, Col::ChannelValue), Role::Value).toDouble(), 0.0);
    EXPECT_EQ(m_model.displayText(cell(2, Col::ChannelValue), Role::DisplayText), kelm::String(L"0"));
}

// Showing or hiding the column sends a column signal followed by a reset, and asking for the state
// it already has sends nothing.
TEST_F(GraphicSelectorModelTest, TheAltGraphicColumnComesAndGoesLastOnce)
{
    // The slots capture this member by reference, so what they write to outlives the test's body.
    std::vector<std::string>& heard = m_heard;
    m_model.columnsInserted.connect([&heard](const ModelIndex&, int first, int last) {
        heard.push_back("inserted " + std::to_string(first) + "-" + std::to_string(last));
    });
    m_model.columnsRemoved.connect([&heard](const ModelIndex&, int first, int last) {
        heard.push_back("removed " + std::to_string(first) + "-" + std::to_string(last));
    });
    // An empty selection in the changed signal stands for a reset of the whole model.
    m_model.changed.connect([&heard](const kelm::ModelSelection& selection, const kelm::Model*) {
        heard.push_back(selection.isEmpty() ? "reset" : "changed");
    });

    EXPECT_EQ(m_model.columnCount(ModelIndex::invalid()), 7);
    m_model.showAltGraphicColumn(true);
    EXPECT_EQ(m_model.columnCount(ModelIndex::invalid()), 8);
    EXPECT_EQ(m_model.traits().columnOfId(Col::AltGraphic), 7);
    // A repeated request: it must neither add a second column nor send a signal.
    m_model.showAltGraphicColumn(true);
    m_model.showAltGraphicColumn(false);
    EXPECT_EQ(m_model.columnCount(ModelIndex::invalid()), 7);
    EXPECT_EQ(m_model.traits().columnOfId(Col::AltGraphic), -1);
    m_model.showAltGraphicColumn(false);
    // Four calls leave four messages, not eight: the first show and the first hide give two each,
    // their repeats none. Position 7 is the last of the eight columns.
    EXPECT_EQ(heard, (std::vector<std::string>{"inserted 7-7", "reset", "removed 7-7", "reset"}));
}

// Two ways to have no selector, no input at all and an input whose channel has lost its reference;
// both give an empty table and refuse writes.
TEST_F(GraphicSelectorModelTest, WithoutSelectorThereAreNoRowsAndNothingIsWritten)
{
    // Fetched while the selector can still be reached. The counted pointer stays usable after the
    // reference is removed further down.
    const kelm::RCPtr<SetupItem> first = entry(1);
    const std::size_t steps = history().size();
    m_model.setInput({});
    EXPECT_EQ(m_model.rowCount(), 0);
    // The columns don't depend on the input; just the rows disappear.
    EXPECT_EQ(m_model.columnCount(ModelIndex::invalid()), 7);
    // The entry passed in is perfectly valid, so the refusal comes from the model having no
    // selector to find it in.
    EXPECT_FALSE(m_model.traits().setBlink(first, true));
    EXPECT_FALSE(m_model.traits().setEntryDouble(first, VID_DOUBLE, 3.0));
    EXPECT_FALSE(m_model.traits().entryGraphic(first));
    // This still works because stored() goes through m_input, which was taken from the model but
    // not destroyed.
    EXPECT_EQ(stored(1, VID_DOUBLE), 1.0);
    EXPECT_EQ(history().size(), steps);

    // A channel whose selector reference is gone: no rows, reads give nothing, nothing is
    // written.
    edit([&] { m_channelItem->removeReference(GraphicSourceSelectorRef); });
    m_model.setInput(kelm::GuardedPtr<GraphicSourceInput>(m_input.get()));
    EXPECT_EQ(m_model.rowCount(), 0);
    // Cell 0, 0 no longer exists, and reading it has to give an empty text and no flags instead of
    // reaching for an entry.
    EXPECT_EQ(m_model.displayText(ModelIndex(0, 0), Role::DisplayText), kelm::String());
    EXPECT_EQ(m_model.flags(ModelIndex(0, 0)), 0);
    EXPECT_FALSE(m_model.traits().setEntryDouble(first, VID_DOUBLE, 3.0));
    EXPECT_FALSE(m_model.traits().setEntryGraphic(first, {}));
    // Read from the kept entry itself, since stored() looks the entry up through the selector that
    // has just been cut off.
    double value = 0.0;
    EXPECT_TRUE(first->getValueTP(VID_DOUBLE, value));
    EXPECT_EQ(value, 1.0);
}

// An entry of another selector is never taken for the entry of the same index here.
TEST_F(GraphicSelectorModelTest, EntriesOfAnotherSelectorAreNotEdited)
{
    // A second selector channel with its own entries; nothing is appended to it here, so the count
    // is asserted before index 1 is used.
    const kelm::RCPtr<SetupItem> otherChannel(model().addChannelWithTID(TID_BITMAP_SEL, kelm::String(L"Other")).get());
    GraphicSourceInput other(otherChannel);
    ASSERT_GE(other.count(), 2);
    // Chosen at index 1 because the model's own selector has an entry there too. Matching by index
    // alone would send the edit to the wrong selector.
    const kelm::RCPtr<SetupItem> foreign = other.selectorItem()->childAt(TID_GROUP, 1);
    const double before = other.valueAt(1);
    const std::size_t steps = history().size();

    EXPECT_FALSE(m_model.traits().editableEntry(foreign));
    EXPECT_FALSE(m_model.traits().setEntryDouble(foreign, VID_DOUBLE, 42.0));
    EXPECT_FALSE(m_model.traits().setBlink(foreign, true));
    // Both candidates must stay untouched: the foreign entry itself and the one with the same
    // index in the model's selector.
    EXPECT_EQ(other.valueAt(1), before);
    EXPECT_EQ(stored(1, VID_DOUBLE), 1.0);
    EXPECT_EQ(stored(1, VID_ON_TIME), 0.0);
    // Refused edits must not leave empty undo steps behind either.
    EXPECT_EQ(history().size(), steps);
}

// The entries are changed behind the model's back, so the reset has to come from the model
// watching the setup, not from setData.
TEST_F(GraphicSelectorModelTest, EveryEditOfTheEntriesResetsTheModel)
{
    int& resets = m_resets;
    m_model.changed.connect([&resets](const kelm::ModelSelection& selection, const kelm::Model*) {
        if (selection.isEmpty())
            ++resets;
    });
    edit([&] { entry(1)->insertValueT(VID_DOUBLE, 4.0); });
    // At least one, because how many resets a single edit causes is not part of the rule.
    EXPECT_GE(resets, 1);
    // Set back so that the second edit has to prove its own reset.
    resets = 0;
    edit([&] { m_input->setEntryCount(4); });
    EXPECT_GE(resets, 1);
    EXPECT_EQ(m_model.rowCount(), 4);
    // The added entry continues the series: index 3 gets the value 3.
    EXPECT_EQ(m_model.data(cell(3, Col::ChannelValue), Role::Value).toDouble(), 3.0);
}

// Two channels sharing one selector item: edits through the second give it its own copy and
// land at the same entry index there; the first keeps its entries.
TEST_F(GraphicSelectorModelTest, EditsOfASharedSelectorGoToTheChannelsOwnCopy)
{
    const kelm::RCPtr<SetupItem> other = output("Other");
    // Both channels now refer to one and the same selector item, which the next assertion confirms
    // by comparing the pointers.
    edit([&] { other->setReference(65, VID_NAME, *selectorItem()); });
    ASSERT_EQ(other->getReference(65).get(), selectorItem().get());
    GraphicSourceInput otherInput(other);
    // Holds on to the shared item, so it can be compared after the second channel has moved to its
    // own.
    const kelm::RCPtr<SetupItem> shared = selectorItem();
    // The input is a local of this test, so the model has to be detached from it at the end of the
    // body.
    m_model.setInput(kelm::GuardedPtr<GraphicSourceInput>(&otherInput));
    ASSERT_EQ(m_model.rowCount(), 3);

    // The write goes to row 2 while the selector is shared; the channel first gets its own copy,
    // and the value then has to land at index 2 of that copy.
    ASSERT_TRUE(m_model.setData(cell(2, Col::ChannelValue), Role::Value, kelm::Variant(9.0)));

    const kelm::RCPtr<SetupItem> own = other->getReference(65);
    ASSERT_TRUE(own);
    EXPECT_NE(own.get(), shared.get());
    double value = 0.0;
    ASSERT_TRUE(own->childAt(TID_GROUP, 2)->getValueTP(VID_DOUBLE, value));
    EXPECT_EQ(value, 9.0);
    // The original keeps its 2, so the first channel sees nothing of the edit.
    ASSERT_TRUE(shared->childAt(TID_GROUP, 2)->getValueTP(VID_DOUBLE, value));
    EXPECT_EQ(value, 2.0);
    // The model follows the channel to its own copy.
    EXPECT_EQ(m_model.entryAt(2)->parentItem().get(), own.get());
    EXPECT_EQ(m_model.data(cell(2, Col::ChannelValue), Role::Value).toDouble(), 9.0);
    // Needed before otherInput is destroyed; the fixture's destructor would come too late for a
    // local.
    m_model.setInput({});
}

// The size to match comes from a graphic that another entry already uses; the entry being changed
// does not count against itself.
TEST_F(GraphicSelectorModelTest, ADifferentlySizedGraphicIsOfferedAResizeToTheFirstGraphicsSize)
{
    // Shared with the model, so the test can read the recorded questions after the calls. With no
    // answer set, it declines.
    const auto prompt = std::make_shared<GraphicSelectorModelTestPrompt>();
    m_model.setResizePrompt(prompt);
    const kelm::GuardedPtr<Graphic> square = addGraphic(L"square.png", 32, 32);
    const kelm::GuardedPtr<Graphic> wide = addGraphic(L"wide.png", 64, 32);
    ASSERT_TRUE(square && wide);

    // The only graphic of the selector: nothing to match, nothing offered.
    ASSERT_TRUE(m_model.traits().setEntryGraphic(entry(1), wide));
    // No other entry has a graphic, so there is no size to compare with and the prompt stays
    // silent.
    EXPECT_TRUE(prompt->asked.empty());
    EXPECT_EQ(m_input->graphicAt(1).get(), wide.get());
    // Replacing it by a graphic of another size: still the entry's only graphic.
    ASSERT_TRUE(m_model.traits().setEntryGraphic(entry(1), square));
    EXPECT_TRUE(prompt->asked.empty());
    EXPECT_EQ(m_input->graphicAt(1).get(), square.get());

    // The same size is taken as it is.
    ASSERT_TRUE(m_model.traits().setEntryGraphic(entry(2), square));
    // Entry 1 already has this 32 x 32 graphic, so the sizes match and no question is asked.
    EXPECT_TRUE(prompt->asked.empty());
    EXPECT_EQ(m_input->graphicAt(2).get(), square.get());

    // Another size on another entry: offered 32 x 32; declining leaves the entry as it was.
    const std::size_t steps = history().size();
    // A declined prompt makes the whole assignment fail. The size offered is 32 x 32, from entry
    // 1, for the 64 x 32 graphic.
    EXPECT_FALSE(m_model.traits().setEntryGraphic(entry(2), wide));
    ASSERT_EQ(prompt->asked.size(), 1u);
    EXPECT_EQ(prompt->asked[0], wxSize(32, 32));
    EXPECT_EQ(prompt->askedFor[0], kelm::String(L"wide.png"));
    EXPECT_EQ(m_input->graphicAt(2).get(), square.get());
    // Declining must leave no trace: the old graphic, the same history and no rescaled copy in the
    // setup.
    EXPECT_EQ(history().size(), steps);
    EXPECT_FALSE(model().findGraphic(L"wide-32x32.png"));
}

// The entry gets the copy instead of the graphic passed in, and making the copy and assigning it
// count as one edit.
TEST_F(GraphicSelectorModelTest, AcceptingTheResizeAssignsARescaledCopy)
{
    const auto prompt = std::make_shared<GraphicSelectorModelTestPrompt>();
    GraphicResizeSettings settings;
    settings.width = 32;
    settings.height = 32;
    // Set before the assignment, which asks the prompt and uses the reply during the call.
    prompt->answer = settings;
    m_model.setResizePrompt(prompt);
    const kelm::GuardedPtr<Graphic> square = addGraphic(L"square.png", 32, 32);
    const kelm::GuardedPtr<Graphic> wide = addGraphic(L"wide.png", 64, 32);
    // Gives entry 0 the 32 x 32 graphic that sets the size to match for the next one.
    ASSERT_TRUE(m_model.traits().setEntryGraphic(entry(0), square));
    // Clears away the steps that added and assigned the graphics, so the comparison below sees the
    // resize alone.
    m_history.clearUndo();

    ASSERT_TRUE(m_model.traits().setEntryGraphic(entry(1), wide));
    const kelm::GuardedPtr<Graphic> assigned = m_input->graphicAt(1);
    ASSERT_TRUE(assigned);
    // The name of the copy is made from the old name and the new size: wide.png at 32 x 32 becomes
    // wide-32x32.png.
    EXPECT_EQ(assigned->file().path, kelm::String(L"wide-32x32.png"));
    EXPECT_EQ(assigned->size(), wxSize(32, 32));
    EXPECT_EQ(history(), (std::vector<std::string>{"Original State", "Modify Graphic Selector"}));

    // One undo takes the copy and the assignment away.
    m_history.undo();
    EXPECT_FALSE(m_input->graphicAt(1));
    EXPECT_FALSE(model().findGraphic(L"wide-32x32.png"));
}

// An entry's graphic and its alternative are separate references on the channel, so clearing one
// must leave the other.
TEST_F(GraphicSelectorModelTest, AssigningNoGraphicClearsTheReferenceAndGraphicsShowTheirPathAsTooltip)
{
    const kelm::GuardedPtr<Graphic> square = addGraphic(L"square.png", 32, 32);
    ASSERT_TRUE(m_model.traits().setEntryGraphic(entry(1), square));
    ASSERT_TRUE(m_model.traits().setEntryAltGraphic(entry(1), square));
    // For entry 1, reference 1000 holds the graphic and 2000 the alternative, as the clearing at
    // the end confirms.
    EXPECT_TRUE(m_channelItem->getReference(1000));
    EXPECT_TRUE(m_channelItem->getReference(2000));
    EXPECT_EQ(m_model.traits().entryGraphic(entry(1)).get(), square.get());
    // Without this the alternative column has no position and the tooltip look-up for it would use
    // column -1.
    m_model.showAltGraphicColumn(true);
    EXPECT_EQ(m_model.tooltip(cell(1, Col::Graphic)), kelm::String(L"square.png"));
    EXPECT_EQ(m_model.tooltip(cell(1, Col::AltGraphic)), kelm::String(L"square.png"));
    EXPECT_EQ(m_model.tooltip(cell(2, Col::Graphic)), kelm::String());

    // An empty pointer is a valid request to clear the entry, so it returns true, unlike a refused
    // edit.
    ASSERT_TRUE(m_model.traits().setEntryGraphic(entry(1), {}));
    EXPECT_FALSE(m_channelItem->getReference(1000));
    EXPECT_TRUE(m_channelItem->getReference(2000));
}
