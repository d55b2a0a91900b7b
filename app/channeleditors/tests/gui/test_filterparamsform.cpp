// The embedded filter form and the "Configure Filter" dialog over filter channels of every
// kind: the kinds a display offers, the kind a channel shows as, each kind's parameters with
// their labels and tips, a parameter edit as one named undo step, the form following undo and
// other edits, values stored in a size nobody reads, the dialog writing only on OK, its kept
// window state, the picker that opens it, and the screenshot "configure-filter-dialog".
#include "controls/channeleditors_filterparamsform.h"
#include "controls/channeleditors_filterpicker.h"

#include "test_channelcontrolsfixture.h"

#include "channels/setup_channelfilterkinds.h"
#include "channels/setup_inputchannelpolicy.h"

#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/choosers/kelm_gui_wx_modelcombobox.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/layout/kelm_gui_wx_splitter.h"
#include "gui/properties/kelm_gui_wx_propertyform.h"
#include "model/kelm_policyproperty.h"
#include "model/kelm_modelselection.h"
#include "model/kelm_valuepolicies.h"

#include <wx/dcscreen.h>

#include <gmock/gmock.h>

#include <cstdint>
#include <string>
#include <vector>

using controlstest::labelsOf;
using controlstest::propertyLabelled;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace gui = kelm::gui::wx;

namespace {

const std::vector<std::string> AllKinds = {
    "Minimum Since Reset", "Maximum Since Reset", "Average Since Reset", "Value Reject",
    "Rate Reject",         "Rolling Minimum",     "Rolling Maximum",     "Rolling Average",
    "Sample and Hold",     "Input Timeout Fallback", "Error Text"};

std::vector<std::string> kindNames(const ChannelFilter::TypeModel& kinds)
{
    std::vector<std::string> names;
    for (const auto& kind : kinds.rows())
        names.push_back(kind->typeName().toUtf8());
    return names;
}

template <class T>
T stored(SetupItem& item, std::uint16_t vid)
{
    T value{};
    EXPECT_TRUE(item.getValueTP(vid, value)) << vid;
    return value;
}

// Stores a value as the property's editor does: through the property's own store step.
template <class V, class P>
void editAs(kelm::Property* property, const V& value)
{
    ASSERT_NE(property, nullptr);
    auto* typed = dynamic_cast<kelm::PolicyProperty<V, P>*>(property);
    ASSERT_NE(typed, nullptr) << property->label().toUtf8();
    typed->storeValue(value);
}

class FilterFormTest : public ChannelControlsTest
{
protected:
    kelm::RCPtr<SetupItem> sensorOf(const kelm::RCPtr<SetupItem>& item)
    {
        return item->getReference(ChannelFilter::Params::SensorReference);
    }

    ChannelFilter::ParamsForm* form(int layout = ChannelFilter::ParamsForm::GridLayout)
    {
        return inFrame(new ChannelFilter::ParamsForm(frame.get(), layout));
    }
};

} // namespace

TEST_F(FilterFormTest, OffersTheDisplaysKindsAndSelectsTheChannelsOwn)
{
    const kelm::RCPtr<SetupItem> hold = filterChannel(TID_TIME_FILTER_SSR, "Held", 3);
    ChannelFilter::ParamsForm* filters = form();
    filters->setItem(hold);
    EXPECT_EQ(kindNames(filters->kinds()), AllKinds);
    ASSERT_EQ(filters->selectedRow(), 8);
    EXPECT_EQ(filters->selectedType()->typeName(), L"Sample and Hold");
    EXPECT_THAT(labelsOf(filters->properties()), ElementsAre("Update Period [ms]"));
    EXPECT_EQ(filters->grid()->cellText(8, 0), L"Sample and Hold");
    // Loading re-applies the kind with what it read: the defaults of values the sensor
    // lacked are stored now, and a second load has nothing left to write.
    EXPECT_TRUE(sensorOf(hold)->hasValue(VID_UPDATE_PERIOD));
    const std::uint32_t steps = m_history.undoPosition();
    EXPECT_LE(steps, 1u);
    filters->setItem(hold);
    EXPECT_EQ(m_history.undoPosition(), steps) << "an unchanged channel records no step";

    wxScreenDC dc;
    dc.SetFont(filters->GetFont());
    EXPECT_GE(filters->grid()->GetMinSize().x, dc.GetTextExtent(ChannelFilter::KindGridWidthText).x);
}

