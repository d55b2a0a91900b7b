/*
 * Exercises GraphicSelectorModel, which shows the entries of a selector channel as table rows,
 * along with its traits, which carry out the edits. A test changes a cell or calls the traits,
 * then checks the stored item, the undo history and the signals sent. The fixture binds the model
 * to a GraphicSourceInput on one channel; GraphicSelectorSharedTest adds a second channel leading
 * to the same selector item. Two prompt doubles stand in for the resize question and refuse unless
 * given an answer. Much of the code covers refusals, where an edit must leave both the values and
 * the history as they were.
 */
#include "graphics/setup_graphic.h"
#include "graphics/setup_graphicmodels.h"
#include "graphics/setup_graphicselectormodel.h"
#include "graphics/setup_graphicsource.h"
#include "support/test_channelcompanionfixture.h"
#include "support/test_setupchannelfixture.h"

#include "storage_ids.h"

#include "base/kelm_string.h"
#include "data/kelm_variant.h"
#include "model/kelm_model.h"

#include <wx/bitmap.h>
#include <wx/image.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using kelm::ModelIndex;
namespace Role = kelm::ValueRole;
namespace Col = GraphicSelectorColumn;

constexpr int Shaded = kelm::ModelFlag::Highlight;
constexpr int Editable = kelm::ModelFlag::Editable;
constexpr int CheckBox = kelm::ModelFlag::Checkable;

// Answers the resize question as told and remembers what it was asked.
class GraphicSelectorModelTestPrompt final : public SelectorResizePrompt
{
public:
    // The question is recorded before the answer is returned, so a declined offer leaves a trace
    // too. An empty list then proves that nothing was asked.
    std::optional<GraphicResizeSettings> askResize(wxWindow* /*parent*/, const Graphic& graphic, Setup& /*setup*/,
                                                   const wxSize& targetSize) override
    {
        asked.push_back(targetSize);
        askedFor.push_back(graphic.file().path);
        return answer;
    }

    // Empty unless a test fills it, and an empty answer means that the resize is declined.
    std::optional<GraphicResizeSettings> answer;
    std::vector<wxSize> asked;
    std::vector<kelm::String> askedFor;
};

} // namespace

// A selector channel with three entries (values 0, 1, 2) in a setup that answers its channel
// and graphic look-ups, and the model showing it.
class GraphicSelectorModelTest : public SetupChannelTest
{
protected:
    GraphicSelectorModelTest()
    {
        // Image handlers are registered for the whole process while the fixture is built anew for
        // each test, so they are added only if the PNG handler is not there yet.
        if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
            wxInitAllImageHandlers();
        installGraphicModelCompanions();
        useSetup(newSetupModel(DisplayType));
        m_channelItem = kelm::RCPtr<SetupItem>(model().addChannelWithTID(TID_BITMAP_SEL, kelm::String(L"Lamp")).get());
        m_input = std::make_unique<GraphicSourceInput>(m_channelItem);
        edit([&] {
            SetupItem& selector = *m_input->selectorItem();
            // Removes whatever entries the new channel came with, so the row count of three and
            // the values 0, 1, 2 do not depend on its initial content.
            dynamic_cast<SetupItemImpl&>(selector).clearChildGroup(TID_GROUP);
            for (int value = 0; value < 3; ++value)
                appendSelectorEntry(selector, value);
        });
        // Bound after the entries exist. The undo history is cleared next, so the tests see it
        // begin at "Original State" with none of this preparation in it.
        m_model.setInput(kelm::GuardedPtr<GraphicSourceInput>(m_input.get()));
        m_history.clearUndo();
    }

    // Unbinds the model while the input, the channel and the base fixture's setup are still alive.
    // Signals sent on the way can still reach slots that write to m_heard and m_resets.
    ~GraphicSelectorModelTest() override { m_model.setInput({}); }

    kelm::RCPtr<SetupItem> selectorItem() const { return m_input->selectorItem(); }
    kelm::RCPtr<SetupItem> entry(int index) const { return selectorItem()->childAt(TID_GROUP, index); }
    // Addresses a column by id, so tests do not depend on its position. An id that is not
    // displayed gives column -1, as for AltGraphic before that column is switched on.
    ModelIndex cell(int row, int columnId) const
    {
        return ModelIndex(row, m_model.traits().columnOfId(columnId));
    }
    // Reads the entry directly and not through the model, so a test can tell a real write from a
    // changed display. The success flag is dropped: the result does not say whether the value is
    // present.
    double stored(int index, std::uint16_t vid) const
    {
        double value = 0.0;
        entry(index)->getValueTP(vid, value);
        return value;
    }

    // A new graphic of the size under the name, as one undo step.
    kelm::GuardedPtr<Graphic> addGraphic(const wchar_t* name, int width, int height)
    {
        // The picture's content does not matter to these tests, only its size and name.
        wxImage image(width, height, true);
        const kelm::GuardedPtr<GraphicSource> source =
            edit([&] { return graphicModel().addTemporaryGraphic(Graphic::temporaryFromBitmap(name, wxBitmap(image))); });
        // Null when no source was added. Since the addition is an undo step, tests that count
        // steps clear the history after their graphics are in place.
        return source ? source->graphicAt(0) : kelm::GuardedPtr<Graphic>();
    }

    GraphicModel& graphicModel() { return *graphicModelOf(model()); }

    ScopedChannelCompanion m_channels;
    // What the model's signals told; the slots outlive each test's body.
    std::vector<std::string> m_heard;
    int m_resets = 0;
    kelm::RCPtr<SetupItem> m_channelItem;
    std::unique_ptr<GraphicSourceInput> m_input;
    // Declared after m_input, so it is destroyed before the input it points to.
    GraphicSelectorModel m_model;
};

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
    // Without this the model has seven columns, and the loop over eight would fail on the last
    // one.
    m_model.showAltGraphicColumn(true);
    ASSERT_EQ(m_model.columnCount(ModelIndex::invalid()), 8);
    for (int column = 0; column < 8; ++column) {
        const Case& c = cases[column];
        EXPECT_EQ(m_model.traits().columnId(column), c.id) << column;
        EXPECT_EQ(m_model.columnTitle(column, ModelIndex::invalid()), kelm::String(c.title)) << column;
        EXPECT_EQ(m_model.traits().helpId(column), kelm::String(c.help)) << column;
        // Row -1 addresses the header, where the Attribute role returns the column's id.
        EXPECT_EQ(m_model.data(ModelIndex(-1, column), Role::Attribute).toInt32(), c.id) << column;
    }
    // No column has the id 5 although eight are displayed, so ids and positions must not be used
    // for each other.
    EXPECT_EQ(m_model.traits().columnOfId(5), -1);
    EXPECT_EQ(m_model.tooltip(cell(1, Col::MaxDuration)), kelm::String(L"A value of 0 disables Max Duration"));
    EXPECT_EQ(m_model.tooltip(cell(1, Col::Index)), kelm::String());
}

TEST_F(GraphicSelectorModelTest, TheDefaultEntryShowsDefaultAndShadedDashes)
{
    ASSERT_EQ(m_model.rowCount(), 3);
    EXPECT_EQ(m_model.displayText(cell(0, Col::Index), Role::DisplayText), kelm::String(L"Default"));
    EXPECT_EQ(m_model.displayText(cell(2, Col::Index), Role::DisplayText), kelm::String(L"2"));
    // These four columns have no meaning for the default entry: it shows a dash and is shaded
    // whatever its stored times are.
    for (const int id : {Col::EnableBlink, Col::OnTime, Col::OffTime, Col::MaxDuration}) {
        const ModelIndex index = cell(0, id);
        EXPECT_EQ(m_model.displayText(index, Role::DisplayText), kelm::String(L"-")) << id;
        EXPECT_EQ(m_model.flags(index), 1 | Shaded) << id;
    }
    // The default entry's value can be edited; the later entries' duration too.
    EXPECT_NE(m_model.flags(cell(0, Col::ChannelValue)) & Editable, 0);
    EXPECT_EQ(m_model.flags(cell(1, Col::MaxDuration)), 1 | Editable);
    EXPECT_EQ(m_model.flags(cell(1, Col::EnableBlink)), 1 | CheckBox);
    // Entry 1 has both times at 0 and does not blink, so its time cells are shaded while its
    // duration can still be edited.
    EXPECT_EQ(m_model.flags(cell(1, Col::OnTime)), 1 | Shaded);
}

TEST_F(GraphicSelectorModelTest, ShadedCellsTakeTheShadingColour)
{
    // The argument is the view's background, not the shade itself. White is light, so its channels
    // move one percent toward black: 255 - 2.55 = 252.45, cut to 252.
    m_model.traits().updateShadingColour(kelm::ModelColour{255, 255, 255, 255});
    EXPECT_EQ(m_model.attribute(cell(0, Col::OnTime), Role::BackgroundColour),
              std::optional<kelm::ModelColour>(kelm::ModelColour{252, 252, 252, 255}));
    // A cell that is not shaded reports no colour at all, which leaves the background to the view.
    EXPECT_EQ(m_model.attribute(cell(0, Col::ChannelValue), Role::BackgroundColour), std::nullopt);
}

