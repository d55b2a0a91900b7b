/*
 * Edits the scaling of a channel, as a linear formula or as a function table, with a chart beside
 * the controls. In both pages setChannel sets the sensor type and then lets the base class take
 * the channel, updateControls copies the stored values into the controls, and the handlers write
 * edits back to the sensor item inside an undo step and redraw the chart. The inherited m_updating
 * flag separates the two directions: while it is set, the edit handlers return early. The charts
 * hold functions that read page members when sampled, so updateChart refreshes those members
 * first, and the destructors remove the layers.
 */
#include "pages/channeleditors_pagescaling.h"

#include "controls/channeleditors_calculatescalardialog.h"
#include "controls/channeleditors_functiontableeditor.h"
#include "rules/channeleditors_scalingrules.h"

#include "helpids_tables.h"

#include "document/setup_setup.h"
#include "sensors/setup_functiontable.h"
#include "sensors/setup_sensoritems.h"

#include "storage_ids.h"

#include "base/kelm_stringarg.h"
#include "core/kelm_scopedflag.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/charts/kelm_gui_wx_chart2dview.h"
#include "gui/commands/kelm_gui_wx_helpid.h"
#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"
#include "gui/edits/kelm_gui_wx_numberedit.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/layout/kelm_gui_wx_splitter.h"
#include "model/kelm_setupundoscope.h"
#include "xml/kelm_settingsproperty.h"

#include <wx/sizer.h>

#include <algorithm>
#include <limits>
#include <optional>

namespace gui = kelm::gui::wx;

namespace {

// The step of a page edit on the channel's setup, named with the channel's name.
std::optional<kelm::SetupUndoScope> pageStep(const kelm::GuardedPtr<Channel>& channel, const wchar_t* text)
{
    Setup* setup = channel ? channel->setup() : nullptr;
    // With no setup the optional stays empty and the caller's write goes ahead without a step.
    // Otherwise the step lasts as long as the caller keeps the result.
    if (setup == nullptr)
        return std::nullopt;
    return std::optional<kelm::SetupUndoScope>(std::in_place, *setup,
                                                kelm::String(kelm::translate(text).arg(channel->name())));
}

// Stores a flag as a byte of 0 or 1, and only when that changes something. A missing value is
// written even for false, so the item then holds an explicit 0. Non-zero bytes count as true: a
// stored 2 is left alone when value is true and becomes 0 when it is false.
void writeFlag(SetupItem& sensor, std::uint16_t vid, bool value)
{
    std::uint8_t stored = 0;
    const bool has = sensor.getValueTP(vid, stored);
    if (!has || (stored != 0) != value)
        sensor.insertValueT(vid, static_cast<std::uint8_t>(value ? 1 : 0));
}

// Makes an axis with a starting range of 0 to 5, which updateChart replaces. It is shared by
// pointer, so copying a column into the data set keeps the same axis.
std::shared_ptr<gui::ChartAxis> fixedAxis(bool horizontal)
{
    auto axis = std::make_shared<gui::ChartAxis>();
    axis->horizontal = horizontal;
    axis->rangeMin = 0.0;
    axis->rangeMax = 5.0;
    return axis;
}

} // namespace

// ---- linear