TEST_F(FilterFormTest, EachKindOffersItsParametersInOrderLabelledAndExplainedByTheirHelp)
{
    struct Case
    {
        std::uint16_t tid;
        int timeFilterKind;
        const char* kind;
        std::vector<std::string> labels;
    };
    const std::vector<Case> cases = {
        {TID_MIN, -1, "Minimum Since Reset", {"Reset Trigger", "Reset Source"}},
        {TID_MAX, -1, "Maximum Since Reset", {"Reset Trigger", "Reset Source"}},
        {TID_AVERAGE, -1, "Average Since Reset", {"Reset Trigger", "Reset Source"}},
        {TID_LIMIT_FILTER, -1, "Value Reject", {"Minimum", "Maximum"}},
        {TID_RATE_FILTER, -1, "Rate Reject", {"Max Rate [/s]"}},
        {TID_TIME_FILTER_SSR, 1, "Rolling Minimum", {"Update Period [ms]", "Rolling Period [ms]"}},
        {TID_TIME_FILTER_SSR, 0, "Rolling Maximum", {"Update Period [ms]", "Rolling Period [ms]"}},
        {TID_TIME_FILTER_SSR, 2, "Rolling Average", {"Update Period [ms]", "Rolling Period [ms]"}},
        {TID_TIME_FILTER_SSR, 3, "Sample and Hold", {"Update Period [ms]"}},
        {TID_TIMEOUT_SSR, -1, "Input Timeout Fallback", {"Fallback Value", "Timeout Value"}},
        {TID_VALUE_OUT_OF_RANGE, -1, "Error Text", {"Comparison Value", "Comparator", "Error Text", "Error Input"}},
    };
    const std::vector<std::pair<std::string, std::string>> tips = {
        {"Reset Trigger", "Trigger type for resetting the filter."},
        {"Reset Source", "Source for resetting the filter."},
        {"Minimum", "Minimum Limit"},
        {"Maximum", "Maximum Limit"},
        {"Max Rate [/s]", "Maximum rate of change of the input value."},
        {"Update Period [ms]", "Frequency at which the filter is calculated and will produce a value."},
        {"Rolling Period [ms]", "Range over which the rolling function is calculated."},
        {"Fallback Value", "Value that will be output by this filter if the input times-out."},
        {"Timeout Value", "If no value received after this period, the fallback value will be shown."},
        {"Comparison Value", "Value for logic comparison."},
        {"Comparator", "Comparison operator."},
        {"Error Text", "Error text to display."},
        {"Error Input", "Input to use for error insead of comparison on primary input value."},
    };
    ChannelFilter::ParamsForm* filters = form();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        filters->setItem(filterChannel(c.tid, ("F" + std::to_string(++n)).c_str(), c.timeFilterKind));
        ASSERT_NE(filters->selectedType(), nullptr);
        EXPECT_EQ(filters->selectedType()->typeName().toUtf8(), c.kind);
        EXPECT_THAT(labelsOf(filters->properties()), ElementsAreArray(c.labels));
        for (const auto& [label, tip] : tips)
            if (kelm::Property* property = propertyLabelled(*filters->properties(), label.c_str()))
                EXPECT_EQ(property->description().toUtf8(), tip) << label;
        // The form shows the rows.
        EXPECT_FALSE(filters->propertyForm()->categories().empty());
    }
}

TEST_F(FilterFormTest, DisplayWithoutTimeFiltersOffersNoRollingKindAndSuchAChannelSelectsNoRow)
{
    useDisplay(controlstest::FewKindsDisplay);
    ChannelFilter::ParamsForm* filters = form();
    const kelm::RCPtr<SetupItem> limit = filterChannel(TID_LIMIT_FILTER, "Limited");
    filters->setItem(limit);
    EXPECT_THAT(kindNames(filters->kinds()), ElementsAre("Value Reject", "Input Timeout Fallback"));
    ASSERT_EQ(filters->selectedRow(), 0);

    // A rolling channel that came from elsewhere: no kind of this display matches it.
    // The combo box showed the kind of the channel before: it names none now.
    const kelm::RCPtr<SetupItem> rolling = filterChannel(TID_LIMIT_FILTER, "Rolling");
    edit([&] { SetupChannel(rolling, SetupChannel::Unbound).setSensorType(TID_TIME_FILTER_SSR); });
    ChannelFilter::ParamsForm* combo = inFrame(new ChannelFilter::ParamsForm(frame.get(), ChannelFilter::ParamsForm::ComboLayout));
    combo->setItem(limit);
    ASSERT_EQ(combo->selectedRow(), 0);
    m_history.clearUndo();
    combo->setItem(rolling);
    EXPECT_EQ(combo->selectedRow(), -1);
    EXPECT_TRUE(combo->combo()->currentIndex().isInvalid());
    EXPECT_NE(kelm::String(combo->combo()->GetValue()), L"Value Reject");
    EXPECT_TRUE(labelsOf(combo->properties()).empty());
    EXPECT_EQ(m_history.undoPosition(), 0u) << "a channel of no kind is not written";
}

