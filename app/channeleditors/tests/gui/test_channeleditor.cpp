// The channel editor over the channel lists' test setup, with pages of test types registered
// for Linear, Function and Maths: what each kind of channel shows and enables, sharing and
// "Edit Shared", the units rows and their modes, the type selector's offer, renames and units
// the channel refuses, copy and paste of a sensor, and the pages kept and hidden.
#include "test_channellistsfixture.h"

#include "editor/channeleditors_channeleditor.h"
#include "editor/channeleditors_sensorclipboard.h"
#include "editor/channeleditors_sensortypeselector.h"
#include "lists/channeleditors_channelpicker.h"
#include "pages/channeleditors_channeleditorpage.h"
#include "pages/channeleditors_pageregistry.h"

#include "channels/setup_channelsensortype.h"
#include "sensors/setup_channelkinds.h"

#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/edits/kelm_gui_wx_databoundcombobox.h"
#include "gui/edits/kelm_gui_wx_richtextedit.h"
#include "gui/edits/kelm_gui_wx_textedit.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "gui/tabs/kelm_gui_wx_tabcontrol.h"

#include "controls/channeleditors_unitselector.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace gui = kelm::gui::wx;

namespace {

// A page that applies its type id on binding, as the real pages do, and counts its fills.
class TestPage : public ChannelEditorPage
{
public:
    TestPage(wxWindow* parent, std::uint16_t typeId) : ChannelEditorPage(parent), m_typeId(typeId) {}

    // The type id is written before the base class binds, so the base meets a sensor that already
    // has the page's type. An empty channel skips the write but still reaches the base, which is
    // how a page gets unbound.
    void setChannel(const kelm::GuardedPtr<Channel>& channel) override
    {
        if (channel)
            channel->setSensorType(m_typeId);
        ChannelEditorPage::setChannel(channel);
    }
    void updateControls() override { ++fills; }

    int fills = 0;

private:
    // A TID, not the ChannelKind the page is registered under. The fixture pairs the two, for
    // example ChannelKind::Linear with TID_SCALAR.
    std::uint16_t m_typeId;
};

// Counts the automation errors a box would have shown.
struct SuppressedBoxes
{
    // Suppression is a counter, raised here and lowered in the destructor, so instances may nest.
    // Clearing the stored text means last() can't return a message left over from before this
    // object.
    SuppressedBoxes()
    {
        ++gui::msgbox::messageBoxSuppression();
        gui::msgbox::setLastErrorText(kelm::String());
    }
    ~SuppressedBoxes() { --gui::msgbox::messageBoxSuppression(); }
    kelm::String last() const { return gui::msgbox::lastErrorText(); }
};

// Returns void because ASSERT_FALSE needs it, and a failed assert leaves only this helper, not the
// calling test. The locker keeps the clipboard open until the end of the scope.
void putOnClipboard(const kelm::String& text)
{
    wxClipboardLocker locker;
    ASSERT_FALSE(!locker);
    // The clipboard takes ownership of the data object, so it must not be deleted here.
    wxTheClipboard->SetData(new wxTextDataObject(text));
}

} // namespace

// The page registry outlives a single test, so the fixture swaps its test factories in and puts
// the replaced ones back afterwards. The editor is a child of the frame, and the list model is
// shared between the editor and the tests.
class ChannelEditorTest : public ChannelListsTest
{
protected:
    // The test pages are registered before the editor is created, so a page it makes for these
    // kinds comes from the factories below. Each registration returns the factory it replaced,
    // which goes into m_saved for the destructor.
    ChannelEditorTest()
    {
        for (const auto& [type, tid] : std::map<int, std::uint16_t>{
                 {ChannelKind::Linear, TID_SCALAR}, {ChannelKind::Function, TID_FUNCTION}, {ChannelKind::Maths, TID_MATHS}})
            m_saved.emplace(type, registerChannelEditorPage(type, [tid](wxWindow* parent) -> ChannelEditorPage* {
                                // The page belongs to its parent window, as wxWidgets children do,
                                // so nothing here deletes it. The factory holds its own copy of
                                // tid because it is called after the loop has ended.
                                return new TestPage(parent, tid);
                            }));
        // Text stands for a type without a page here.
        m_saved.emplace(ChannelKind::Text, registerChannelEditorPage(ChannelKind::Text, nullptr));
        editor = inFrame(new ChannelEditor(frame.get(), 0), wxSize(760, 560));
        listModel = filterModel(ChannelFilterFlag::GeneralOnly);
        editor->setChannelFilterModel(listModel);
        editor->setSetup(m_model);
    }

