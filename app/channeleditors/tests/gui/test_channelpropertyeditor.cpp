// Channel-valued properties in a property form: the picker they get lists the policy's filter
// without its hidden channel, a pick is one undo step, objects whose channels differ show
// "{Multiple}", and the property's own changes reach the picker.
#include "install/channeleditors_install.h"
#include "lists/channeleditors_channelpicker.h"
#include "lists/channeleditors_channelpropertyeditor.h"

#include "test_channellistsfixture.h"

#include "channels/setup_inputchannelpolicy.h"

#include "gui/properties/kelm_gui_wx_propertyform.h"
#include "gui/edits/kelm_gui_wx_textedit.h"
#include "model/kelm_property2.h"
#include "model/kelm_propertydescription.h"
#include "model/kelm_propertymodel.h"
#include "model/kelm_undopropertypolicy.h"

#include "storage_ids.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

namespace gui = kelm::gui::wx;

namespace {

// An object whose input is also written to a setup item, so that a set is an undoable edit.
class Gauge : public kelm::GuardedObject
{
public:
    // The record is the setup item that setInput writes to; it is shared with the setup tree.
    explicit Gauge(kelm::RCPtr<SetupItem> record) : m_record(std::move(record)) {}

    kelm::GuardedPtr<Channel> input() const { return m_input; }
    // Writes both the member and the item, so it has to run inside an edit of the setup: the tests
    // wrap their direct calls in edit, and a set through the property gets its edit from the undo
    // policy. A null channel stores an empty name.
    void setInput(const kelm::GuardedPtr<Channel>& channel)
    {
        m_input = channel;
        m_record->setString(VID_NAME, channel ? channel->name() : kelm::String());
    }
    // Reads the setup item and not the member. Undo restores the item, while nothing in this class
    // puts m_input back, so the undo check has to use this.
    kelm::String stored() const { return m_record->getString(VID_NAME); }

private:
    kelm::RCPtr<SetupItem> m_record;
    kelm::GuardedPtr<Channel> m_input;
};

class ChannelPropertyEditorTest : public ChannelListsTest
{
protected:
    ChannelPropertyEditorTest()
    {
        // Has to come before a form is given a property, because it makes the channel picker
        // available as the editor for channels. It runs for each test, so repeated calls in one
        // process are normal.
        channeleditors::installChannelEditors();
        policy.setup = &model();
        policy.filter = ChannelFilterFlag::NoPredefined;
        // Hidden through the policy alone; the channel itself stays visible in the setup and in
        // other lists.
        policy.hiddenChannel = named("Engine");
        form = inFrame(new gui::PropertyForm(frame.get()), wxSize(360, 200));
    }
    ~ChannelPropertyEditorTest() override
    {
        // The form is a child of the frame in the base class and so outlives the members declared
        // here. Its model has to be taken away before the properties go, or it would keep pointing
        // to a destroyed PropertyModel.
        form->setModel(nullptr);
        properties.clear();
    }

    // The gauge is built directly in the caller's variable. That matters because propertyOf stores
    // its address: a gauge moved later would leave the property pointing to the old place.
    Gauge makeGauge()
    {
        return Gauge(edit([&] { return kelm::RCPtr<SetupItem>(setupItem().appendChild(TID_REFERENCE).get()); }));
    }

    kelm::RCPtr<kelm::Property> propertyOf(Gauge& gauge)
    {
        // Wraps the channel policy, so the property keeps the setup, filter and hidden channel
        // while each set becomes an undo step.
        kelm::UndoPropertyPolicy<InputChannelPolicy> undo(policy);
        // The steps go to the setup's history, which is where Gauge::setInput makes its changes.
        undo.setUndoTarget(&model());
        return kelm::makePropertyMfn(&gauge, &Gauge::input, &Gauge::setInput,
                                     kelm::makePropertyDescription(L"gauge/input", L"Input", L""), undo);
    }

    // The form over the property; the picker it made.
    ChannelPicker* editorOf(const kelm::RCPtr<kelm::Property>& property)
    {
        properties.addProperty(property);
        // Setting the model makes the form build its rows and editors, so the property has to be
        // added before.
        form->setModel(&properties);
        const auto& rows = form->categories().at(0)->rows;
        // A helper that returns a value cannot use ASSERT, so this only reports; at(0) below
        // throws if there is no row. One property per test is assumed.
        EXPECT_EQ(rows.size(), 1u);
        // Gives null when the editor is some other control, which the tests check before they use
        // it.
        return dynamic_cast<ChannelPicker*>(rows.at(0)->editor.get());
    }