ChannelEditorPageLinear::ChannelEditorPageLinear(wxWindow* parent) : ChannelEditorPage(parent)
{
    m_divider = new gui::LabelDivider(this, kelm::translate(L"Channel Calibration"));
    auto* scaleLabel = new gui::Label(this, kelm::translate(L"Scalar"));
    m_scale = new gui::DoubleEdit(this, 1.0);
    auto* offsetLabel = new gui::Label(this, kelm::translate(L"Offset"));
    m_offset = new gui::DoubleEdit(this, 0.0);
    m_reciprocal = new gui::CheckBox(this, kelm::translate(L"Reciprocal"));
    m_signed = new gui::CheckBox(this, kelm::translate(L"Signed"));
    m_calculate = new gui::Button(this, gui::findIcon("calculate.png"), kelm::translate(L"Calculate"));
    m_chart = new gui::Chart2DView(this);
    auto* minimumLabel = new gui::Label(this, kelm::translate(L"Minimum"));
    m_minimum = new gui::DoubleEdit(this, 0.0);
    auto* maximumLabel = new gui::Label(this, kelm::translate(L"Maximum"));
    m_maximum = new gui::DoubleEdit(this, 5.0);

    const int s = gui::standardPadding();
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_calculate, 0, wxEXPAND | wxRIGHT, s);
    // The list type is spelled out because the controls have different pointer types, from which
    // none could be deduced.
    for (wxWindow* window : std::initializer_list<wxWindow*>{scaleLabel, m_scale, offsetLabel, m_offset, m_reciprocal, m_signed})
        row->Add(window, 0, wxALIGN_CENTRE_VERTICAL | wxRIGHT, s);
    row->AddStretchSpacer();
    const auto group = [](wxWindow* edit, wxWindow* label) {
        auto* column = new wxBoxSizer(wxVERTICAL);
        column->Add(edit, 0, wxEXPAND);
        column->Add(label, 0, wxALIGN_CENTRE_HORIZONTAL);
        return column;
    };
    auto* range = new wxBoxSizer(wxHORIZONTAL);
    range->Add(group(m_minimum, minimumLabel));
    range->AddStretchSpacer();
    range->Add(group(m_maximum, maximumLabel));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_divider, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, s);
    sizer->Add(row, 0, wxEXPAND | wxALL, s);
    sizer->Add(m_chart, 1, wxEXPAND | wxLEFT | wxRIGHT, s);
    sizer->Add(range, 0, wxEXPAND | wxALL, s);
    SetSizer(sizer);

    const auto& ids = app::helpIds().ChannelEditorPageLinear;
    gui::AssignHelpId(*ids.box, m_divider);
    gui::AssignHelpId(*ids.scalarLabel, scaleLabel);
    gui::AssignHelpId(*ids.scalar, m_scale);
    gui::AssignHelpId(*ids.offsetLabel, offsetLabel);
    gui::AssignHelpId(*ids.offset, m_offset);
    gui::AssignHelpId(*ids.isReciprocal, m_reciprocal);
    gui::AssignHelpId(*ids.isSigned, m_signed);
    gui::AssignHelpId(*ids.calculate, m_calculate);
    gui::AssignHelpId(*ids.chart, m_chart);
    gui::AssignHelpId(*ids.inputRangeMinimumLabel, minimumLabel);
    gui::AssignHelpId(*ids.inputRangeMinimum, m_minimum);
    gui::AssignHelpId(*ids.inputRangeMaximumLabel, maximumLabel);
    gui::AssignHelpId(*ids.inputRangeMaximum, m_maximum);

    m_scale->valueChanged.connect(this, [this](double value) { onScaleChanged(value); });
    m_offset->valueChanged.connect(this, [this](double value) { onOffsetChanged(value); });
    m_reciprocal->toggled.connect(this, [this](bool value) { onReciprocalChanged(value); });
    m_signed->toggled.connect(this, [this](bool value) { onSignedChanged(value); });
    m_minimum->valueChanged.connect(this, [this](double) { onRangeChanged(); });
    m_maximum->valueChanged.connect(this, [this](double) { onRangeChanged(); });
    m_calculate->clicked.connect(this, [this] { onCalculateClicked(); });
    createChartData();
}

// The chart's functions capture this page and read m_scaling. The chart is a child window and
// outlives the page's members, so its layers go first and can no longer call into them.
ChannelEditorPageLinear::~ChannelEditorPageLinear()
{
    m_chart->chart().clearLayers();
}

void ChannelEditorPageLinear::setChannel(const kelm::GuardedPtr<Channel>& channel)
{
    // The type is set before the base class takes the channel, so that what it then reads belongs
    // to a linear scaling.
    if (channel)
        channel->setSensorType(TID_SCALAR);
    ChannelEditorPage::setChannel(channel);
}

std::pair<double, double> ChannelEditorPageLinear::inputRange() const
{
    const kelm::GuardedPtr<Channel> input = m_channel ? m_channel->source(1) : nullptr;
    return input ? input->editorRange() : m_ownRange;
}