TEST_F(FilterFormTest, ChangingTheComparatorConfiguresTheChannelInOneStepNamedAfterKindAndChannel)
{
    const kelm::RCPtr<SetupItem> error = filterChannel(TID_VALUE_OUT_OF_RANGE, "Oil Error");
    const kelm::GuardedPtr<UnifiedChannel> alarm = userChannel("Oil Alarm");
    ChannelFilter::ParamsForm* filters = form();
    filters->setItem(error);
    m_history.clearUndo();
    // The error input first, as a step of its own.
    editAs<kelm::GuardedPtr<Channel>, InputChannelPolicy>(propertyLabelled(*filters->properties(), "Error Input"),
                                                          kelm::GuardedPtr<Channel>(alarm));
    error->deleteValue(VID_VARSTR);
    ASSERT_FALSE(error->hasValue(VID_VARSTR));
    m_history.clearUndo();

    editAs<kelm::EID_cid_enum, kelm::EnumPolicy<kelm::EID_cid_enum>>(
        propertyLabelled(*filters->properties(), "Comparator"), kelm::EID_cid_less_equal);

    ASSERT_EQ(m_history.undoPosition(), 1u);
    EXPECT_EQ(history().back(), "Configure \"Error Text\" filter on channel \"Oil Error\"");
    EXPECT_EQ(stored<std::uint8_t>(*error, VID_COMPARATOR), std::uint8_t{5});
    EXPECT_TRUE(error->hasValue(VID_DOUBLE));
    EXPECT_TRUE(error->hasValue(VID_VARSTR));
    ASSERT_TRUE(error->getReference(ChannelFilter::Params::ErrorSourceReference));

    m_history.undo();
    EXPECT_NE(stored<std::uint8_t>(*error, VID_COMPARATOR), std::uint8_t{5});
    EXPECT_FALSE(error->hasValue(VID_VARSTR)) << "the text went with the same step";
    testsupport::runPendingEvents();
    kelm::Property* comparator = propertyLabelled(*filters->properties(), "Comparator");
    ASSERT_NE(comparator, nullptr);
    EXPECT_NE(comparator->valueText(), L"<=") << "the form reads the channel again after the undo";
}

TEST_F(FilterFormTest, ChoosingAnotherKindConfiguresTheChannelAsIt)
{
    const kelm::RCPtr<SetupItem> filter = filterChannel(TID_LIMIT_FILTER, "Speed Filter");
    ChannelFilter::ParamsForm* filters = form(ChannelFilter::ParamsForm::ComboLayout);
    EXPECT_EQ(filters->typeLabel()->GetLabel(), L"Type");
    filters->setItem(filter);
    EXPECT_EQ(filters->combo()->GetValue(), L"Value Reject");
    m_history.clearUndo();

    filters->combo()->setCurrentIndex(filters->kinds().index(5, 0, kelm::ModelIndex::invalid()));
    EXPECT_EQ(filters->selectedType()->typeName(), L"Rolling Minimum");
    ASSERT_EQ(m_history.undoPosition(), 1u);
    EXPECT_EQ(history().back(), "Configure \"Rolling Minimum\" filter on channel \"Speed Filter\"");
    ASSERT_TRUE(sensorOf(filter));
    EXPECT_EQ(sensorOf(filter)->typeId(), TID_TIME_FILTER_SSR);
    EXPECT_EQ(stored<std::uint16_t>(*sensorOf(filter), VID_ROLLING_MODIFIER), std::uint16_t{1});
    EXPECT_THAT(labelsOf(filters->properties()), ElementsAre("Update Period [ms]", "Rolling Period [ms]"));

    // An integer parameter passes the record's clamp; the form shows what was kept.
    editAs<std::uint16_t, kelm::BoundedIntPolicy<std::uint16_t>>(
        propertyLabelled(*filters->properties(), "Rolling Period [ms]"), std::uint16_t{65535});
    EXPECT_EQ(stored<std::uint16_t>(*sensorOf(filter), VID_ROLLING_PERIOD), std::uint16_t{5000});
    EXPECT_EQ(propertyLabelled(*filters->properties(), "Rolling Period [ms]")->valueText(), L"5000");
}