    // Puts back what the constructor replaced. A kind that had no page before gets its empty
    // factory back, which leaves it without a page again.
    ~ChannelEditorTest() override
    {
        for (auto& [type, factory] : m_saved)
            registerChannelEditorPage(type, std::move(factory));
    }

    // Goes through the editor's own selection and checks that the channel really became the bound
    // one. The assert ends only this helper, so a test runs on after a failure here.
    void select(const kelm::GuardedPtr<Channel>& channel)
    {
        editor->selectChannel(channel);
        ASSERT_EQ(editor->channel().get(), channel.get());
    }

    // A predefined general channel whose sensor is scalar and has no VID_HIDDEN.
    kelm::GuardedPtr<Channel> predefinedScalar()
    {
        // Takes the first match among the rows the filter model offers. The VID_HIDDEN check is
        // for presence, not value: a sensor that stores 0 is passed over too, because even a 0
        // changes what the editor shows for a predefined channel.
        for (int row = 0; row < listModel->rowCount(); ++row) {
            const kelm::GuardedPtr<UnifiedChannel> channel = listModel->channelAt(row);
            if (channel && hasPredefinedFlag(*channel) && channelSensorType(*channel) == ChannelKind::Linear &&
                channel->sensorItem() && !channel->sensorItem()->hasValue(VID_HIDDEN))
                return kelm::GuardedPtr<Channel>(channel.get());
        }
        // Callers assert on the result before they use it, since the setup might hold no such
        // channel.
        return nullptr;
    }

    // The factories that were registered before the test, by ChannelKind.
    std::map<int, ChannelEditorPageFactory> m_saved;
    // Owned by the frame as its child window; never deleted here.
    ChannelEditor* editor = nullptr;
    // The same model the editor was given, so row numbers looked up in it are valid in a selection
    // handed to the editor.
    kelm::RefCountedGuardedPtr<ChannelFilterModel> listModel;
};

TEST_F(ChannelEditorTest, TwoRowsShowMultipleAndHideTheConversion)
{
    // Starts from a bound channel, so the test also shows that a selection of two rows lets go of
    // the channel and its page.
    select(named("Oil"));
    const int oil = listModel->indexOf(named("Oil")).row();
    const int egg = listModel->indexOf(named("Egg")).row();
    kelm::ModelSelection two(kelm::ModelIndex(oil, kelm::ModelIndex::AllColumns));
    two.select(kelm::ModelIndex(egg, kelm::ModelIndex::AllColumns));
    // Makes sure the second select added a row and did not replace the first, since with one row
    // the checks below would test something else.
    ASSERT_EQ(two.rows().size(), 2u);
    editor->setSelection(two);

    EXPECT_FALSE(editor->channel());
    EXPECT_EQ(editor->nameEdit()->value(), L"{Multiple}");
    EXPECT_FALSE(editor->nameEdit()->IsEnabled());
    for (wxWindow* hidden : std::vector<wxWindow*>{editor->displayUnits(), editor->outputUnits(), editor->inputUnits(),
                                                   editor->shareFromButton(), editor->unshareButton(),
                                                   editor->editSharedButton(), editor->typeSelector(),
                                                   editor->pageContainer()})
        EXPECT_FALSE(hidden->IsShown()) << hidden->GetName();
    EXPECT_TRUE(editor->primaryInput()->IsShown());
    EXPECT_FALSE(editor->primaryInput()->IsEnabled());
    EXPECT_FALSE(editor->primaryInput()->channel());
    // Either outcome is accepted: no current page at all, or a page that stays current but is
    // bound to no channel.
    EXPECT_EQ(editor->currentPage() == nullptr || !editor->currentPage()->channel(), true);
}

