#include "editor/logic_logiceditorpagenotification.h"

#include "editor/logic_pagegrid.h"

#include "helpids_tables.h"

#include "document/setup_setup.h"
#include "logic/setup_notificationmessagemodel.h"

#include "base/kelm_stringarg.h"
#include "core/kelm_scopedflag.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/commands/kelm_gui_wx_helpid.h"
#include "gui/edits/kelm_gui_wx_numberedit.h"
#include "gui/grid/kelm_gui_wx_abstractgrid.h"
#include "gui/grid/kelm_gui_wx_genericmodeleditor.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/grid/kelm_gui_wx_modeltraitsrenderer.h"
#include "gui/messages/kelm_gui_wx_propertyexceptionreport.h"
#include "model/kelm_setupundoscope.h"

#include <wx/sizer.h>

#include <limits>

namespace gui = kelm::gui::wx;

// The message grid's editor, whose Add and Remove are the page's.
class LogicEditorPageNotification::Editor : public gui::GenericModelEditor
{
public:
    explicit Editor(LogicEditorPageNotification& page) : m_page(page) {}
    void onAdd() override
    {
        closeEditor(kelm::CloseEditorAction::Commit);
        m_page.addMessage();
    }
    void onRemove() override
    {
        closeEditor(kelm::CloseEditorAction::Commit);
        m_page.removeMessages();
    }

private:
    LogicEditorPageNotification& m_page;
};

namespace {

// The times are whole milliseconds of 32 bits.
constexpr double MaxTimeSeconds = std::numeric_limits<std::uint32_t>::max() / 1000.0;

gui::DoubleEdit* makeTimeEdit(wxWindow* parent)
{
    auto* edit = new gui::DoubleEdit(parent, 0.0);
    edit->setDecimals(3);
    edit->setMinimum(0.0);
    edit->setMaximum(MaxTimeSeconds);
    return edit;
}

} // namespace

LogicEditorPageNotification::LogicEditorPageNotification(wxWindow* parent)
    : LogicEditorPage(parent), m_messagesModel(std::make_unique<WarningMsgModelProxy>()),
      m_messageEditor(std::make_unique<Editor>(*this))
{
    m_messagesModel->traits().removeRowsHandler = [this](const kelm::ModelSelection&) { removeMessages(); };

    m_messagesDivider = new gui::LabelDivider(this, kelm::translate(L"Messages"));
    wxBoxSizer* editorSizer = m_messageEditor->createGrid(this, EditorOptions);
    m_messageEditor->setModel(m_messagesModel.get());
    m_messageEditor->setEditorFactory(m_messagesModel.get());
    m_messageEditor->setCellRenderer(gui::gridRendererOf(m_messagesModel->createRenderer()));
    gui::AbstractGrid* grid = m_messageEditor->grid();
    for (int column = 0; column < NotificationMessageTraits::ColumnCount; ++column) {
        const kelm::String& sample = m_messagesModel->traits().columnSample(column);
        if (!sample.empty())
            grid->setColWidth(column, static_cast<float>(GetTextExtent(sample).GetWidth() + gui::dpiScale(this, 12)));
    }
    grid->setGridLineWidth(1);
    grid->setMinColWidth(static_cast<float>(gui::dpiScale(this, 48)));

    m_timeoutsDivider = new gui::LabelDivider(this, kelm::translate(L"Timeouts"));
    m_onTimeLabel = new gui::Label(this, kelm::translate(L"On Time [s]"));
    m_onTimeEdit = makeTimeEdit(this);
    m_offTimeLabel = new gui::Label(this, kelm::translate(L"Off Time [s]"));
    m_offTimeEdit = makeTimeEdit(this);
    m_minOnTimeLabel = new gui::Label(this, kelm::translate(L"Min On Time [s]"));
    m_minOnTimeEdit = makeTimeEdit(this);

    const int padding = gui::standardPadding();
    auto* times = new wxFlexGridSizer(2, padding, padding);
    times->AddGrowableCol(1);
    times->Add(m_onTimeLabel, 0, wxALIGN_CENTRE_VERTICAL);
    times->Add(m_onTimeEdit, 1, wxEXPAND);
    times->Add(m_offTimeLabel, 0, wxALIGN_CENTRE_VERTICAL);
    times->Add(m_offTimeEdit, 1, wxEXPAND);
    times->Add(m_minOnTimeLabel, 0, wxALIGN_CENTRE_VERTICAL);
    times->Add(m_minOnTimeEdit, 1, wxEXPAND);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    const int around = wxLEFT | wxRIGHT | wxTOP;
    sizer->Add(m_messagesDivider, 0, wxEXPAND | around, padding);
    sizer->Add(editorSizer, 1, wxEXPAND | around, padding);
    sizer->Add(m_timeoutsDivider, 0, wxEXPAND | around, padding);
    sizer->Add(times, 0, wxEXPAND | wxALL, padding);
    SetSizer(sizer);

    const auto& ids = app::helpIds().LogicEditorPageNotification;
    gui::AssignHelpId(*ids.messagesBox, m_messagesDivider);
    gui::AssignHelpId(*ids.conditionGrid, grid);
    gui::AssignHelpId(*ids.timeoutsBox, m_timeoutsDivider);
    gui::AssignHelpId(*ids.labelOnTime, m_onTimeLabel);
    gui::AssignHelpId(*ids.editOnTime, m_onTimeEdit);
    gui::AssignHelpId(*ids.labelOffTime, m_offTimeLabel);
    gui::AssignHelpId(*ids.editOffTime, m_offTimeEdit);
    gui::AssignHelpId(*ids.labelMinOnTime, m_minOnTimeLabel);
    gui::AssignHelpId(*ids.editMinOnTime, m_minOnTimeEdit);

    m_settings.add(m_messageEditor->stateSetting(ConditionEditorKey));
    m_settings.loadFromApp();

    m_onTimeEdit->valueChanged.connect(this, [this](double seconds) { setOnTime(seconds); });
    m_offTimeEdit->valueChanged.connect(this, [this](double seconds) { setOffTime(seconds); });
    m_minOnTimeEdit->valueChanged.connect(this, [this](double seconds) { setMinOnTime(seconds); });
    m_messageEditor->grid()->selectionChanged.connect(
        this, [this](const kelm::ModelSelection&) { logic::updateRemoveButton(*m_messageEditor); });
    logic::updateRemoveButton(*m_messageEditor);
}