TEST(GraphicSelectorShading, MovesOnePercentTowardWhiteOnDarkAndBlackOnLight)
{
    // The light or dark choice uses 255 minus the luminance, cut to a whole number: 127 counts as
    // light, 128 as dark. Dark channels rise by one percent of the distance to 255, so 127 becomes
    // 127 + 1.28 = 128.28, cut to 128. Light ones lose one percent of themselves, so 128 becomes
    // 126.72, cut to 126. Alpha rises in both cases: 100 + 1.55 gives 101.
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
        const kelm::ModelColour got = GraphicSelectorModelTraits::shadingColourFor(c.background);
        // The casts make the channels print as numbers; streamed as they are, unsigned chars would
        // come out as characters.
        EXPECT_EQ(got, c.want) << int(c.background.red) << "," << int(c.background.green) << ","
                               << int(c.background.blue) << "," << int(c.background.alpha);
    }
}

TEST_F(GraphicSelectorModelTest, BlinkFollowsTheTimesAndTheCheckBoxWritesBoth)
{
    const ModelIndex blink = cell(2, Col::EnableBlink);
    EXPECT_EQ(m_model.data(blink, Role::CheckState).toInt32(), 0);

    // The check state has no value of its own. Ticking stores 1 in both times, and reading it back
    // derives the tick from them.
    ASSERT_TRUE(m_model.setData(blink, Role::CheckState, kelm::Variant(std::int32_t{1})));
    EXPECT_EQ(stored(2, VID_ON_TIME), 1.0);
    EXPECT_EQ(stored(2, VID_OFF_TIME), 1.0);
    EXPECT_EQ(m_model.data(blink, Role::CheckState).toInt32(), 1);
    // Once the entry blinks, its time cells change from shaded to editable.
    EXPECT_EQ(m_model.flags(cell(2, Col::OnTime)), 1 | Editable);
    EXPECT_EQ(history().back(), "Modify Graphic Selector");

    ASSERT_TRUE(m_model.setData(blink, Role::CheckState, kelm::Variant(std::int32_t{0})));
    EXPECT_EQ(stored(2, VID_ON_TIME), 0.0);
    EXPECT_EQ(stored(2, VID_OFF_TIME), 0.0);
    EXPECT_EQ(m_model.data(blink, Role::CheckState).toInt32(), 0);

    struct Case
    {
        // A time counts when it differs from 0, not when it is above 0. NaN compares unequal to 0
        // and therefore blinks, while -0.0 equals 0 and does not.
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

TEST_F(GraphicSelectorModelTest, ValuesAreEditedAsOneUndoStepAndTextsThatAreNoNumbersAreRefused)
{
    const ModelIndex value = cell(1, Col::ChannelValue);
    EXPECT_EQ(m_model.data(value, Role::Value).toDouble(), 1.0);
    ASSERT_TRUE(m_model.setData(value, Role::Value, kelm::Variant(7.5)));
    EXPECT_EQ(stored(1, VID_DOUBLE), 7.5);
    EXPECT_EQ(m_model.data(value, Role::Value).toDouble(), 7.5);
    // A text is accepted when it parses as a number: "12.5" is stored as the double 12.5.
    ASSERT_TRUE(m_model.setData(cell(2, Col::MaxDuration), Role::Value, kelm::Variant(L"12.5")));
    EXPECT_EQ(stored(2, VID_DURATION), 12.5);
    // Two edits make two steps with the same label; they are not merged.
    EXPECT_EQ(history(),
              (std::vector<std::string>{"Original State", "Modify Graphic Selector", "Modify Graphic Selector"}));

    // The text is refused before a step is opened, so neither the value nor the history changes.
    EXPECT_FALSE(m_model.setData(value, Role::Value, kelm::Variant(L"fast")));
    EXPECT_EQ(stored(1, VID_DOUBLE), 7.5);
    EXPECT_EQ(history().size(), 3u);

    // The duration edit came last and is undone first; the second undo restores the channel value
    // 1.
    m_history.undo();
    m_history.undo();
    EXPECT_EQ(stored(1, VID_DOUBLE), 1.0);
    EXPECT_EQ(stored(2, VID_DURATION), 0.0);

    // An entry without a value reads 0; NaN and huge values read as they are.
    edit([&] {
        entry(0)->insertValueT(VID_DOUBLE, std::numeric_limits<double>::quiet_NaN());
        entry(1)->insertValueT(VID_DOUBLE, 1e300);
        entry(2)->deleteValue(VID_DOUBLE);
    });
    // NaN is unequal to itself, so EXPECT_EQ could not be used here.
    EXPECT_TRUE(std::isnan(m_model.data(cell(0, Col::ChannelValue), Role::Value).toDouble()));
    // Requires only some text for NaN and leaves the spelling open.
    EXPECT_FALSE(m_model.displayText(cell(0, Col::ChannelValue), Role::DisplayText).empty());
    EXPECT_EQ(m_model.data(cell(1, Col::ChannelValue), Role::Value).toDouble(), 1e300);
    EXPECT_EQ(m_model.data(cell(2, Col::ChannelValue), Role::Value).toDouble(), 0.0);
    EXPECT_EQ(m_model.displayText(cell(2, Col::ChannelValue), Role::DisplayText), kelm::String(L"0"));
}

TEST_F(GraphicSelectorModelTest, TheAltGraphicColumnComesAndGoesLastOnce)
{
    // The slots hold a reference to a fixture member, not to a local. They can still be called
    // while the fixture is taken down, after the test body has ended.
    std::vector<std::string>& heard = m_heard;
    m_model.columnsInserted.connect([&heard](const ModelIndex&, int first, int last) {
        heard.push_back("inserted " + std::to_string(first) + "-" + std::to_string(last));
    });
    m_model.columnsRemoved.connect([&heard](const ModelIndex&, int first, int last) {
        heard.push_back("removed " + std::to_string(first) + "-" + std::to_string(last));
    });
    // An empty selection is how the model announces a full reset.
    m_model.changed.connect([&heard](const kelm::ModelSelection& selection, const kelm::Model*) {
        heard.push_back(selection.isEmpty() ? "reset" : "changed");
    });

    EXPECT_EQ(m_model.columnCount(ModelIndex::invalid()), 7);
    m_model.showAltGraphicColumn(true);
    EXPECT_EQ(m_model.columnCount(ModelIndex::invalid()), 8);
    EXPECT_EQ(m_model.traits().columnOfId(Col::AltGraphic), 7);
    // Asking for the state the model is already in sends nothing. The four calls here change the
    // columns twice, and each change sends a column signal and then a reset.
    m_model.showAltGraphicColumn(true);
    m_model.showAltGraphicColumn(false);
    EXPECT_EQ(m_model.columnCount(ModelIndex::invalid()), 7);
    EXPECT_EQ(m_model.traits().columnOfId(Col::AltGraphic), -1);
    m_model.showAltGraphicColumn(false);
    EXPECT_EQ(heard, (std::vector<std::string>{"inserted 7-7", "reset", "removed 7-7", "reset"}));
}

TEST_F(GraphicSelectorModelTest, WithoutSelectorThereAreNoRowsAndNothingIsWritten)
{
    // Holding the entry keeps it usable after the model is unbound, so the calls below fail for
    // want of an input and not for want of an item.
    const kelm::RCPtr<SetupItem> first = entry(1);
    const std::size_t steps = history().size();
    m_model.setInput({});
    EXPECT_EQ(m_model.rowCount(), 0);
    EXPECT_EQ(m_model.columnCount(ModelIndex::invalid()), 7);
    // The traits look for the selector through the current input. Without one they cannot tell
    // where an edit belongs and refuse it.
    EXPECT_FALSE(m_model.traits().setBlink(first, true));
    EXPECT_FALSE(m_model.traits().setEntryDouble(first, VID_DOUBLE, 3.0));
    EXPECT_FALSE(m_model.traits().entryGraphic(first));
    EXPECT_EQ(stored(1, VID_DOUBLE), 1.0);
    EXPECT_EQ(history().size(), steps);

    // A channel whose selector reference is gone: no rows, reads give nothing, nothing is
    // written.
    edit([&] { m_channelItem->removeReference(GraphicSourceSelectorRef); });
    // Binds to a channel that is present but leads to no selector, a different case from having no
    // input. Removing the reference added a step itself, so the history is not compared from here
    // on.
    m_model.setInput(kelm::GuardedPtr<GraphicSourceInput>(m_input.get()));
    EXPECT_EQ(m_model.rowCount(), 0);
    // With no rows even cell (0, 0) is outside the table and answers with empty text and no flags.
    EXPECT_EQ(m_model.displayText(ModelIndex(0, 0), Role::DisplayText), kelm::String());
    EXPECT_EQ(m_model.flags(ModelIndex(0, 0)), 0);
    EXPECT_FALSE(m_model.traits().setEntryDouble(first, VID_DOUBLE, 3.0));
    EXPECT_FALSE(m_model.traits().setEntryGraphic(first, {}));
    double value = 0.0;
    EXPECT_TRUE(first->getValueTP(VID_DOUBLE, value));
    EXPECT_EQ(value, 1.0);
}

// An entry of another selector is never taken for the entry of the same index here.
TEST_F(GraphicSelectorModelTest, EntriesOfAnotherSelectorAreNotEdited)
{
    // A new selector channel comes with a selector of its own that has at least two entries, so
    // index 1 exists in both selectors.
    const kelm::RCPtr<SetupItem> otherChannel(model().addChannelWithTID(TID_BITMAP_SEL, kelm::String(L"Other")).get());
    GraphicSourceInput other(otherChannel);
    ASSERT_GE(other.count(), 2);
    const kelm::RCPtr<SetupItem> foreign = other.selectorItem()->childAt(TID_GROUP, 1);
    const double before = other.valueAt(1);
    const std::size_t steps = history().size();

    // An entry belongs to the selector that is its parent; the index alone is not enough. Checking
    // only the index would send these writes to the displayed entry 1.
    EXPECT_FALSE(m_model.traits().editableEntry(foreign));
    EXPECT_FALSE(m_model.traits().setEntryDouble(foreign, VID_DOUBLE, 42.0));
    EXPECT_FALSE(m_model.traits().setBlink(foreign, true));
    EXPECT_EQ(other.valueAt(1), before);
    // Guards against that mix-up: neither 42 nor a blink time may have reached entry 1 of the
    // displayed selector.
    EXPECT_EQ(stored(1, VID_DOUBLE), 1.0);
    EXPECT_EQ(stored(1, VID_ON_TIME), 0.0);
    EXPECT_EQ(history().size(), steps);
}

TEST_F(GraphicSelectorModelTest, EveryEditOfTheEntriesResetsTheModel)
{
    int& resets = m_resets;
    m_model.changed.connect([&resets](const kelm::ModelSelection& selection, const kelm::Model*) {
        if (selection.isEmpty())
            ++resets;
    });
    // Tests for at least one reset, because a single edit may be announced more than once.
    edit([&] { entry(1)->insertValueT(VID_DOUBLE, 4.0); });
    EXPECT_GE(resets, 1);
    resets = 0;
    // The added entry gets the next value: the fourth one, at index 3, reads 3.
    edit([&] { m_input->setEntryCount(4); });
    EXPECT_GE(resets, 1);
    EXPECT_EQ(m_model.rowCount(), 4);
    EXPECT_EQ(m_model.data(cell(3, Col::ChannelValue), Role::Value).toDouble(), 3.0);
}

// Two channels sharing one selector item: edits through the second give it its own copy and
// land at the same entry index there; the first keeps its entries.
TEST_F(GraphicSelectorModelTest, EditsOfASharedSelectorGoToTheChannelsOwnCopy)
{
    const kelm::RCPtr<SetupItem> other = output("Other");
    // Reference 65 is the link that leads a GraphicSourceInput on this channel to its selector.
    // Pointing it at Lamp's item makes the two channels share that item.
    edit([&] { other->setReference(65, VID_NAME, *selectorItem()); });
    ASSERT_EQ(other->getReference(65).get(), selectorItem().get());
    GraphicSourceInput otherInput(other);
    const kelm::RCPtr<SetupItem> shared = selectorItem();
    // The input is a local of this test, so the model has to be unbound again before the body
    // ends.
    m_model.setInput(kelm::GuardedPtr<GraphicSourceInput>(&otherInput));
    ASSERT_EQ(m_model.rowCount(), 3);

    // The row belongs to the shared item when the edit starts. The edit first gives the channel a
    // copy, then finds the entry of the same index, 2, inside that copy.
    ASSERT_TRUE(m_model.setData(cell(2, Col::ChannelValue), Role::Value, kelm::Variant(9.0)));

    const kelm::RCPtr<SetupItem> own = other->getReference(65);
    ASSERT_TRUE(own);
    EXPECT_NE(own.get(), shared.get());
    double value = 0.0;
    // The copy holds the new 9, while the same index in the shared item keeps its original 2.
    ASSERT_TRUE(own->childAt(TID_GROUP, 2)->getValueTP(VID_DOUBLE, value));
    EXPECT_EQ(value, 9.0);
    ASSERT_TRUE(shared->childAt(TID_GROUP, 2)->getValueTP(VID_DOUBLE, value));
    EXPECT_EQ(value, 2.0);
    // The model follows the channel to its own copy.
    EXPECT_EQ(m_model.entryAt(2)->parentItem().get(), own.get());
    EXPECT_EQ(m_model.data(cell(2, Col::ChannelValue), Role::Value).toDouble(), 9.0);
    m_model.setInput({});
}

TEST_F(GraphicSelectorModelTest, ADifferentlySizedGraphicIsOfferedAResizeToTheFirstGraphicsSize)
{
    // The prompt has no answer, so any question would be declined and the assignment would fail.
    // The assignments that succeed below were made without asking.
    const auto prompt = std::make_shared<GraphicSelectorModelTestPrompt>();
    m_model.setResizePrompt(prompt);
    const kelm::GuardedPtr<Graphic> square = addGraphic(L"square.png", 32, 32);
    const kelm::GuardedPtr<Graphic> wide = addGraphic(L"wide.png", 64, 32);
    ASSERT_TRUE(square && wide);

    // The only graphic of the selector: nothing to match, nothing offered.
    ASSERT_TRUE(m_model.traits().setEntryGraphic(entry(1), wide));
    EXPECT_TRUE(prompt->asked.empty());
    EXPECT_EQ(m_input->graphicAt(1).get(), wide.get());
    // Replacing it by a graphic of another size: still the entry's only graphic.
    ASSERT_TRUE(m_model.traits().setEntryGraphic(entry(1), square));
    EXPECT_TRUE(prompt->asked.empty());
    EXPECT_EQ(m_input->graphicAt(1).get(), square.get());

    // The same size is taken as it is.
    ASSERT_TRUE(m_model.traits().setEntryGraphic(entry(2), square));
    EXPECT_TRUE(prompt->asked.empty());
    EXPECT_EQ(m_input->graphicAt(2).get(), square.get());

    // Another size on another entry: offered 32 x 32; declining leaves the entry as it was.
    const std::size_t steps = history().size();
    EXPECT_FALSE(m_model.traits().setEntryGraphic(entry(2), wide));
    ASSERT_EQ(prompt->asked.size(), 1u);
    // The size offered is that of the selector's first graphic, not that of the graphic being
    // assigned.
    EXPECT_EQ(prompt->asked[0], wxSize(32, 32));
    EXPECT_EQ(prompt->askedFor[0], kelm::String(L"wide.png"));
    EXPECT_EQ(m_input->graphicAt(2).get(), square.get());
    EXPECT_EQ(history().size(), steps);
    // The copy would be named after the graphic with the target size appended. Its absence shows
    // that nothing was created before the question was answered.
    EXPECT_FALSE(model().findGraphic(L"wide-32x32.png"));
}

TEST_F(GraphicSelectorModelTest, AcceptingTheResizeAssignsARescaledCopy)
{
    const auto prompt = std::make_shared<GraphicSelectorModelTestPrompt>();
    GraphicResizeSettings settings;
    settings.width = 32;
    settings.height = 32;
    // The answer carries the size of the copy; the other settings stay at their defaults.
    prompt->answer = settings;
    m_model.setResizePrompt(prompt);
    const kelm::GuardedPtr<Graphic> square = addGraphic(L"square.png", 32, 32);
    const kelm::GuardedPtr<Graphic> wide = addGraphic(L"wide.png", 64, 32);
    ASSERT_TRUE(m_model.traits().setEntryGraphic(entry(0), square));
    // Entry 0 now provides the reference size. Clearing the history here leaves only the next
    // assignment to be counted.
    m_history.clearUndo();

    ASSERT_TRUE(m_model.traits().setEntryGraphic(entry(1), wide));
    const kelm::GuardedPtr<Graphic> assigned = m_input->graphicAt(1);
    ASSERT_TRUE(assigned);
    EXPECT_EQ(assigned->file().path, kelm::String(L"wide-32x32.png"));
    EXPECT_EQ(assigned->size(), wxSize(32, 32));
    // Creating the copy and assigning it are nested in one step, which carries the label of the
    // outer edit.
    EXPECT_EQ(history(), (std::vector<std::string>{"Original State", "Modify Graphic Selector"}));

    // One undo takes the copy and the assignment away.
    m_history.undo();
    EXPECT_FALSE(m_input->graphicAt(1));
    EXPECT_FALSE(model().findGraphic(L"wide-32x32.png"));
}

TEST_F(GraphicSelectorModelTest, AssigningNoGraphicClearsTheReferenceAndGraphicsShowTheirPathAsTooltip)
{
    const kelm::GuardedPtr<Graphic> square = addGraphic(L"square.png", 32, 32);
    ASSERT_TRUE(m_model.traits().setEntryGraphic(entry(1), square));
    ASSERT_TRUE(m_model.traits().setEntryAltGraphic(entry(1), square));
    // The channel holds the graphics as references, not the entry: for entry 1 these are number
    // 1000 for the graphic and 2000 for the alternative.
    EXPECT_TRUE(m_channelItem->getReference(1000));
    EXPECT_TRUE(m_channelItem->getReference(2000));
    EXPECT_EQ(m_model.traits().entryGraphic(entry(1)).get(), square.get());
    m_model.showAltGraphicColumn(true);
    EXPECT_EQ(m_model.tooltip(cell(1, Col::Graphic)), kelm::String(L"square.png"));
    EXPECT_EQ(m_model.tooltip(cell(1, Col::AltGraphic)), kelm::String(L"square.png"));
    EXPECT_EQ(m_model.tooltip(cell(2, Col::Graphic)), kelm::String());

    // An empty pointer is a valid argument and removes the reference. The alternative has its own
    // reference and stays.
    ASSERT_TRUE(m_model.traits().setEntryGraphic(entry(1), {}));
    EXPECT_FALSE(m_channelItem->getReference(1000));
    EXPECT_TRUE(m_channelItem->getReference(2000));
}

// ---- columns and their notifications ----

TEST_F(GraphicSelectorModelTest, WithoutTheFlagTheColumnsEndAtTheGraphicAndPlainCellsTakeTheDefaultFlags)
{
    const int ids[] = {Col::Index, Col::ChannelValue, Col::EnableBlink, Col::OnTime, Col::OffTime, Col::MaxDuration,
                       Col::Graphic};
    ASSERT_EQ(m_model.columnCount(ModelIndex::invalid()), 7);
    for (int column = 0; column < 7; ++column) {
        EXPECT_EQ(m_model.traits().columnId(column), ids[column]) << column;
        EXPECT_EQ(m_model.traits().columnOfId(ids[column]), column) << column;
    }
    // Positions just outside the seven columns, on either side, have no id. Look-ups answer -1 or
    // an empty string and do not fail.
    EXPECT_EQ(m_model.traits().columnId(7), -1);
    EXPECT_EQ(m_model.traits().columnId(-1), -1);
    EXPECT_EQ(m_model.traits().columnOfId(Col::AltGraphic), -1);
    EXPECT_EQ(m_model.traits().helpId(7), kelm::String());
    EXPECT_EQ(m_model.columnTitle(6, ModelIndex::invalid()), kelm::String(L"Graphic"));

    // "Default" cells: the column's own flags with enabled, editable and selectable added.
    m_model.showAltGraphicColumn(true);
    for (const int row : {0, 1, 2}) {
        for (const int id : {Col::Index, Col::ChannelValue, Col::Graphic, Col::AltGraphic}) {
            // ChannelValue belongs to this group in row 0 as well: the default entry's value takes
            // the same flags as the later ones.
            EXPECT_EQ(m_model.flags(cell(row, id)), kelm::ModelFlag::Default) << row << " " << id;
            EXPECT_NE(m_model.displayText(cell(row, id), Role::DisplayText), kelm::String(L"-")) << row << " " << id;
        }
    }
    // Later entries: the check box enabled, the duration editable.
    EXPECT_EQ(m_model.flags(cell(2, Col::EnableBlink)), 1 | CheckBox);
    EXPECT_EQ(m_model.flags(cell(2, Col::MaxDuration)), 1 | Editable);
}

TEST_F(GraphicSelectorModelTest, TheColumnNotificationSeesTheRebuiltListAndPrecedesTheReset)
{
    std::vector<std::string>& heard = m_heard;
    GraphicSelectorModel& model = m_model;
    // The slot queries the model while the signal is being sent. It can therefore see whether the
    // column list was rebuilt before or after the notification.
    m_model.columnsInserted.connect([&heard, &model](const ModelIndex&, int first, int last) {
        heard.push_back("inserted " + std::to_string(first) + "-" + std::to_string(last) + " of " +
                        std::to_string(model.columnCount(ModelIndex::invalid())) + " " +
                        model.columnTitle(first, ModelIndex::invalid()).toUtf8());
    });
    // On removal the positions refer to the list as it was: 7-7 is reported when only seven
    // columns, 0 to 6, are left.
    m_model.columnsRemoved.connect([&heard, &model](const ModelIndex&, int first, int last) {
        heard.push_back("removed " + std::to_string(first) + "-" + std::to_string(last) + " of " +
                        std::to_string(model.columnCount(ModelIndex::invalid())));
    });
    m_model.changed.connect([&heard, &model](const kelm::ModelSelection& selection, const kelm::Model*) {
        heard.push_back((selection.isEmpty() ? "reset with " : "changed with ") +
                        std::to_string(model.columnCount(ModelIndex::invalid())));
    });

    m_model.showAltGraphicColumn(true);
    m_model.showAltGraphicColumn(true);
    // The count of 8 and the title come from inside the slot, so a view may read the new column as
    // soon as it hears of it.
    EXPECT_EQ(heard, (std::vector<std::string>{"inserted 7-7 of 8 Alt Graphic", "reset with 8"}));
    heard.clear();
    m_model.showAltGraphicColumn(false);
    m_model.showAltGraphicColumn(false);
    EXPECT_EQ(heard, (std::vector<std::string>{"removed 7-7 of 7", "reset with 7"}));
    // Changing the columns leaves the rows bound to their entries.
    EXPECT_EQ(m_model.rowCount(), 3);
}

TEST_F(GraphicSelectorModelTest, RebuildingTheColumnsKeepsTheShadingColour)
{
    m_model.traits().updateShadingColour(kelm::ModelColour{0, 0, 0, 255});
    // Black is dark, so its channels move to 0 + 2.55, cut to 2; the alpha is already 255 and
    // stays there.
    const std::optional<kelm::ModelColour> shading(kelm::ModelColour{2, 2, 2, 255});
    EXPECT_EQ(m_model.traits().shadingColour(), shading);
    m_model.showAltGraphicColumn(true);
    m_model.showAltGraphicColumn(false);
    EXPECT_EQ(m_model.traits().shadingColour(), shading);
    // The colour outlives the rebuild and is still given only to shaded cells: the default entry's
    // duration has it, entry 1's does not.
    EXPECT_EQ(m_model.attribute(cell(0, Col::MaxDuration), Role::BackgroundColour), shading);
    EXPECT_EQ(m_model.attribute(cell(1, Col::MaxDuration), Role::BackgroundColour), std::nullopt);
}

// The luminance is subtracted from 255 before the result is truncated: truncating the
// luminance first would put these backgrounds on the other side of the threshold.
TEST(GraphicSelectorShading, TruncatesTheDifferenceNotTheLuminance)
{
    // For {127, 128, 127} the luminance is 127.587 and the difference 127.413, cut to 127, which
    // is light. Cutting the luminance to 127 first would give 128, which is dark, and the channels
    // would rise instead of falling.
    struct Case
    {
        kelm::ModelColour background;
        kelm::ModelColour want;
    } const cases[] = {
        {{127, 128, 127, 255}, {125, 126, 125, 255}},   // 255 - 127.587 = 127.41: light
        {{100, 100, 100, 0}, {101, 101, 101, 2}},       // 255 - 100 = 155: dark; 1.55 truncated
        {{254, 254, 254, 254}, {251, 251, 251, 254}},   // 254 - 2.54 = 251.46 and 254.01
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GraphicSelectorModelTraits::shadingColourFor(c.background), c.want)
            << int(c.background.red) << "," << int(c.background.green) << "," << int(c.background.blue) << ","
            << int(c.background.alpha);
    }
}

// ---- blinking ----

TEST_F(GraphicSelectorModelTest, NaNTimesBlinkAndMissingTimesDoNot)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        int row;
        // An empty optional means that the value is deleted from the entry, not stored as 0. Each
        // case sets or deletes both times, so nothing carries over from the case before it in the
        // same row.
        std::optional<double> on;
        std::optional<double> off;
        bool blinks;
    } const cases[] = {
        {1, 0.0, nan, true},
        {1, nan, nan, true},
        {1, std::nullopt, std::nullopt, false},
        {1, std::nullopt, 0.5, true},
        {2, 2.0, std::nullopt, true},
        {0, nan, nan, false},
    };
    for (const Case& c : cases) {
        edit([&] {
            for (const auto& [vid, time] : {std::pair{VID_ON_TIME, c.on}, std::pair{VID_OFF_TIME, c.off}}) {
                if (time)
                    entry(c.row)->insertValueT(vid, *time);
                else
                    entry(c.row)->deleteValue(vid);
            }
        });
        // The time cells follow the derived blink state. Row 0 stays shaded even with two NaN
        // times because the default entry never blinks.
        const int timeFlags = c.blinks ? (1 | Editable) : (1 | Shaded);
        EXPECT_EQ(m_model.data(cell(c.row, Col::EnableBlink), Role::CheckState).toInt32(), c.blinks ? 1 : 0)
            << c.row << " " << c.on.value_or(-1) << " " << c.off.value_or(-1);
        EXPECT_EQ(m_model.flags(cell(c.row, Col::OnTime)), timeFlags) << c.row;
        EXPECT_EQ(m_model.flags(cell(c.row, Col::OffTime)), timeFlags) << c.row;
        // A missing time reads 0.
        if (!c.on) {
            EXPECT_EQ(m_model.data(cell(c.row, Col::OnTime), Role::Value).toDouble(), 0.0);
        }
    }
}