TEST_F(ChannelEditorTest, KindsOfChannelShowTheirPrimaryInputAndUnits)
{
    // The three sensor types are set before anything is selected, so the editor meets each channel
    // with its final type.
    const kelm::GuardedPtr<Channel> maths = named("Engine");
    maths->setSensorType(TID_MATHS);
    const kelm::GuardedPtr<Channel> onChange = named("crab");
    onChange->setSensorType(TID_ON_CHANGE);
    const kelm::GuardedPtr<Channel> toggle = named("xylophone");
    toggle->setSensorType(TID_TOGGLE_SSR);

    select(maths);
    EXPECT_EQ(editor->state().sensorType, ChannelKind::Maths);
    EXPECT_TRUE(editor->primaryInput()->IsShown());
    // Shown but disabled: a maths channel differs here from the on-change and toggle channels
    // below, whose primary input is hidden together with its label.
    EXPECT_FALSE(editor->primaryInput()->IsEnabled());
    EXPECT_FALSE(editor->inputUnits()->IsEnabled());
    EXPECT_FALSE(editor->cloneButton()->IsShown());
    ASSERT_NE(editor->currentPage(), nullptr);
    EXPECT_EQ(editor->currentPage(), editor->pageOf(ChannelKind::Maths));
    EXPECT_EQ(editor->currentPage()->channel().get(), maths.get());

    for (const kelm::GuardedPtr<Channel>& channel : {onChange, toggle}) {
        select(channel);
        EXPECT_FALSE(editor->primaryInput()->IsShown()) << channel->name();
        EXPECT_FALSE(editor->primaryInputLabel()->IsShown()) << channel->name();
    }

    // The scalar channel is the counter-case: its primary input is both shown and enabled, and the
    // clone button, hidden for maths, is back.
    select(named("Oil"));
    EXPECT_TRUE(editor->primaryInput()->IsShown());
    EXPECT_TRUE(editor->primaryInput()->IsEnabled());
    EXPECT_TRUE(editor->cloneButton()->IsShown());
    EXPECT_TRUE(editor->nameEdit()->IsEnabled());
    EXPECT_TRUE(editor->typeSelector()->IsShown());
    EXPECT_TRUE(editor->typeSelector()->IsEnabled());
}

TEST_F(ChannelEditorTest, APredefinedChannelShowsNoConversionAndKeepsItsName)
{
    // This sensor has no VID_HIDDEN, and that is what keeps the page hidden. The paste test writes
    // VID_HIDDEN 0 to such a sensor and then finds the page editable.
    const kelm::GuardedPtr<Channel> predefined = predefinedScalar();
    ASSERT_TRUE(predefined);
    select(predefined);
    EXPECT_FALSE(editor->nameEdit()->IsEnabled());
    EXPECT_FALSE(editor->shareFromButton()->IsShown());
    EXPECT_FALSE(editor->sharingHeading()->IsShown());
    EXPECT_FALSE(editor->typeSelector()->IsShown());
    EXPECT_FALSE(editor->pageContainer()->IsShown());
}