ChannelScaling ChannelEditorPageLinear::currentScaling() const
{
    return ChannelScaling::fromSensor(m_sensorItem, 0);
}

void ChannelEditorPageLinear::updateControls()
{
    // Setting the controls may raise their change signals. With the flag up, writeValue and
    // onRangeChanged ignore them, so showing a channel neither writes to it nor adds undo steps.
    const kelm::ScopedFlag updating(m_updating);
    // Without a sensor item the four scaling controls keep what they show; the range below is
    // still filled, from the page's own range if there is no input.
    if (m_sensorItem) {
        m_scale->setValue(channelMultiplier(m_sensorItem));
        m_offset->setValue(channelOffset(m_sensorItem));
        m_signed->SetValue(isSigned(m_sensorItem));
        m_reciprocal->SetValue(isReciprocal(m_sensorItem));
    }
    const auto [minimum, maximum] = inputRange();
    m_minimum->setValue(minimum);
    m_maximum->setValue(maximum);
    updateChart();
}

// Common path of the four scaling edits: skip while the controls are being filled, write inside a
// step, then redraw. The template can stay in this source file because its callers are all here.
template <class Write>
void ChannelEditorPageLinear::writeValue(const wchar_t* undoText, Write write)
{
    if (m_updating)
        return;
    if (m_sensorItem) {
        // The step ends with this block, before the chart is redrawn from the values just stored.
        auto step = pageStep(m_channel, undoText);
        write(*m_sensorItem);
    }
    updateChart();
}

void ChannelEditorPageLinear::onScaleChanged(double value)
{
    // The item passed in goes unused because setMultiplier takes the page's own item pointer;
    // writeValue has already checked that it is set. onOffsetChanged works the same way.
    writeValue(L"Change scale on %0", [&](SetupItem&) { setMultiplier(m_sensorItem, value); });
}

void ChannelEditorPageLinear::onOffsetChanged(double value)
{
    writeValue(L"Change offset on %0", [&](SetupItem&) { setOffset(m_sensorItem, value); });
}

void ChannelEditorPageLinear::onReciprocalChanged(bool value)
{
    writeValue(L"Change reciprocal on %0", [&](SetupItem& sensor) { writeFlag(sensor, VID_RECIPROCAL, value); });
}

void ChannelEditorPageLinear::onSignedChanged(bool value)
{
    writeValue(L"Change signed on %0", [&](SetupItem& sensor) { writeFlag(sensor, VID_SIGNED, value); });
}

// Takes the range typed below the chart. It is a matter of display, so no undo step is opened
// here.
void ChannelEditorPageLinear::onRangeChanged()
{
    if (m_updating)
        return;
    const double a = m_minimum->number();
    const double b = m_maximum->number();
    // The ends may be typed in either order: 5 as minimum and 2 as maximum give the range 2 to 5.
    // The page keeps a copy even when the input stores the range, so inputRange still has it once
    // there is no input.
    m_ownRange = {std::min(a, b), std::max(a, b)};
    if (const kelm::GuardedPtr<Channel> input = m_channel ? m_channel->source(1) : nullptr)
        input->setEditorRange(m_ownRange);
    updateChart();
}

void ChannelEditorPageLinear::onCalculateClicked()
{
    if (!m_channel)
        return;
    CalculateScalarDialog dialog(this);
    dialog.setScaling(currentScaling());
    // The result arrives through the accepted signal, so the return value of presentModal is not
    // needed. Capturing the local dialog by reference works because the modal call ends before the
    // dialog goes out of scope.
    dialog.accepted.connect(this, [this, &dialog] { applyScaling(dialog.scaling()); });
    gui::presentModal(dialog);
}

// Writes the multiplier and the offset under one step, so a single undo takes back both. The
// reciprocal and signed flags of the given scaling are not written.
void ChannelEditorPageLinear::applyScaling(const ChannelScaling& scaling)
{
    if (!m_channel)
        return;
    auto step = pageStep(m_channel, L"Changed scaling on %0");
    if (m_sensorItem) {
        setMultiplier(m_sensorItem, scaling.multiplier);
        setOffset(m_sensorItem, scaling.offset);
    }
}