TEST_F(GraphicSelectorModelTest, TickingAndUntickingWriteBothTimesWhateverOneOfThemHeld)
{
    // Ticked through the off time alone: unticking still clears both and reports the write.
    edit([&] {
        entry(2)->insertValueT(VID_ON_TIME, 0.0);
        entry(2)->insertValueT(VID_OFF_TIME, 0.5);
    });
    m_history.clearUndo();
    const ModelIndex blink = cell(2, Col::EnableBlink);
    ASSERT_EQ(m_model.data(blink, Role::CheckState).toInt32(), 1);
    // The on time is 0 already, yet the call must report success: the result tells that the edit
    // was carried out, not that both values changed.
    EXPECT_TRUE(m_model.setData(blink, Role::CheckState, kelm::Variant(std::int32_t{0})));
    EXPECT_EQ(stored(2, VID_ON_TIME), 0.0);
    EXPECT_EQ(stored(2, VID_OFF_TIME), 0.0);

    // An entry without times gets both written.
    edit([&] {
        entry(1)->deleteValue(VID_ON_TIME);
        entry(1)->deleteValue(VID_OFF_TIME);
    });
    // Values that do not exist are inserted, so an entry needs no stored times before it can be
    // ticked.
    EXPECT_TRUE(m_model.traits().setBlink(entry(1), true));
    EXPECT_EQ(stored(1, VID_ON_TIME), 1.0);
    EXPECT_EQ(stored(1, VID_OFF_TIME), 1.0);
    EXPECT_EQ(history().back(), "Modify Graphic Selector");
}