TEST_F(ChannelEditorTest, ASharedConversionIsLockedUntilEditShared)
{
    const kelm::GuardedPtr<Channel> oil = named("Oil");
    const kelm::GuardedPtr<Channel> egg = named("Egg");
    const kelm::GuardedPtr<Channel> crab = named("crab");
    // Three channels now use one sensor: Oil, Egg and crab. With Egg selected, the text must list
    // the other two and leave out Egg itself.
    egg->setSharedSensor(oil);
    crab->setSharedSensor(oil);
    select(egg);
    ASSERT_TRUE(editor->state().has(EditorFlag::Shared));
    EXPECT_FALSE(editor->pageContainer()->IsEnabled());
    EXPECT_FALSE(editor->outputUnits()->IsEnabled());
    EXPECT_FALSE(editor->inputUnits()->IsEnabled());
    EXPECT_TRUE(editor->unshareButton()->IsEnabled());
    EXPECT_TRUE(editor->editSharedButton()->IsEnabled());
    EXPECT_TRUE(editor->infoLabel()->IsShown());
    const kelm::String text = editor->sharedWithText()->text();
    EXPECT_TRUE(editor->sharedWithText()->IsShown());
    // Position 0 means the text starts with the heading. Each name is searched with its leading
    // line break, so it has to start a line of its own.
    EXPECT_EQ(text.find(L"Conversion shared with:"), 0u) << text;
    EXPECT_NE(text.find(L"\nOil"), kelm::String::npos) << text;
    EXPECT_NE(text.find(L"\ncrab"), kelm::String::npos) << text;
    EXPECT_EQ(text.find(L"\nEgg"), kelm::String::npos) << text;
    testsupport::runPendingEvents();
    testsupport::saveScreenshot(frame.get(), "channel-editor-shared");

    // The button's value and the handler are driven separately, so the test does not depend on
    // SetValue raising an event.
    editor->editSharedButton()->SetValue(true);
    editor->onEditSharedToggled(true);
    EXPECT_TRUE(editor->editSharedButton()->GetValue());
    EXPECT_TRUE(editor->pageContainer()->IsEnabled());
    EXPECT_TRUE(editor->outputUnits()->IsEnabled());

    // Hiding releases it.
    editor->Show(false);
    EXPECT_FALSE(editor->editSharedButton()->GetValue());
    // Showing the editor again does not bring the released toggle back, so the shared conversion
    // is locked as it was at first.
    editor->Show(true);
    EXPECT_FALSE(editor->pageContainer()->IsEnabled());

    // Un-share gives the channel a sensor of its own.
    editor->onUnshare();
    // With a sensor of its own, Egg needs no toggle any more: the page is editable although "Edit
    // Shared" is off.
    EXPECT_FALSE(egg->isSensorShared());
    EXPECT_FALSE(editor->infoLabel()->IsShown());
    EXPECT_TRUE(editor->pageContainer()->IsEnabled());
}

TEST_F(ChannelEditorTest, EditSharedSpringsBackWhenAPredefinedChannelShares)
{
    const kelm::GuardedPtr<Channel> predefined = predefinedScalar();
    ASSERT_TRUE(predefined);
    const kelm::GuardedPtr<Channel> egg = named("Egg");
    // Egg is the selected, ordinary channel; the predefined one only owns the sensor it uses. That
    // alone is enough for the refusal.
    egg->setSharedSensor(predefined);
    select(egg);
    ASSERT_TRUE(editor->isLockedBySharing());
    // Must exist before the toggle, so that the refusal is caught as text and not shown as a box.
    const SuppressedBoxes boxes;
    editor->editSharedButton()->SetValue(true);
    editor->onEditSharedToggled(true);
    EXPECT_FALSE(editor->editSharedButton()->GetValue());
    EXPECT_EQ(boxes.last(), L"Cannot edit conversion that is shared with a predefined channel.");
    EXPECT_FALSE(editor->pageContainer()->IsEnabled());
}

TEST_F(ChannelEditorTest, ALibrarySensorStaysEditableWithoutTheSharingButtons)
{
    const kelm::GuardedPtr<Channel> oil = named("Oil");
    const kelm::GuardedPtr<Channel> donor = named("Egg");
    // Egg serves only to obtain a library entry, whose storage item Oil is then linked to.
    const kelm::RCPtr<SetupItem> entry = donor->setSensorType(TID_SENSOR_LIBRARY);
    oil->setLibrarySensor(entry->storageItem());
    // Adds sharing on top of the library link. The link wins for locking, so the page stays
    // enabled and both sharing buttons are off, yet the text still lists crab.
    named("crab")->setSharedSensor(oil);
    select(oil);
    ASSERT_TRUE(editor->state().has(EditorFlag::FromLibrary));
    EXPECT_TRUE(editor->pageContainer()->IsEnabled());
    EXPECT_FALSE(editor->unshareButton()->IsEnabled());
    EXPECT_FALSE(editor->editSharedButton()->IsEnabled());
    EXPECT_FALSE(editor->editSharedButton()->GetValue());
    EXPECT_FALSE(editor->infoLabel()->IsShown());
    EXPECT_TRUE(editor->sharedWithText()->IsShown());
    EXPECT_NE(editor->sharedWithText()->text().find(L"\ncrab"), kelm::String::npos);

    // The output units are the library's: a change leaves the selector on the stored units.
    const kelm::units::UnitID stored = oil->units();
    editor->outputUnits()->setUnit(kelm::units::UnitID(L"pressure:kPa"));
    editor->refresh();
    EXPECT_EQ(oil->units(), stored);
    EXPECT_EQ(editor->outputUnits()->unit(), stored);
}