TEST_F(FilterFormTest, FollowsEditsMadeElsewhereAndForgetsAnEmptyItem)
{
    const kelm::RCPtr<SetupItem> filter = filterChannel(TID_LIMIT_FILTER, "Limited");
    ChannelFilter::ParamsForm* filters = form();
    filters->setItem(filter);
    edit([&] { sensorOf(filter)->insertValueT(VID_MIN, 12.5); });
    EXPECT_EQ(filters->params().limitMin.value, 12.5);
    EXPECT_EQ(propertyLabelled(*filters->properties(), "Minimum")->valueText(), L"12.5");

    filters->setItem(nullptr);
    EXPECT_EQ(filters->selectedRow(), -1);
    EXPECT_TRUE(labelsOf(filters->properties()).empty());
    edit([&] { sensorOf(filter)->insertValueT(VID_MIN, 3.0); });
    EXPECT_EQ(filters->params().limitMin.value, 0.0) << "no longer listening";
}

TEST_F(FilterFormTest, AValueStoredInASizeNobodyReadsShowsTheDefault)
{
    const kelm::RCPtr<SetupItem> filter = filterChannel(TID_TIME_FILTER_SSR, "Odd", 2);
    const std::uint8_t oneByte = 7;
    edit([&] { sensorOf(filter)->setValue(VID_UPDATE_PERIOD, &oneByte, sizeof oneByte); });
    m_history.clearUndo();
    ChannelFilter::ParamsForm* filters = form();
    ASSERT_NO_THROW(filters->setItem(filter));
    EXPECT_EQ(filters->params().updatePeriodMs.value, std::uint16_t{10});
    EXPECT_EQ(propertyLabelled(*filters->properties(), "Update Period [ms]")->valueText(), L"10");
}

namespace {

class PickerDialogTest : public FilterFormTest
{
protected:
    PickerDialogTest() { clearSettings(); }
    ~PickerDialogTest() override { clearSettings(); }

    static void clearSettings()
    {
        testsupport::testApp().settings().remove(ChannelFilter::PickerDialog::GeometryKey);
        testsupport::testApp().settings().remove(ChannelFilter::PickerDialog::SplitterKey);
    }

    static void destroyed(wxDialog* dialog)
    {
        dialog->Destroy();
        testsupport::runEventLoopUntil([dialog] { return !wxTheApp->IsScheduledForDestruction(dialog); });
    }

    static ChannelFilter::Params recordOf(const kelm::RCPtr<SetupItem>& item)
    {
        ChannelFilter::Params params;
        params.load(item);
        return params;
    }
};

} // namespace

TEST_F(PickerDialogTest, CancelLeavesEveryValueAsItWasAfterEdits)
{
    const kelm::RCPtr<SetupItem> filter = filterChannel(TID_LIMIT_FILTER, "Limited");
    edit([&] {
        sensorOf(filter)->insertValueT(VID_MIN, -5.0);
        sensorOf(filter)->insertValueT(VID_MAX, 50.0);
    });
    m_history.clearUndo();
    auto* dialog = new ChannelFilter::PickerDialog(frame.get(), recordOf(filter));
    EXPECT_EQ(dialog->GetTitle(), L"Configure Filter");
    EXPECT_TRUE(dialog->HasFlag(wxRESIZE_BORDER));
    ASSERT_EQ(dialog->selectedRow(), 3);
    editAs<double, kelm::RealPropertyPolicy>(propertyLabelled(*dialog->properties(), "Minimum"), 1.0);
    editAs<double, kelm::RealPropertyPolicy>(propertyLabelled(*dialog->properties(), "Maximum"), 2.0);
    dialog->selectRow(9);
    editAs<double, kelm::RealPropertyPolicy>(propertyLabelled(*dialog->properties(), "Fallback Value"), 3.0);
    editAs<std::uint16_t, kelm::BoundedIntPolicy<std::uint16_t>>(
        propertyLabelled(*dialog->properties(), "Timeout Value"), std::uint16_t{1500});
    dialog->endDialog(gui::Dialog::CancelId);
    destroyed(dialog);

    EXPECT_EQ(stored<double>(*sensorOf(filter), VID_MIN), -5.0);
    EXPECT_EQ(stored<double>(*sensorOf(filter), VID_MAX), 50.0);
    EXPECT_EQ(sensorOf(filter)->typeId(), TID_LIMIT_FILTER);
    EXPECT_FALSE(filter->hasValue(VID_MILLISECS));
    EXPECT_EQ(m_history.undoPosition(), 0u);
}