// ---- a selector item shared by two channels ----

// The channel "Other" leads to the selector item of "Lamp"; the model shows "Other".
class GraphicSelectorSharedTest : public GraphicSelectorModelTest
{
protected:
    // Runs after the base constructor, so Lamp's selector already has its three entries when Other
    // is pointed at it and the model is rebound to Other.
    GraphicSelectorSharedTest()
    {
        m_other = output("Other");
        edit([&] { m_other->setReference(65, VID_NAME, *selectorItem()); });
        // Kept as a pointer of its own so that tests can still inspect the shared item after Other
        // has moved to its copy.
        m_shared = selectorItem();
        m_otherInput = std::make_unique<GraphicSourceInput>(m_other);
        m_model.setInput(kelm::GuardedPtr<GraphicSourceInput>(m_otherInput.get()));
        m_history.clearUndo();
    }

    // Needed in addition to the base destructor. m_otherInput belongs to this class and is
    // destroyed before the base destructor runs, while m_model lives in the base and would still
    // be bound to it.
    ~GraphicSelectorSharedTest() override { m_model.setInput({}); }

    // Reads from the shared item whatever the model displays, so a write that reached the wrong
    // item becomes visible.
    double sharedValue(int index, std::uint16_t vid) const
    {
        double value = 0.0;
        m_shared->childAt(TID_GROUP, index)->getValueTP(vid, value);
        return value;
    }