TEST_F(ChannelEditorTest, UnitsModesShowThePreferencesButtonAndTheWarning)
{
    // One row of the table: the units mode and the auto-apply setting go in, the visibility of the
    // preferences button and of the warning comes out. Mode 2 alone shows the button, and the
    // warning also needs auto-apply off: {2, true} gives the button without the warning.
    struct Case
    {
        int mode;
        bool autoApply;
        bool button, warning;
    };
    const Case cases[] = {
        {1, false, false, false}, {2, false, true, true}, {2, true, true, false}, {3, false, false, false},
    };
    for (const Case& c : cases) {
        model().unitPreferences()->setAutoApply(c.autoApply);
        oilTemp->setUnitsMode(c.mode);
        select(kelm::GuardedPtr<Channel>(oilTemp.get()));
        // Every case selects the same channel, so the refresh makes the editor read the new mode
        // and preference even when the selection did not change.
        editor->refresh();
        SCOPED_TRACE(std::to_string(c.mode) + (c.autoApply ? " auto" : " manual"));
        EXPECT_TRUE(editor->displayUnits()->IsShown());
        EXPECT_EQ(editor->unitsModeBox()->currentValue(), c.mode);
        EXPECT_EQ(editor->preferencesButton()->IsShown(), c.button);
        EXPECT_EQ(editor->unitsWarning()->IsShown(), c.warning);
        EXPECT_EQ(editor->unitsWarning()->GetToolTipText(),
                  c.warning ? wxString(L"Unit Preferences 'Auto Apply' mode is not set") : wxString());
    }

    // A display unit chosen in "Match Output" overrides.
    oilTemp->setUnitsMode(3);
    editor->refresh();
    editor->displayUnits()->setUnit(kelm::units::UnitID(L"temperature:F"));
    EXPECT_EQ(oilTemp->unitsMode(), 1);
    EXPECT_EQ(editor->unitsModeBox()->currentValue(), 1);
}

TEST_F(ChannelEditorTest, TheTypeSelectorOffersTheDisplaysTypesAndChoosingOneChangesTheSensor)
{
    select(named("Oil"));
    testsupport::runPendingEvents();
    testsupport::saveScreenshot(frame.get(), "channel-editor-scalar");
    ChannelSensorTypeSelector* const selector = editor->typeSelector();
    const std::set<std::uint16_t>& supported = model().displayDefinition().supportedTypeIds;
    for (const auto& [type, button] : selector->entries()) {
        const ChannelSensorTypeInfo* info = channelSensorTypeInfo(type);
        // Checks one direction only: an unsupported type must not be shown. Filter and
        // SensorLibrary are left out of the comparison with the display's type ids.
        if (type != ChannelKind::Filter && type != ChannelKind::SensorLibrary && !supported.count(info->typeId)) {
            EXPECT_FALSE(button->IsShown()) << type;
        }
    }
    EXPECT_TRUE(selector->button(ChannelKind::Function)->IsShown());
    EXPECT_EQ(selector->selectedType(), ChannelKind::Linear);

    // Choosing a type must cost exactly one undo step. The test page writes the same type id again
    // when it is bound, and that write must not add a second step.
    const std::int32_t before = model().undoPosition();
    selector->button(ChannelKind::Function)->SetValue(true);
    selector->typeChosen.emit(selector->selectedType());
    EXPECT_EQ(channelSensorTid(*named("Oil")), TID_FUNCTION);
    EXPECT_EQ(model().undoPosition(), before + 1);
    EXPECT_EQ(history().back(), "Change sensor type");
    EXPECT_EQ(editor->currentPage(), editor->pageOf(ChannelKind::Function));

    // Scaling mode: five types, whatever the display.
    ChannelSensorTypeSelector scaling(editor, 1);
    // Collected before the selector gets a setup, so the five types come from the mode alone.
    // Comparing vectors checks their order as well.
    std::vector<int> offered;
    for (const auto& [type, button] : scaling.entries())
        offered.push_back(type);
    EXPECT_EQ(offered, (std::vector<int>{ChannelKind::Function, ChannelKind::Linear, ChannelKind::Text,
                                         ChannelKind::Bitmask, ChannelKind::EcuText}));
    scaling.setSetup(m_model);
    for (const auto& [type, button] : scaling.entries())
        EXPECT_TRUE(button->IsShown()) << type;
}