// Describes the line by a parameter that is the input value itself: x passes it through and y
// applies the scaling. The functions read m_scaling when called, so later updates change that
// member and rebuild the chart without making new functions.
void ChannelEditorPageLinear::createChartData()
{
    m_data = std::make_shared<gui::ChartDataSet>();
    gui::ChartDataSet::Column x;
    x.value = &gui::ChartDataSet::identity;
    x.inverse = &gui::ChartDataSet::identity;
    x.axis = fixedAxis(true);
    gui::ChartDataSet::Column y;
    y.value = [this](double t) { return m_scaling.apply(t); };
    y.inverse = [this](double v) { return m_scaling.inverse(v); };
    y.axis = fixedAxis(false);
    m_data->columns = {x, y};
    m_data->parameterStart = 0.0;
    m_data->parameterEnd = 5.0;
    m_chart->chart().addLayer(std::make_shared<gui::ChartLayer2DLine>(m_data));
    m_chart->chart().rebuild();
}

// Reads the scaling back from the sensor item, so the chart shows what is stored and not what a
// control holds. Without an item the last drawing stays.
void ChannelEditorPageLinear::updateChart()
{
    if (!m_sensorItem)
        return;
    m_scaling = currentScaling();
    // The chart draws the linear form only: a function table of the same sensor is not its.
    m_scaling.functionTable = nullptr;
    const auto [minimum, maximum] = inputRange();
    // The plan turns the wanted input range, the scaling and the chart's width in pixels into axis
    // limits and a sampling step. The parameter limits below come from the same plan as the
    // horizontal axis, so line and axis cover the same stretch.
    const channeleditors::LinearChartPlan plan = channeleditors::linearChartPlan(
        [this](double x) { return m_scaling.applyLinear(x); }, minimum, maximum, m_scaling.reciprocal,
        m_scaling.offset, m_chart->GetClientSize().GetWidth());
    gui::ChartAxis& x = *m_data->columns[0].axis;
    gui::ChartAxis& y = *m_data->columns[1].axis;
    x.rangeMin = plan.minimum;
    x.rangeMax = plan.maximum;
    x.title = m_channel ? m_channel->sourceDisplayName() : kelm::String();
    y.rangeMin = plan.low;
    y.rangeMax = plan.high;
    y.title = m_channel ? m_channel->name() : kelm::String();
    m_data->parameterStart = plan.minimum;
    m_data->parameterEnd = plan.maximum;
    m_data->step = plan.step;
    m_chart->chart().rebuild();
    m_chart->Refresh();
}

// ---- non-linear

ChannelEditorPageNonLinear::ChannelEditorPageNonLinear(wxWindow* parent) : ChannelEditorPage(parent)
{
    m_divider = new gui::LabelDivider(this, kelm::translate(L"Channel Calibration"));
    m_splitter = new gui::Splitter(this);
    m_tableEditor = new FunctionTableEditorPanel(m_splitter);
    m_chart = new gui::Chart2DView(m_splitter);
    m_splitter->split(m_tableEditor, m_chart, 1);
    // Room for three texts of nine digits plus 24 pixels: a text 60 pixels wide gives 3 * 60 + 24
    // = 204.
    m_tableEditor->SetMinSize(wxSize(3 * GetTextExtent(L"999999999").GetWidth() + 24, -1));
    m_table = m_tableEditor->table();
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_divider, 0, wxEXPAND | wxALL, gui::standardPadding());
    sizer->Add(m_splitter, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, gui::standardPadding());
    SetSizer(sizer);

    const auto& ids = app::helpIds().ChannelEditorPageNonLinear;
    gui::AssignHelpId(*ids.box, m_divider);
    gui::AssignHelpId(*ids.tableEditor, m_tableEditor);
    gui::AssignHelpId(*ids.chart, m_chart);

    m_tableEditor->changed.connect(this, [this] { onTableEdited(); });
    createChartData();
    kelm::SettingsProperties settings;
    settings.add(m_splitter->stateSetting(SplitterKey));
    settings.loadFromApp();
}