    kelm::RCPtr<SetupItem> m_other;
    kelm::RCPtr<SetupItem> m_shared;
    std::unique_ptr<GraphicSourceInput> m_otherInput;
};

TEST_F(GraphicSelectorSharedTest, EachEditMakesTheOwnCopyInsideOneUndoStepThatUndoesBoth)
{
    // The graphic is added before the loop and its step is cleared. Otherwise it would be counted
    // in the histories compared below.
    const kelm::GuardedPtr<Graphic> square = addGraphic(L"square.png", 32, 32);
    m_history.clearUndo();
    struct Case
    {
        const char* name;
        // Performs the edit through the traits, given the entry that is displayed at that moment,
        // which still belongs to the shared item.
        std::function<bool(GraphicSelectorModel&, const kelm::RCPtr<SetupItem>&)> run;
        // Tells whether the edit arrived in the channel's own copy. The graphic case ignores the
        // item and asks the input, because graphics are references of the channel.
        std::function<bool(SetupItem& own)> landed;
    } const cases[] = {
        {"value",
         [](GraphicSelectorModel& model, const kelm::RCPtr<SetupItem>& shown) {
             return model.traits().setEntryDouble(shown, VID_DURATION, 4.5);
         },
         [](SetupItem& own) {
             double value = 0.0;
             return own.childAt(TID_GROUP, 2)->getValueTP(VID_DURATION, value) && value == 4.5;
         }},
        {"blink",
         [](GraphicSelectorModel& model, const kelm::RCPtr<SetupItem>& shown) {
             return model.traits().setBlink(shown, true);
         },
         [](SetupItem& own) {
             double value = 0.0;
             return own.childAt(TID_GROUP, 2)->getValueTP(VID_OFF_TIME, value) && value == 1.0;
         }},
        {"graphic",
         [&square](GraphicSelectorModel& model, const kelm::RCPtr<SetupItem>& shown) {
             return model.traits().setEntryGraphic(shown, square);
         },
         [this, &square](SetupItem&) { return m_otherInput->graphicAt(2).get() == square.get(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each pass must start with the item shared. This also confirms that the undo of the
        // previous pass put the reference back.
        ASSERT_EQ(m_other->getReference(65).get(), m_shared.get());
        ASSERT_TRUE(c.run(m_model, m_model.entryAt(2)));
        // Copying the selector and changing the entry share one step. With two steps, a single
        // undo would leave the channel with an unneeded copy.
        EXPECT_EQ(history(), (std::vector<std::string>{"Original State", "Modify Graphic Selector"}));
        const kelm::RCPtr<SetupItem> own = m_other->getReference(65);
        ASSERT_TRUE(own);
        EXPECT_NE(own.get(), m_shared.get());
        EXPECT_TRUE(c.landed(*own));
        // The shared item is untouched.
        EXPECT_EQ(sharedValue(2, VID_DURATION), 0.0);
        EXPECT_EQ(sharedValue(2, VID_OFF_TIME), 0.0);
        EXPECT_EQ(m_model.entryAt(2)->parentItem().get(), own.get());

        // One undo takes the edit and the copy away; the model follows back to the shared item.
        m_history.undo();
        EXPECT_EQ(m_other->getReference(65).get(), m_shared.get());
        // Holds for the three cases: two never set a graphic, and in the third the undo removed
        // it.
        EXPECT_FALSE(m_otherInput->graphicAt(2));
        ASSERT_EQ(m_model.rowCount(), 3);
        EXPECT_EQ(m_model.entryAt(2)->parentItem().get(), m_shared.get());
        // Drops the undone edit, so the next pass starts again with a history of one state.
        m_history.clearUndo();
    }
}

// The rows shown stay those of the shared item until the channel has its own copy; an entry
// index the copy does not have yet is not invented.
TEST_F(GraphicSelectorSharedTest, AnEntryOfTheSharedItemThatIsNoLongerShownIsNotEdited)
{
    // Taken before the edit, so it belongs to the shared item and does not turn into the copy's
    // entry afterwards.
    const kelm::RCPtr<SetupItem> sharedEntry = m_model.entryAt(1);
    ASSERT_TRUE(m_model.traits().setEntryDouble(sharedEntry, VID_DOUBLE, 6.0));
    ASSERT_NE(m_other->getReference(65).get(), m_shared.get());
    m_history.clearUndo();
    // The model now shows the copy: the shared item's entry is not the channel's any more.
    EXPECT_FALSE(m_model.traits().editableEntry(sharedEntry));
    EXPECT_FALSE(m_model.traits().setEntryDouble(sharedEntry, VID_DOUBLE, 8.0));
    // Neither the 6 written to the copy nor the refused 8 may show up in the shared item.
    EXPECT_EQ(sharedValue(1, VID_DOUBLE), 1.0);
    EXPECT_EQ(history().size(), 1u);
}

// ---- the resize offer ----

namespace {

// Remembers the setup it was asked about too.
class GraphicSelectorModelSetupPrompt final : public SelectorResizePrompt
{
public:
    // Does not record the graphic, unlike the other prompt; the setup is kept by address so that a
    // test can compare it.
    std::optional<GraphicResizeSettings> askResize(wxWindow* /*parent*/, const Graphic& /*graphic*/, Setup& setup,
                                                   const wxSize& targetSize) override
    {
        asked.push_back(targetSize);
        askedSetup = &setup;
        return answer;
    }

    std::optional<GraphicResizeSettings> answer;
    std::vector<wxSize> asked;
    // Not owned, and null until a question is asked.
    Setup* askedSetup = nullptr;
};

// Only the size is set, so a resize accepted with this answer keeps the aspect ratio and fits
// automatically, as a new record does.
GraphicResizeSettings graphicSelectorSettings(int width, int height)
{
    GraphicResizeSettings settings;
    settings.width = width;
    settings.height = height;
    return settings;
}

} // namespace

TEST_F(GraphicSelectorModelTest, TheReferenceSizeIsTheFirstEntryGraphicInOrderNotAnAlternative)
{
    const auto prompt = std::make_shared<GraphicSelectorModelSetupPrompt>();
    m_model.setResizePrompt(prompt);
    const kelm::GuardedPtr<Graphic> square = addGraphic(L"square.png", 32, 32);
    const kelm::GuardedPtr<Graphic> big = addGraphic(L"big.png", 48, 48);
    const kelm::GuardedPtr<Graphic> wide = addGraphic(L"wide.png", 64, 32);

    // Alternative graphics give no reference size: nothing is offered.
    edit([&] { m_input->setAltGraphicAt(1, square); });
    // Entry 1 has a 32 x 32 alternative and entry 2 receives a 64 x 32 graphic. A question here
    // would mean that alternatives count as a reference.
    ASSERT_TRUE(m_model.traits().setEntryGraphic(entry(2), wide));
    EXPECT_TRUE(prompt->asked.empty());
    EXPECT_EQ(m_input->graphicAt(2).get(), wide.get());

    // Entry 0 has none: entry 1's graphic is the first in order, not entry 2's.
    edit([&] {
        // Set through the input, which does not ask about sizes, so the selector can hold 32 x 32
        // and 48 x 48 side by side.
        m_input->setGraphicAt(1, square);
        m_input->setGraphicAt(2, big);
    });
    const std::size_t steps = history().size();
    // Asking for 32 x 32 shows that the search runs from entry 0 upward, skips entries without a
    // graphic and stops at the first one found, leaving the 48 x 48 of entry 2 aside.
    EXPECT_FALSE(m_model.traits().setEntryGraphic(entry(0), wide));
    ASSERT_EQ(prompt->asked.size(), 1u);
    EXPECT_EQ(prompt->asked[0], wxSize(32, 32));
    // The class name needs the leading colons: ::testing::Test declares a member called Setup,
    // which hides it inside a test body.
    EXPECT_EQ(prompt->askedSetup, static_cast<::Setup*>(&model()));
    EXPECT_FALSE(m_input->graphicAt(0));
    EXPECT_EQ(history().size(), steps);

    // The alternative graphic is offered the same way; declining assigns nothing either.
    EXPECT_FALSE(m_model.traits().setEntryAltGraphic(entry(2), wide));
    EXPECT_EQ(prompt->asked.size(), 2u);
    EXPECT_FALSE(m_input->altGraphicAt(2));
    // The refused assignment to entry 2 must not disturb the alternative that entry 1 already has.
    EXPECT_EQ(m_input->altGraphicAt(1).get(), square.get());
    EXPECT_EQ(history().size(), steps);
}

TEST_F(GraphicSelectorModelTest, AcceptedAlternativeGetsTheCopyAndWithoutPromptTheGraphicIsTakenAsGiven)
{
    const kelm::GuardedPtr<Graphic> square = addGraphic(L"square.png", 32, 32);
    const kelm::GuardedPtr<Graphic> wide = addGraphic(L"wide.png", 64, 32);
    edit([&] { m_input->setGraphicAt(0, square); });

    // No prompt set: a graphic of another size is assigned as it is.
    ASSERT_TRUE(m_model.traits().setEntryGraphic(entry(1), wide));
    // The sizes differ, 32 x 32 against 64 x 32. Without a prompt there is nobody to ask, and the
    // assignment goes through rather than being refused.
    EXPECT_EQ(m_input->graphicAt(1).get(), wide.get());

    const auto prompt = std::make_shared<GraphicSelectorModelSetupPrompt>();
    prompt->answer = graphicSelectorSettings(32, 32);
    m_model.setResizePrompt(prompt);
    m_history.clearUndo();
    ASSERT_TRUE(m_model.traits().setEntryAltGraphic(entry(2), wide));
    // An alternative is measured against the first entry's graphic as well, although it never
    // serves as a reference itself.
    ASSERT_EQ(prompt->asked, (std::vector<wxSize>{wxSize(32, 32)}));
    const kelm::GuardedPtr<Graphic> copy = m_input->altGraphicAt(2);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->size(), wxSize(32, 32));
    EXPECT_EQ(copy->file().path, kelm::String(L"wide-32x32.png"));
    // The copy goes only to the alternative; the entry's main graphic stays unset.
    EXPECT_FALSE(m_input->graphicAt(2));
    EXPECT_EQ(history(), (std::vector<std::string>{"Original State", "Modify Graphic Selector"}));
}

// Asked on its own, the offer's copy is one undo step "Resize graphic".
TEST_F(GraphicSelectorModelTest, TheRescaledCopyIsMadeInItsOwnResizeStep)
{
    const kelm::GuardedPtr<Graphic> square = addGraphic(L"square.png", 32, 32);
    const kelm::GuardedPtr<Graphic> wide = addGraphic(L"wide.png", 64, 32);
    edit([&] { m_input->setGraphicAt(0, square); });
    const auto prompt = std::make_shared<GraphicSelectorModelSetupPrompt>();
    prompt->answer = graphicSelectorSettings(32, 32);
    m_model.setResizePrompt(prompt);
    m_history.clearUndo();

    // Called outside an assignment, so the copy's step is the outermost one and keeps its own
    // label. Within an assignment the label of the outer edit appears instead.
    const kelm::GuardedPtr<Graphic> copy = m_model.traits().resizeForSelector(entry(1), wide, nullptr);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), wide.get());
    EXPECT_EQ(copy->size(), wxSize(32, 32));
    EXPECT_EQ(history(), (std::vector<std::string>{"Original State", "Resize graphic"}));
    // Nothing is assigned by the offer itself.
    EXPECT_FALSE(m_input->graphicAt(1));

    // The same size is returned as it is without asking.
    EXPECT_EQ(m_model.traits().resizeForSelector(entry(1), square, nullptr).get(), square.get());
    // Still the one question from the first call.
    EXPECT_EQ(prompt->asked.size(), 1u);
}