TEST_F(ChannelEditorTest, ARefusedRenamePutsTheOldNameBack)
{
    // Held by pointer, because a lookup by the name "Oil" would no longer find the channel after
    // the accepted rename.
    const kelm::GuardedPtr<Channel> oil = named("Oil");
    select(oil);
    // "Egg" is already the name of another channel, so the rename is refused and the edit must
    // fall back to the channel's name. "Sump Oil" is free and goes through.
    editor->onNameEdited(L"Egg");
    EXPECT_EQ(editor->nameEdit()->value(), oil->name());
    editor->onNameEdited(L"Sump Oil");
    EXPECT_EQ(oil->name(), L"Sump Oil");
    EXPECT_EQ(editor->nameEdit()->value(), L"Sump Oil");
}

TEST_F(ChannelEditorTest, PagesAreKeptAndATypeWithoutAPageHidesThePreviousOne)
{
    select(named("Oil"));
    // Kept to compare identity: selecting Egg, also scalar, must give this very page bound to the
    // new channel, not a second one.
    ChannelEditorPage* const linear = editor->currentPage();
    ASSERT_NE(linear, nullptr);
    select(named("Egg"));
    EXPECT_EQ(editor->currentPage(), linear);   // the same page, rebound
    EXPECT_EQ(linear->channel().get(), named("Egg").get());

    select(kelm::GuardedPtr<Channel>(gear.get()));   // Text: no page registered
    EXPECT_EQ(editor->currentPage(), nullptr);
    // The page still exists and can be asked, but it is unbound as well as hidden, so it no longer
    // holds on to Egg.
    EXPECT_FALSE(linear->channel());
    EXPECT_FALSE(linear->IsShown());
}

TEST_F(ChannelEditorTest, PasteTakesASensorOfTheSameTypeOrOneTheChannelMayChangeTo)
{
    const kelm::GuardedPtr<Channel> oil = named("Oil");
    const kelm::GuardedPtr<Channel> egg = named("Egg");
    egg->setSensorType(TID_FUNCTION);
    // A predefined scalar channel whose sensor VID_HIDDEN 0 shows it: the page without the type.
    const kelm::GuardedPtr<Channel> predefined = predefinedScalar();
    ASSERT_TRUE(predefined);
    // Must come after predefinedScalar(), which passes over sensors that have a VID_HIDDEN value.
    setByte(predefined->sensorItem(), VID_HIDDEN, 0);

    ASSERT_TRUE(copySensorToClipboard(egg));
    select(predefined);
    // Masks out two flags and expects only PageEditable. With TypeChangeable clear, the function
    // sensor on the clipboard can't replace this channel's scalar one.
    ASSERT_EQ(editor->state().flags & (EditorFlag::PageEditable | EditorFlag::TypeChangeable), EditorFlag::PageEditable);
    {
        const SuppressedBoxes boxes;
        editor->pasteSensor();
        EXPECT_EQ(boxes.last(), L"Can't paste sensor of this type.");
        EXPECT_EQ(channelSensorTid(*predefined), TID_SCALAR);
    }
    // The clipboard still holds the same function sensor. Oil is scalar too but may change its
    // type, so here the paste succeeds.
    select(oil);
    editor->pasteSensor();
    EXPECT_EQ(channelSensorTid(*oil), TID_FUNCTION);

    // Text that is not ours is ignored by the read; the paste then refuses.
    putOnClipboard(L" <obsidia/>");
    SensorPasteData data;
    readSensorClipboard(data);
    EXPECT_EQ(data.item(), nullptr);
    EXPECT_TRUE(data.errorText().empty());
    putOnClipboard(L"<obsidia><");
    {
        // A new instance clears the stored text, so the message checked next comes from this
        // paste.
        const SuppressedBoxes boxes;
        editor->pasteSensor();
        EXPECT_EQ(boxes.last(), L"Clipboard does not appear to contain valid sensor data.");
    }
    EXPECT_FALSE(copySensorToClipboard(nullptr));
}