// Saves the splitter while it still exists, through a settings object built anew with the key used
// for loading. The layers go for the same reason as on the linear page: their functions read
// m_table.
ChannelEditorPageNonLinear::~ChannelEditorPageNonLinear()
{
    kelm::SettingsProperties settings;
    settings.add(m_splitter->stateSetting(SplitterKey));
    settings.saveToApp();
    m_chart->chart().clearLayers();
}

void ChannelEditorPageNonLinear::setChannel(const kelm::GuardedPtr<Channel>& channel)
{
    if (channel)
        channel->setSensorType(TID_FUNCTION);
    ChannelEditorPage::setChannel(channel);
}

void ChannelEditorPageNonLinear::updateControls()
{
    // onTableEdited holds the flag while it saves. Should that save lead back here, the table
    // editor is not reloaded in the middle of the user's edit.
    if (m_updating)
        return;
    const kelm::ScopedFlag updating(m_updating);
    // Without a sensor item the editor is given this freshly made table, so the previous channel's
    // entries do not stay on show.
    FunctionTable table;
    if (m_sensorItem)
        table.loadFromSetup(*m_sensorItem);
    m_tableEditor->setTable(table);
    updateChart();
}

void ChannelEditorPageNonLinear::onTableEdited()
{
    if (m_updating)
        return;
    if (m_sensorItem) {
        // Declared before the step and so released after it: the flag still holds while the step
        // closes.
        const kelm::ScopedFlag updating(m_updating);
        Setup* setup = m_sensorItem->setup();
        // Filled only when the item has a setup; the table is saved either way.
        std::optional<kelm::SetupUndoScope> step;
        if (setup != nullptr)
            step.emplace(*setup, kelm::String(kelm::translate(L"Modified non-linear scale for '%0'")
                                                  .arg(m_channel ? m_channel->name() : kelm::String())));
        m_table = m_tableEditor->table();
        m_table->saveToSetup(*m_sensorItem);
    }
    updateChart();
}

// Here the parameter is a position along the table, which the map turns into input and output
// values. A map is made on each call from the current m_table, so replacing that pointer is enough
// to switch tables. The y column has no inverse.
void ChannelEditorPageNonLinear::createChartData()
{
    m_data = std::make_shared<gui::ChartDataSet>();
    gui::ChartDataSet::Column x;
    x.value = [this](double p) { return channeleditors::FunctionTableChartMap(*m_table).positionToInput(p); };
    x.inverse = [this](double v) { return channeleditors::FunctionTableChartMap(*m_table).inputToPosition(v); };
    x.axis = fixedAxis(true);
    gui::ChartDataSet::Column y;
    y.value = [this](double p) { return channeleditors::FunctionTableChartMap(*m_table).positionToOutput(p); };
    y.axis = fixedAxis(false);
    m_data->columns = {x, y};
    m_data->step = channeleditors::FunctionTableChartMap::PositionStep;
    m_line = std::make_shared<gui::ChartLayer2DLine>(m_data);
    m_chart->chart().addLayer(m_line);
    m_chart->chart().rebuild();
}

void ChannelEditorPageNonLinear::updateChart()
{
    // Must come first: the map below refers to this table, and the chart's functions read the same
    // pointer during the rebuild.
    m_table = m_tableEditor->table();
    const channeleditors::FunctionTableChartMap map(*m_table);
    gui::ChartAxis& x = *m_data->columns[0].axis;
    gui::ChartAxis& y = *m_data->columns[1].axis;
    x.rangeMin = map.horizontalMinimum();
    x.rangeMax = map.horizontalMaximum();
    x.title = m_channel ? m_channel->sourceDisplayName() : kelm::String();
    y.rangeMin = map.verticalMinimum();
    y.rangeMax = map.verticalMaximum();
    y.title = m_channel ? m_channel->name() : kelm::String();
    m_data->parameterStart = map.firstPosition();
    // A table without entries draws no line: the line samples nothing up to NaN.
    m_data->parameterEnd = map.hasLine() ? map.lastPosition() : std::numeric_limits<double>::quiet_NaN();
    // The layer is kept in m_line for this switch: straight segments when the table interpolates,
    // steps when it does not.
    m_line->setStraightSegments(m_table->interpolate);
    m_chart->chart().rebuild();
    m_chart->Refresh();
}