// ---- bad input ----

// The channel loses its selector reference while shown: the rows stay, nothing is written;
// the reference coming back (undo) binds the rows again.
TEST_F(GraphicSelectorModelTest, ASelectorReferenceThatGoesAndComesBackIsFollowed)
{
    const kelm::RCPtr<SetupItem> first = entry(1);
    edit([&] { m_channelItem->removeReference(GraphicSourceSelectorRef); });
    ASSERT_FALSE(m_input->selectorItem());
    // Losing the reference does not empty a bound model: it keeps the entries it had. Writes fail
    // all the same because the input no longer finds a selector.
    EXPECT_EQ(m_model.rowCount(), 3);
    EXPECT_FALSE(m_model.setData(cell(1, Col::ChannelValue), Role::Value, kelm::Variant(5.0)));
    EXPECT_FALSE(m_model.traits().setBlink(m_model.entryAt(1), true));
    EXPECT_FALSE(m_model.traits().entryGraphic(m_model.entryAt(1)));
    EXPECT_EQ(m_input->count(), 0);
    // Without a selector there is nothing to resize, so the call has no effect and adds no undo
    // step. The undo further down relies on that to reach the removal of the reference.
    m_input->setEntryCount(4);
    EXPECT_EQ(m_input->count(), 0);
    EXPECT_EQ(m_input->valueAt(1), 0.0);
    double value = 0.0;
    EXPECT_TRUE(first->getValueTP(VID_DOUBLE, value));
    EXPECT_EQ(value, 1.0);

    // Binding anew looks for the selector from scratch and finds none, so the rows that were kept
    // until now disappear.
    m_model.setInput(kelm::GuardedPtr<GraphicSourceInput>(m_input.get()));
    EXPECT_EQ(m_model.rowCount(), 0);
    EXPECT_FALSE(m_model.entryAt(0));

    m_history.undo();
    ASSERT_TRUE(m_input->selectorItem());
    // The model notices the restored reference without another setInput. It must therefore listen
    // to the channel even while that channel leads to no selector.
    EXPECT_EQ(m_model.rowCount(), 3);
    EXPECT_EQ(m_model.data(cell(1, Col::ChannelValue), Role::Value).toDouble(), 1.0);
    EXPECT_EQ(m_model.displayText(cell(0, Col::Index), Role::DisplayText), kelm::String(L"Default"));
}