LogicEditorPageNotification::~LogicEditorPageNotification()
{
    m_settings.saveToApp();
    m_messageEditor->grid()->selectionChanged.disconnectReceiver(this);
    m_messagesModel->traits().removeRowsHandler = nullptr;
    m_messageEditor->setEditorFactory(nullptr);
    m_messageEditor->setModel(nullptr);
    m_messagesModel->setSensorItem(nullptr);
}

gui::GenericModelEditor& LogicEditorPageNotification::messageEditor() const noexcept
{
    return *m_messageEditor;
}

NotificationMessages LogicEditorPageNotification::messages() const
{
    const SetupChannel* resolved = m_resolved.get();
    return NotificationMessages(resolved != nullptr ? resolved->item() : kelm::RCPtr<SetupItem>(), m_sensorItem,
                                channelName());
}

void LogicEditorPageNotification::updateControls()
{
    const kelm::ScopedFlag updating(m_updating);
    m_messagesModel->setSensorItem(nullptr);
    m_resolved = kelm::GuardedPtr<SetupChannel>();
    if (Channel* bound = m_channel.get())
        m_resolved = bound->primaryChannel();

    // While an undo or redo runs, the setup goes back to a recorded state: an edit made then
    // could not be recorded, so the links are put in step at the next update instead.
    SetupChannel* resolved = m_resolved.get();
    if (resolved != nullptr && resolved->item() && !resolved->item()->setup()->isUndoExecuting()) {
        SetupItem& outputItem = *resolved->item();
        const kelm::SetupUndoScope scope = kelm::SetupUndoScope::beginEdit(*outputItem.setup(), [this] {
            return kelm::String(kelm::translate(L"Validate warning message setup (%0)").arg(channelName()));
        });
        if (unshareSensor(outputItem)) {
            ChannelEditorPage::setChannel(m_channel);
            return;
        }
        try {
            messages().validateMessages();
        } catch (const std::exception& error) {
            gui::reportPropertyExceptionToUser(error);
        }
    }

    m_messagesModel->traits().pageChannel = m_channel;
    m_messagesModel->traits().editedChannel = kelm::GuardedPtr<Channel>(m_resolved.get());
    m_messagesModel->setSensorItem(m_sensorItem);

    const NotificationMessages current = messages();
    double onTime = 0.0;
    double offTime = 0.0;
    double minOnTime = 0.0;
    try {
        onTime = current.onTime();
        offTime = current.offTime();
        minOnTime = current.minOnTime();
    } catch (const std::exception& error) {
        gui::reportPropertyExceptionToUser(error);
    }
    m_onTimeEdit->setValue(onTime);
    m_offTimeEdit->setValue(offTime);
    m_minOnTimeEdit->setValue(minOnTime);
}

void LogicEditorPageNotification::onSetupNodeEvent(const SetupNodeEvent& event)
{
    LogicEditorPage::onSetupNodeEvent(event);
    logic::updateRemoveButton(*m_messageEditor);
}

void LogicEditorPageNotification::addMessage()
{
    if (!m_sensorItem)
        return;
    messages().addMessage();
    logic::makeLastRowCurrent(*m_messageEditor->grid());
}

void LogicEditorPageNotification::removeMessages()
{
    const std::vector<int> rows = m_messageEditor->rootSelection().rows();
    if (rows.empty() || !m_sensorItem)
        return;
    const int current = messages().removeMessages(rows);
    logic::makeRowCurrent(*m_messageEditor->grid(), current);
}

void LogicEditorPageNotification::setOnTime(double seconds)
{
    if (!m_updating)
        messages().setOnTime(seconds);
}

void LogicEditorPageNotification::setOffTime(double seconds)
{
    if (!m_updating)
        messages().setOffTime(seconds);
}

void LogicEditorPageNotification::setMinOnTime(double seconds)
{
    if (!m_updating)
        messages().setMinOnTime(seconds);
}