    std::vector<std::string> offered(ChannelPicker& picker)
    {
        std::vector<std::string> names;
        kelm::Model& list = picker.offeredChannels();
        for (int row = 0; row < list.rowCount(); ++row)
            names.push_back(list.displayText(list.index(row, 0, kelm::ModelIndex::invalid()), kelm::ValueRole::DisplayText).toUtf8());
        return names;
    }

    InputChannelPolicy policy;
    kelm::PropertyModel properties;
    gui::PropertyForm* form = nullptr;
};

} // namespace

TEST_F(ChannelPropertyEditorTest, APickerOverThePolicysChannelsSetsThePropertyInOneStep)
{
    Gauge gauge = makeGauge();
    // The gauge gets the channel in the kind the policy's filter asks for, while the picker below
    // has to show the unified channel behind it.
    edit([&] { gauge.setInput(kelm::GuardedPtr<Channel>(oilTemp->asKind(ChannelFilterFlag::NoPredefined))); });
    // Forgets the edits that built the gauge, so that the undo at the end can only take back the
    // pick.
    m_history.clearUndo();
    ChannelPicker* picker = editorOf(propertyOf(gauge));
    ASSERT_NE(picker, nullptr) << "the property's editor is a channel picker";
    // Compares addresses: the picker has to use the shared model for this filter and not build a
    // list of its own.
    EXPECT_EQ(picker->model(), filterModel(ChannelFilterFlag::NoPredefined).get());
    EXPECT_EQ(picker->pickedChannel().get(), oilTemp.get());
    const std::vector<std::string> names = offered(*picker);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Engine"), 0) << "the policy's hidden channel";
    EXPECT_EQ(std::count(names.begin(), names.end(), "Engine Speed"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "RPM - CAN"), 0) << "not of the filter";

    const std::size_t steps = history().size();
    picker->setChannel(named("Brake"));
    // The picker holds the unified channel, but the property receives the member of the filter's
    // kind, so the two are compared through asKind.
    EXPECT_EQ(gauge.input().get(), named("Brake")->asKind(ChannelFilterFlag::NoPredefined).get());
    EXPECT_EQ(history().size(), steps + 1) << "one undo step";
    // The picker emits nothing for the channel it already has, so the property is not set and no
    // empty step enters the history.
    picker->setChannel(named("Brake"));
    EXPECT_EQ(history().size(), steps + 1) << "the same channel again is no step";

    EXPECT_EQ(gauge.stored(), L"Brake");
    // Takes back the pick and finds the name stored before it, which shows that the step covered
    // the whole write.
    m_history.undo();
    EXPECT_EQ(gauge.stored(), L"Oil Temp") << "the one step undone";
}

TEST_F(ChannelPropertyEditorTest, ObjectsWithDifferentChannelsShowMultiple)
{
    Gauge first = makeGauge();
    Gauge second = makeGauge();
    edit([&] {
        first.setInput(named("Oil"));
        second.setInput(named("Brake"));
    });
    const kelm::RCPtr<kelm::Property> a = propertyOf(first);
    const kelm::RCPtr<kelm::Property> b = propertyOf(second);
    // Holds plain pointers, so a and b have to stay alive while the array is in use.
    const std::array<kelm::Property*, 2> both{a.get(), b.get()};
    ChannelPicker* picker = editorOf(a->makeMultiProperty(both));
    ASSERT_NE(picker, nullptr);
    // An empty text and the hint go together: the field shows no channel of either object, so the
    // user cannot take one value for both.
    EXPECT_EQ(kelm::String(picker->textField()->GetValue()), L"");
    EXPECT_EQ(picker->textField()->GetHint(), L"{Multiple}");

    picker->setChannel(named("Gear"));
    // One pick through the combined property writes to each object, so the two inputs end up the
    // same.
    EXPECT_EQ(first.input().get(), second.input().get()) << "both objects take the pick";
    EXPECT_EQ(first.input()->unifiedChannel().get(), gear.get());
    // Now that the objects agree, the text is the channel's name and the hint no longer shows.
    EXPECT_EQ(kelm::String(picker->textField()->GetValue()), gear->nameWithUnits());
}