TEST_F(GraphicSelectorModelTest, RemovedEntriesAndCellsOutsideTheRowsGiveNothingAndTakeNothing)
{
    edit([&] { m_input->setEntryCount(4); });
    // The reference keeps the item alive after it has been taken out of the selector, so the calls
    // below meet a detached entry and not a dangling pointer.
    const kelm::RCPtr<SetupItem> removed = entry(3);
    edit([&] { m_input->setEntryCount(3); });
    ASSERT_FALSE(removed->isAttached());
    m_history.clearUndo();

    // A detached entry has no index, and the other queries and edits build on that: no blinking,
    // no graphic, no write.
    EXPECT_EQ(GraphicSelectorModelTraits::entryIndex(removed), -1);
    EXPECT_FALSE(GraphicSelectorModelTraits::entryBlinks(removed));
    EXPECT_FALSE(m_model.traits().editableEntry(removed));
    EXPECT_FALSE(m_model.traits().setEntryDouble(removed, VID_DOUBLE, 9.0));
    EXPECT_FALSE(m_model.traits().setBlink(removed, true));
    EXPECT_FALSE(m_model.traits().setEntryGraphic(removed, {}));
    EXPECT_FALSE(m_model.traits().entryGraphic(removed));
    EXPECT_FALSE(m_model.traits().entryAltGraphic(removed));
    EXPECT_EQ(history().size(), 1u);
    // A null entry is allowed and gives the same neutral answers, -1 and 0.
    EXPECT_EQ(GraphicSelectorModelTraits::entryIndex({}), -1);
    EXPECT_EQ(GraphicSelectorModelTraits::entryDouble({}, VID_DOUBLE), 0.0);

    EXPECT_FALSE(m_model.entryAt(-1));
    EXPECT_FALSE(m_model.entryAt(3));
    // With rows 0 to 2 and columns 0 to 6, each of these lies one step outside the table: below,
    // above, right and left.
    for (const ModelIndex& outside : {ModelIndex(3, 0), ModelIndex(-1, 1), ModelIndex(1, 7), ModelIndex(1, -1)}) {
        EXPECT_EQ(m_model.displayText(outside, Role::DisplayText), kelm::String()) << outside.row();
        EXPECT_EQ(m_model.tooltip(outside), kelm::String()) << outside.row();
        EXPECT_FALSE(m_model.setData(outside, Role::Value, kelm::Variant(1.0))) << outside.row();
    }
    EXPECT_EQ(m_model.traits().tooltip(entry(1), 9), kelm::String());
    EXPECT_EQ(history().size(), 1u);
}