TEST_F(PickerDialogTest, OkConfiguresTheChosenKindWithTheDialogsValuesInOneStep)
{
    const kelm::RCPtr<SetupItem> filter = filterChannel(TID_LIMIT_FILTER, "Limited");
    auto* dialog = new ChannelFilter::PickerDialog(frame.get(), recordOf(filter));
    dialog->selectRow(9);
    EXPECT_THAT(labelsOf(dialog->properties()), ElementsAre("Fallback Value", "Timeout Value"));
    editAs<double, kelm::RealPropertyPolicy>(propertyLabelled(*dialog->properties(), "Fallback Value"), 3.5);
    editAs<std::uint16_t, kelm::BoundedIntPolicy<std::uint16_t>>(
        propertyLabelled(*dialog->properties(), "Timeout Value"), std::uint16_t{1500});
    EXPECT_EQ(m_history.undoPosition(), 0u) << "nothing before OK";
    screenshotOf(*dialog, "configure-filter-dialog");
    dialog->Show();
    dialog->accept();
    EXPECT_TRUE(dialog->hasEnded());
    EXPECT_EQ(dialog->GetReturnCode(), gui::Dialog::OkId);
    destroyed(dialog);

    ASSERT_EQ(m_history.undoPosition(), 1u);
    EXPECT_EQ(history().back(), "Configure \"Input Timeout Fallback\" filter on channel \"Limited\"");
    EXPECT_EQ(sensorOf(filter)->typeId(), TID_TIMEOUT_SSR);
    EXPECT_EQ(stored<std::uint16_t>(*filter, VID_MILLISECS), std::uint16_t{1500});
    EXPECT_EQ(stored<double>(*filter, VID_DOUBLE), 3.5);
    EXPECT_EQ(ChannelFilter::sharedTypeModel().displayText(recordOf(filter)), L"Timeout: 1500ms => 3.5");
    // The window's state is kept for the next time.
    EXPECT_FALSE(testsupport::testApp().settings().value(ChannelFilter::PickerDialog::GeometryKey, kelm::Variant()).toString().empty());
    EXPECT_FALSE(testsupport::testApp().settings().value(ChannelFilter::PickerDialog::SplitterKey, kelm::Variant()).toString().empty());
}

TEST_F(PickerDialogTest, PickerOpensTheDialogModallyAndTellsAfterwards)
{
    const kelm::RCPtr<SetupItem> filter = filterChannel(TID_RATE_FILTER, "Rated");
    auto* picker = inFrame(new ChannelFilter::Picker(frame.get()), wxSize(300, 60), false);
    EXPECT_TRUE(picker->text().empty());
    EXPECT_EQ(picker->button->GetLabel(), L"...");
    picker->setItem(filter);
    int told = 0;
    picker->changed.connect([&told] { ++told; });
    std::string shown;
    {
        const controlstest::Presenter presenter([&](wxDialog& dialog) {
            auto& configure = dynamic_cast<ChannelFilter::PickerDialog&>(dialog);
            shown = configure.selectedType() != nullptr ? configure.selectedType()->typeName().toUtf8() : "";
            EXPECT_EQ(told, 0);
            return gui::Dialog::CancelId;
        });
        EXPECT_EQ(picker->runDialog(), gui::Dialog::CancelId);
    }
    EXPECT_EQ(shown, "Rate Reject");
    EXPECT_EQ(told, 1);
}