TEST_F(GraphicSelectorModelTest, EntriesWithoutAChannelValueGetOneAndOddValuesAreStoredAsGiven)
{
    edit([&] {
        entry(2)->deleteValue(VID_DOUBLE);
        entry(2)->deleteValue(VID_DURATION);
    });
    EXPECT_EQ(m_model.data(cell(2, Col::MaxDuration), Role::Value).toDouble(), 0.0);
    // Writing creates the missing value; it does not depend on one being there to replace.
    ASSERT_TRUE(m_model.setData(cell(2, Col::ChannelValue), Role::Value, kelm::Variant(4.0)));
    EXPECT_EQ(stored(2, VID_DOUBLE), 4.0);
    EXPECT_EQ(m_input->valueAt(2), 4.0);

    ASSERT_TRUE(m_model.setData(cell(1, Col::ChannelValue), Role::Value,
                                kelm::Variant(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_TRUE(std::isnan(stored(1, VID_DOUBLE)));
    // Entry 1 does not blink, so this cell is shaded and not flagged as editable, yet the write
    // succeeds. The flags guide the view and setData does not enforce them. The stored time then
    // makes the entry blink.
    ASSERT_TRUE(m_model.setData(cell(1, Col::OnTime), Role::Value, kelm::Variant(1e300)));
    EXPECT_EQ(stored(1, VID_ON_TIME), 1e300);
    EXPECT_EQ(m_model.data(cell(1, Col::EnableBlink), Role::CheckState).toInt32(), 1);
}

// A selector source destroyed while shown leaves a model that reads and writes nothing
// through it; the next setInput binds again.
TEST_F(GraphicSelectorModelTest, ASelectorThatDisappearsIsNoLongerWrittenThrough)
{
    // A second input on the same channel, so it can be destroyed while the channel and the
    // fixture's input live on.
    auto gone = std::make_unique<GraphicSourceInput>(m_channelItem);
    m_model.setInput(kelm::GuardedPtr<GraphicSourceInput>(gone.get()));
    const kelm::RCPtr<SetupItem> first = m_model.entryAt(1);
    gone.reset();
    // The guarded pointer turns null when its object is destroyed, and from then on the model
    // behaves as if it had no input.
    EXPECT_FALSE(m_model.input());
    EXPECT_FALSE(m_model.setData(cell(1, Col::ChannelValue), Role::Value, kelm::Variant(5.0)));
    EXPECT_FALSE(m_model.traits().setBlink(first, true));
    EXPECT_FALSE(m_model.traits().entryGraphic(first));
    EXPECT_EQ(m_model.tooltip(cell(1, Col::Graphic)), kelm::String());
    // Events of the channel item still only reset the model.
    edit([&] { first->insertValueT(VID_DOUBLE, 3.0); });
    edit([&] { m_channelItem->removeReference(1000); });
    // The newest step carries the label that the fixture's own edits use, so the refused writes
    // added none after it.
    EXPECT_EQ(history().back(), "fixture");

    m_model.setInput({});
    EXPECT_EQ(m_model.rowCount(), 0);
    m_model.setInput(kelm::GuardedPtr<GraphicSourceInput>(m_input.get()));
    EXPECT_EQ(m_model.rowCount(), 3);
    // The 3 comes from the direct edit made while the model had no input; binding reads the
    // entries as they are now.
    EXPECT_EQ(m_model.data(cell(1, Col::ChannelValue), Role::Value).toDouble(), 3.0);
}

// The model listens only to the channel it shows, and no longer once destroyed (the sanitizer
// build catches a listener left behind).
TEST_F(GraphicSelectorModelTest, OnlyTheShownChannelIsHeardAndADestroyedModelIsNotCalled)
{
    int& resets = m_resets;
    m_model.changed.connect([&resets](const kelm::ModelSelection& selection, const kelm::Model*) {
        if (selection.isEmpty())
            ++resets;
    });
    const kelm::RCPtr<SetupItem> otherChannel(model().addChannelWithTID(TID_BITMAP_SEL, kelm::String(L"Other")).get());
    GraphicSourceInput other(otherChannel);
    // The input is a local, so the model is unbound again before the end of the test. Binding may
    // send a reset itself, and for that reason the counter is set to 0 afterwards.
    m_model.setInput(kelm::GuardedPtr<GraphicSourceInput>(&other));
    ASSERT_EQ(m_model.rowCount(), other.count());
    resets = 0;
    edit([&] {
        // entry() goes through m_input and so reaches Lamp, which the model no longer displays.
        // The three changes cover an entry, a channel reference and the entry count.
        entry(1)->insertValueT(VID_DOUBLE, 11.0);
        m_channelItem->removeReference(1000);
        m_input->setEntryCount(5);
    });
    EXPECT_EQ(resets, 0);
    // The counterpart: a change of the displayed channel is still heard, so the silence before was
    // not a lost connection.
    edit([&] { other.setEntryCount(other.count() + 1); });
    EXPECT_GE(resets, 1);
    m_model.setInput({});

    {
        GraphicSelectorModel shortLived;
        shortLived.setInput(kelm::GuardedPtr<GraphicSourceInput>(m_input.get()));
        // Five entries, from the count set above; this proves that the model was really bound
        // before it is destroyed at the end of the block.
        ASSERT_EQ(shortLived.rowCount(), 5);
    }
    // If the destroyed model were still registered as a listener, these changes would call into
    // it.
    edit([&] {
        entry(1)->insertValueT(VID_DOUBLE, 12.0);
        m_input->setEntryCount(3);
        m_channelItem->removeReference(GraphicSourceSelectorRef);
    });
    EXPECT_EQ(m_model.rowCount(), 0);
}

// The graphic cells' tooltip is the display path: the whole name while its folder exists,
// else its last component.
TEST_F(GraphicSelectorModelTest, GraphicTooltipsShowTheWholePathOnlyWhenItsFolderExists)
{
    // The test's temporary directory exists, so a name inside it takes the branch that shows the
    // whole path. The file itself is never created, as only the folder matters.
    const kelm::String folder = kelm::String::fromUtf8(::testing::TempDir());
    const kelm::String here = folder + kelm::String(L"/here.png");
    const kelm::GuardedPtr<Graphic> present = addGraphic(here.toStdWString().c_str(), 32, 32);
    // The leading folder must not exist on the machine running the test; otherwise the tooltip
    // would show the whole path.
    const kelm::GuardedPtr<Graphic> absent = addGraphic(L"/no-such-folder-for-selector/away.png", 32, 32);
    ASSERT_TRUE(present && absent);
    ASSERT_TRUE(m_model.traits().setEntryGraphic(entry(1), present));
    ASSERT_TRUE(m_model.traits().setEntryGraphic(entry(2), absent));
    EXPECT_EQ(m_model.tooltip(cell(1, Col::Graphic)), present->file().displayName);
    EXPECT_TRUE(m_model.tooltip(cell(1, Col::Graphic)).endsWith(kelm::String(L"/here.png")));
    EXPECT_NE(m_model.tooltip(cell(1, Col::Graphic)), kelm::String(L"here.png"));
    EXPECT_EQ(m_model.tooltip(cell(2, Col::Graphic)), kelm::String(L"away.png"));
}

// The shown channel is removed from the setup: the cells still answer, nothing is written.
TEST_F(GraphicSelectorModelTest, ARemovedChannelIsReadWithoutFaultAndNotWritten)
{
    const kelm::RCPtr<SetupItem> first = entry(1);
    // m_channelItem and the entry held above keep their items alive, so the model goes on working
    // with detached items, not destroyed ones.
    edit([&] { removeChannelItem(*m_channelItem); });
    ASSERT_FALSE(m_channelItem->isAttached());
    m_history.clearUndo();
    // Adds the eighth column, so the loop also reads and tries to write the alternative graphic of
    // the removed channel.
    m_model.showAltGraphicColumn(true);
    const int rows = m_model.rowCount();
    EXPECT_EQ(rows, 3);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < m_model.columnCount(ModelIndex::invalid()); ++column) {
            const ModelIndex index(row, column);
            // An entry that is no longer part of the setup has no index to show.
            if (column == 0) {
                EXPECT_EQ(m_model.displayText(index, Role::DisplayText), kelm::String()) << row;
            }
            // The results are dropped on purpose: for these reads it only matters that they
            // return.
            static_cast<void>(m_model.displayText(index, Role::DisplayText));
            static_cast<void>(m_model.data(index, Role::Value));
            static_cast<void>(m_model.tooltip(index));
            EXPECT_FALSE(m_model.setData(index, Role::Value, kelm::Variant(3.0))) << row << " " << column;
            EXPECT_FALSE(m_model.setData(index, Role::CheckState, kelm::Variant(std::int32_t{1})))
                << row << " " << column;
        }
        EXPECT_FALSE(m_model.traits().setEntryGraphic(m_model.entryAt(row), {}));
    }
    EXPECT_FALSE(m_model.traits().setEntryDouble(first, VID_DOUBLE, 3.0));
    // None of the refused edits opened an undo step, not even an empty one.
    EXPECT_EQ(history().size(), 1u);

    // A removed channel leads to no selector: no rows.
    m_model.setInput(kelm::GuardedPtr<GraphicSourceInput>(m_input.get()));
    EXPECT_EQ(m_model.rowCount(), 0);
}

// An entry the edit cannot go to is not offered a resize: no question, no copy, no step.
TEST_F(GraphicSelectorModelTest, AnEntryOfAnotherSelectorIsNotOfferedAResize)
{
    const kelm::RCPtr<SetupItem> otherChannel(model().addChannelWithTID(TID_BITMAP_SEL, kelm::String(L"Other")).get());
    GraphicSourceInput other(otherChannel);
    // Index 1 also exists in the displayed selector, so a mix-up by index would find a valid entry
    // to write to.
    const kelm::RCPtr<SetupItem> foreign = other.selectorItem()->childAt(TID_GROUP, 1);
    const kelm::GuardedPtr<Graphic> square = addGraphic(L"square.png", 32, 32);
    const kelm::GuardedPtr<Graphic> wide = addGraphic(L"wide.png", 64, 32);
    // Provides the 32 x 32 reference size. Without it no resize would be offered in any case, and
    // the test would prove nothing.
    edit([&] { m_input->setGraphicAt(0, square); });
    const auto prompt = std::make_shared<GraphicSelectorModelSetupPrompt>();
    // The prompt would accept, so an offer made by mistake would leave a copy and a step behind
    // and be caught by the checks below.
    prompt->answer = graphicSelectorSettings(32, 32);
    m_model.setResizePrompt(prompt);
    m_history.clearUndo();

    EXPECT_FALSE(m_model.traits().setEntryGraphic(foreign, wide));
    EXPECT_FALSE(m_model.traits().setEntryAltGraphic(foreign, wide));
    EXPECT_TRUE(prompt->asked.empty());
    EXPECT_FALSE(model().findGraphic(L"wide-32x32.png"));
    EXPECT_EQ(history().size(), 1u);
    // Entry 1 is empty in both selectors: the graphic went neither to the foreign entry nor to the
    // local one of the same index.
    EXPECT_FALSE(m_input->graphicAt(1));
    EXPECT_FALSE(other.graphicAt(1));
}

// Declining the resize on a shared selector leaves it shared: nothing to undo.
TEST_F(GraphicSelectorSharedTest, DecliningTheResizeLeavesTheSelectorShared)
{
    const kelm::GuardedPtr<Graphic> square = addGraphic(L"square.png", 32, 32);
    const kelm::GuardedPtr<Graphic> wide = addGraphic(L"wide.png", 64, 32);
    // Graphics are references of the channel, so setting one through the input does not give Other
    // a copy of the selector. The comparison with the shared item relies on this.
    edit([&] { m_otherInput->setGraphicAt(0, square); });
    const auto prompt = std::make_shared<GraphicSelectorModelSetupPrompt>();
    m_model.setResizePrompt(prompt);
    m_history.clearUndo();

    // The question comes before the copy of the selector is made, so declining leaves no copy to
    // take back.
    EXPECT_FALSE(m_model.traits().setEntryGraphic(m_model.entryAt(2), wide));
    EXPECT_EQ(prompt->asked.size(), 1u);
    EXPECT_EQ(m_other->getReference(65).get(), m_shared.get());
    EXPECT_FALSE(m_otherInput->graphicAt(2));
    EXPECT_EQ(history().size(), 1u);
}

// A selector item without an entry group: no rows; entries added later become rows.
TEST_F(GraphicSelectorModelTest, ASelectorWithoutEntryGroupShowsTheEntriesAddedLater)
{
    const kelm::RCPtr<SetupItem> parent = selectorItem()->parentItem();
    ASSERT_TRUE(parent);
    edit([&] {
        // Creates the new selector next to the old one, under the same parent, without any
        // entries. The cast reaches appendChild on the implementation class.
        const kelm::RCPtr<SetupItemImpl> bare = dynamic_cast<SetupItemImpl&>(*parent).appendChild(TID_BITMAP_SEL);
        bare->setString(VID_NAME, kelm::String(L"Bare selector"));
        m_channelItem->setReference(GraphicSourceSelectorRef, VID_NAME, *bare);
    });
    ASSERT_TRUE(m_input->selectorItem());
    // A missing entry group counts as zero entries and not as a missing selector.
    ASSERT_EQ(m_input->count(), 0);
    m_model.setInput(kelm::GuardedPtr<GraphicSourceInput>(m_input.get()));
    EXPECT_EQ(m_model.rowCount(), 0);

    // Raising the count has to create the group as well as its entries, and the model must hear of
    // it through a group that did not exist when it was bound.
    edit([&] { m_input->setEntryCount(3); });
    ASSERT_EQ(m_input->count(), 3);
    EXPECT_EQ(m_model.rowCount(), 3);
    EXPECT_EQ(m_model.displayText(cell(0, Col::Index), Role::DisplayText), kelm::String(L"Default"));
    ASSERT_TRUE(m_model.setData(cell(2, Col::ChannelValue), Role::Value, kelm::Variant(6.0)));
    EXPECT_EQ(m_input->valueAt(2), 6.0);
}

// The channel's reference rewritten to lead to another selector item: the rows follow.
TEST_F(GraphicSelectorModelTest, TheRowsFollowTheChannelToAnotherSelectorItem)
{
    const kelm::RCPtr<SetupItem> otherChannel(model().addChannelWithTID(TID_BITMAP_SEL, kelm::String(L"Other")).get());
    GraphicSourceInput other(otherChannel);
    edit([&] { other.setEntryCount(5); });
    const kelm::RCPtr<SetupItem> otherSelector = other.selectorItem();
    // The model is not bound again. It has to drop its three rows and take the five of the new
    // item just from the change of the reference.
    edit([&] { m_channelItem->setReference(GraphicSourceSelectorRef, VID_NAME, *otherSelector); });
    ASSERT_EQ(m_input->selectorItem().get(), otherSelector.get());
    ASSERT_EQ(m_model.rowCount(), 5);
    EXPECT_EQ(m_model.entryAt(4)->parentItem().get(), otherSelector.get());
    // Compared with the other input instead of a fixed number, so the check holds whatever value
    // the added entry was given.
    EXPECT_EQ(m_model.data(cell(4, Col::ChannelValue), Role::Value).toDouble(), other.valueAt(4));
}
