/*
 * Edits one graphic selector: a form holds its name, input channel, self test values and count,
 * and a grid shows its entries with graphic previews. setSetup has to come first, as setChannel
 * uses the setup to find the selector behind a channel and hand it to the entry model. User
 * changes pass through the change handlers to the channel or the selector. m_updating marks the
 * editor's own updates and writes, so that they are not taken for further edits. Idle events bring
 * other changes back into the controls, by comparing the setup's revision with the last one seen.
 */
#include "selectors/images_selectoreditor.h"

#include "dialogs/images_resizedialog.h"
#include "drawing/images_graphicpreview.h"
#include "pickers/images_graphicpicker.h"
#include "rules/images_selectorrules.h"

#include "helpids_tables.h"
#include "lists/channeleditors_channelpicker.h"

#include "catalogue/setup_displaydefinition.h"
#include "channels/setup_channel.h"
#include "channels/setup_setupchannel.h"
#include "document/setup_channelfilterflags.h"
#include "document/setup_setup.h"
#include "graphics/setup_graphicmodels.h"

#include "base/kelm_stringarg.h"
#include "core/kelm_scopedflag.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/commands/kelm_gui_wx_helpid.h"
#include "gui/edits/kelm_gui_wx_dragvalue.h"
#include "gui/edits/kelm_gui_wx_spinbox.h"
#include "gui/edits/kelm_gui_wx_textedit.h"
#include "gui/grid/kelm_gui_gridaxis.h"
#include "gui/grid/kelm_gui_wx_gridcellrenderer.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/grid/kelm_gui_wx_modeltraitsrenderer.h"
#include "gui/grid/kelm_gui_wx_numbercelleditors.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "model/kelm_setupundoscope.h"

#include <wx/dcclient.h>
#include <wx/sizer.h>

#include <utility>
#include <vector>

namespace gui = kelm::gui::wx;

namespace images {

namespace {

constexpr int NameEditMinWidth = 250;
constexpr int MinColumnWidth = 48;
constexpr int HorizontalScrollStep = 16;
constexpr int WindowBackground = 5;

kelm::ModelColour modelColourOf(const wxColour& colour)
{
    return kelm::ModelColour{colour.Red(), colour.Green(), colour.Blue(), colour.Alpha()};
}

// The entry grid answers its cells' tool tips from the model's (the graphic's display path,
// the maximum duration's note) instead of the edit texts.
class SelectorGrid final : public gui::ModelGrid
{
public:
    SelectorGrid(wxWindow* parent, GraphicSelectorModel& model, int style) : gui::ModelGrid(parent, style), m_model(model)
    {
    }

    kelm::String cellToolTip(int row, int column) override { return m_model.tooltip(indexOf(row, column)); }

private:
    // Borrowed: the model is a member of the editor, not of the grid.
    GraphicSelectorModel& m_model;
};

} // namespace

GraphicSelectorEditor::GraphicSelectorEditor(wxWindow* parent) : gui::Panel(parent)
{
    m_model.setResizePrompt(std::make_shared<ResizeDialogPrompt>());

    m_nameLabel = new gui::Label(this, kelm::translate(L"Graphic Selector Name"));
    m_nameEdit = new gui::TextEdit(this, kelm::String());
    m_nameEdit->SetMinSize(wxSize(gui::dpiScale(this, NameEditMinWidth), -1));
    m_inputLabel = new gui::Label(this, kelm::translate(L"Input Channel"));
    m_inputPicker = new ChannelPicker(this, 0, wxBORDER_THEME);
    m_selfTestDelayLabel = new gui::Label(this, kelm::translate(L"Self Test Duration"));
    m_selfTestDelay = new gui::SpinBoxDouble(this, 0.0, 100.0, 0.0, 1.0);
    m_selfTestDelayUnits = new gui::Label(this, kelm::translate(L"[s]"));
    m_selfTestIconLabel = new gui::Label(this, kelm::translate(L"Self Test Icon"));
    m_selfTestIcon = new gui::SpinBox(this, 0, 100, 0);
    m_countLabel = new gui::Label(this, kelm::translate(L"Number of Graphics"));
    m_count = new gui::SpinBox(this, 2, 255, 2);
    gui::attachDragValueController(m_selfTestDelayLabel, m_selfTestDelay);
    gui::attachDragValueController(m_selfTestIconLabel, m_selfTestIcon);
    // Has to run before the layout and the bindings below, which use m_grid.
    buildGrid();

    auto* form = new wxFlexGridSizer(2, wxSize(gui::dpiScale(this, 4), gui::dpiScale(this, 4)));
    form->AddGrowableCol(1, 1);
    const int label = wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL;
    form->Add(m_nameLabel, 0, label);
    form->Add(m_nameEdit, 1, wxEXPAND);
    form->Add(m_inputLabel, 0, label);
    form->Add(m_inputPicker, 1, wxEXPAND);
    form->Add(m_selfTestDelayLabel, 0, label);
    auto* delay = new wxBoxSizer(wxHORIZONTAL);
    delay->Add(m_selfTestDelay, 0, wxALIGN_CENTER_VERTICAL);
    delay->Add(m_selfTestDelayUnits, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, gui::dpiScale(this, 4));
    form->Add(delay, 0, wxALIGN_LEFT);
    form->Add(m_selfTestIconLabel, 0, label);
    form->Add(m_selfTestIcon, 0, wxALIGN_LEFT);
    form->Add(m_countLabel, 0, label);
    form->Add(m_count, 0, wxALIGN_LEFT);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(form, 0, wxEXPAND | wxALL, gui::dpiScale(this, 4));
    outer->Add(m_grid, 1, wxEXPAND);
    SetSizer(outer);

    m_nameEdit->valueChanged.connect(this, [this](const kelm::String& name) { onNameChanged(name); });
    m_count->valueChanged.connect(this, [this](int count) { onCountChanged(count); });
    m_inputPicker->channelChanged.connect(this,
                                          [this](const kelm::GuardedPtr<Channel>& input) { onInputChanged(input); });
    m_selfTestDelay->valueChanged.connect(this, [this](double delay) { onSelfTestDelayChanged(delay); });
    m_selfTestIcon->valueChanged.connect(this, [this](int icon) { onSelfTestIconChanged(icon); });
    // Only sets a flag; followSetup closes an open cell editor in a later idle pass, outside the
    // call that made the change.
    m_model.changed.connect(this, [this](const kelm::ModelSelection&, const kelm::Model*) { m_modelChanged = true; });
    m_grid->Bind(wxEVT_SIZE, &GraphicSelectorEditor::onGridSize, this);
    Bind(wxEVT_IDLE, &GraphicSelectorEditor::onIdle, this);

    const auto& ids = app::helpIds().GraphicSelectorEditor;
    gui::AssignHelpId(*ids.nameLabel, m_nameLabel);
    gui::AssignHelpId(*ids.nameEdit, m_nameEdit);
    gui::AssignHelpId(*ids.channelLabel, m_inputLabel);
    gui::AssignHelpId(*ids.channelPicker, m_inputPicker);
    gui::AssignHelpId(*ids.selfTestDelayLabel, m_selfTestDelayLabel);
    gui::AssignHelpId(*ids.selfTestDelay, m_selfTestDelay);
    gui::AssignHelpId(*ids.selfTestDelayUnits, m_selfTestDelayUnits);
    gui::AssignHelpId(*ids.selfTestIconLabel, m_selfTestIconLabel);
    gui::AssignHelpId(*ids.selfTestIcon, m_selfTestIcon);
    gui::AssignHelpId(*ids.countLabel, m_countLabel);
    gui::AssignHelpId(*ids.countValue, m_count);
    gui::AssignHelpId(*ids.grid, m_grid);
    // An application can restrict idle events to windows with this style; with it followSetup
    // keeps running there as well.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_IDLE);

    resizeGraphicColumns();
    // No channel is set yet, so this puts the form into its empty, disabled state.
    refreshControls();
}

GraphicSelectorEditor::~GraphicSelectorEditor()
{
    m_model.changed.disconnectReceiver(this);
    // The filler captures this, so the traits must not keep it beyond the editor's life.
    m_model.traits().setColumnSlotFiller({});
    // The grid goes with the window tree; the model is a member and goes first.
    m_grid->setEditorFactory(nullptr);
    // The grid holds the model in two roles, as editor factory and as data model, so both pointers
    // have to be cleared.
    m_grid->setModel(nullptr);
}

// Creates the grid and links it with the entry model in both directions: the grid takes its
// renderer, data and cell editors from the model, and the model's columns get their drawing and
// editors from fillColumnSlots. The destructor undoes these links, so a link added here may need
// its counterpart there.
void GraphicSelectorEditor::buildGrid()
{
    m_grid = new SelectorGrid(this, m_model, wxVSCROLL | wxHSCROLL | wxBORDER_THEME);
    m_grid->setToolTipsEnabled(true);
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    // Rows, default columns and the vertical scroll step follow the text height and so the font: a
    // height of 15 gives rows and columns of 60 and a step of 15.
    const int h = dc.GetTextExtent(L"X").GetHeight();
    m_model.traits().setColumnSlotFiller([this](GraphicSelectorModelTraits& traits) { fillColumnSlots(traits); });
    // The traits renderer, so the graphic columns' own drawing runs; first, as it brings a
    // row height of its own.
    m_grid->setCellRenderer(gui::gridRendererOf(m_model.createRenderer()));
    m_grid->setGridLineWidth(1);
    m_grid->setMinColWidth(static_cast<float>(gui::dpiScale(this, MinColumnWidth)));
    m_grid->setRowHeight(static_cast<float>(4 * h));
    m_grid->setDefaultColWidth(static_cast<float>(4 * h));
    m_grid->SetScrollRate(HorizontalScrollStep, h);
    m_grid->setModel(&m_model);
    // The cell editors are the columns' own: the grid asks the model for them.
    m_grid->setEditorFactory(&m_model);
    m_grid->createGridWithHeader(wxHORIZONTAL);
    m_model.traits().updateShadingColour(modelColourOf(m_grid->backgroundColour()));
}

// Attaches editors and drawing to the model's columns: a whole number for the channel value,
// decimal numbers for the times and the maximum duration, and a preview with a picker for the
// graphics. The stored functions hold the traits by reference, which works because they are stored
// in the columns of those same traits.
void GraphicSelectorEditor::fillColumnSlots(GraphicSelectorModelTraits& traits)
{
    using Column = GraphicSelectorModelTraits::Column;
    gui::bindUIntEditor(traits, traits.columnOfId(GraphicSelectorColumn::ChannelValue));
    for (const int id : {GraphicSelectorColumn::OnTime, GraphicSelectorColumn::OffTime, GraphicSelectorColumn::MaxDuration})
        gui::bindDoubleEditor(traits, traits.columnOfId(id));
    for (const bool alternative : {false, true}) {
        Column* column = traits.column(
            traits.columnOfId(alternative ? GraphicSelectorColumn::AltGraphic : GraphicSelectorColumn::Graphic));
        // A graphic column the traits do not have, such as an alternative one that is not shown,
        // is skipped.
        if (column == nullptr)
            continue;
        column->draw = [&traits, alternative](const SetupItem& row, const kelm::FieldTraitsDrawParams& params) {
            // Without cell information, a renderer or a device context nothing can be painted, and
            // false reports that.
            if (params.info == nullptr || params.renderer == nullptr || params.info->dc == nullptr)
                return false;
            gui::GridCellRenderInfo& info = *params.info;
            params.renderer->prepare(info);
            // The renderer paints the background only; the preview goes on top, so this has to
            // come first.
            params.renderer->drawParts(info, gui::DrawPart::Background);
            // The lookups below take a pointer to a non-const item, hence the cast; the drawing
            // only reads from the row.
            const kelm::RCPtr<SetupItem> entry(const_cast<SetupItem*>(&row));
            drawGraphicPreview(*info.dc, alternative ? traits.entryAltGraphic(entry) : traits.entryGraphic(entry),
                               info.cellRect);
            return true;
        };
        // A cell with an editor is editable: without the flag the grid opens no editor.
        column->flags |= kelm::ModelFlag::Editable;
        // Builds the picker that edits one cell. The handlers keep the row as an RCPtr of their
        // own and not as the reference passed in, because they run after this call has returned.
        column->editorFactory = [this, &traits, alternative](SetupItem& row,
                                                              const kelm::FieldTraitsEditorParams& params) -> wxWindow* {
            const kelm::RCPtr<SetupItem> entry(&row);
            auto* picker = new GraphicPickerLarge(params.parent);
            GraphicSourceInput* const selector = traits.input().get();
            // The first graphic's size becomes the picker's filter; without a selector 0 x 0 is
            // passed, which filters nothing.
            picker->setSizeFilter(selector != nullptr ? selector->firstGraphicSize() : wxSize(0, 0));
            picker->SetBackgroundColour(gui::systemColour(WindowBackground));
            if (m_setup)
                picker->setSetup(m_setup, graphicModelOf(*m_setup));
            // Reads the entry anew on each call: once to fill the picker, and again after a write,
            // so that the picker shows what the entry then holds and not merely what was chosen.
            const auto current = [&traits, entry, alternative] {
                return alternative ? traits.entryAltGraphic(entry) : traits.entryGraphic(entry);
            };
            picker->setGraphic(current());
            picker->changed.connect(picker, [picker, &traits, entry, alternative, current](
                                                const kelm::GuardedPtr<GraphicSource>& source) {
                // Stays null when the source is null, and that null is passed on to the entry too.
                // From a source with several graphics only the one at index 0 is used.
                kelm::GuardedPtr<Graphic> graphic;
                if (GraphicSource* chosen = source.get())
                    graphic = chosen->graphicAt(0);
                if (alternative)
                    traits.setEntryAltGraphic(entry, graphic, picker);
                else
                    traits.setEntryGraphic(entry, graphic, picker);
                picker->setGraphic(current());
            });
            return picker;
        };
    }
}

// Measures the other columns and gives the remaining viewport width to the graphic columns. It has
// to run again whenever the grid's size or its set of columns changes.
void GraphicSelectorEditor::resizeGraphicColumns()
{
    GraphicSelectorModelTraits& traits = m_model.traits();
    const int graphic = traits.columnOfId(GraphicSelectorColumn::Graphic);
    const int alt = traits.columnOfId(GraphicSelectorColumn::AltGraphic);
    if (graphic < 0)
        return;
    // The column axis, not a cell: a selector without entries has no row to measure.
    const kelm::gui::GridAxis& axis = m_grid->colAxis();
    const int line = axis.lineWidth();
    std::vector<int> others;
    // Stops at the smaller of the two counts, so the axis is never asked for a column it does not
    // have.
    for (int column = 0; column < traits.columnCount() && column < axis.count(); ++column) {
        if (column != graphic && column != alt)
            others.push_back(static_cast<int>(axis.size(column)));
    }
    const GraphicColumnWidths widths =
        graphicColumnWidths(m_grid->viewport()->GetClientSize().GetWidth(), line, others, alt >= 0,
                            m_grid->GetCharWidth());
    m_grid->setColWidth(graphic, static_cast<float>(widths.graphic));
    if (alt >= 0)
        m_grid->setColWidth(alt, static_cast<float>(widths.altGraphic));
}

// Takes a new setup or null and empties the entry model. m_channel and m_selector keep their
// values until setChannel is called, so a call to it belongs after this one.
void GraphicSelectorEditor::setSetup(std::shared_ptr<Setup> setup)
{
    m_setup = std::move(setup);
    giveModel({});
    if (m_setup) {
        // Only channels that pass the numeric output filter are offered as input.
        m_inputPicker->setModel(m_setup->channelFilterModel(ChannelFilterFlags(ChannelFilterFlag::NumericOutput)));
        // The alternative column depends on what the display's firmware can do. Without a setup
        // its visibility is left as it was.
        m_model.showAltGraphicColumn(
            m_setup->displayDefinition().featureGate(FirmwareFeature::BitmapSelectorGraphics).possible());
    } else {
        m_inputPicker->setModel({});
    }
    // Showing or hiding the alternative column changes how the width is divided, so the widths are
    // computed again.
    resizeGraphicColumns();
}

// Hands a selector, or nothing, to the entry model and notes the address of its item. editSelector
// compares that address later, so the model's input should change only through here; otherwise the
// note would no longer match what the grid shows.
void GraphicSelectorEditor::giveModel(const kelm::GuardedPtr<GraphicSourceInput>& selector)
{
    GraphicSourceInput* const input = selector.get();
    m_shownSelectorItem = input != nullptr ? input->selectorItem().get() : nullptr;
    m_model.setInput(selector);
}

// Follows the channel to its primary channel, the graphic source of that channel's item, and the
// source as a selector input. A null at any of these steps, or a missing setup, leaves m_selector
// empty, and refreshControls then disables the selector's controls.
void GraphicSelectorEditor::setChannel(const kelm::GuardedPtr<Channel>& channel)
{
    {
        // Ends with the inner block, before refreshControls raises the same flag for its own
        // scope.
        const kelm::ScopedFlag updating(m_updating);
        // The old selector leaves the model before the new channel is stored, so the grid does not
        // show one channel's entries under another.
        giveModel({});
        m_channel = channel;
        m_selector = {};
        Channel* const shown = m_channel.get();
        if (shown != nullptr && m_setup) {
            const kelm::GuardedPtr<SetupChannel> primary = shown->primaryChannel();
            GraphicInputModel* const inputs = graphicInputModelOf(*m_setup);
            if (primary && inputs != nullptr) {
                const kelm::GuardedPtr<GraphicSource> source = inputs->sourceForItem(primary->item());
                // An input whose reference leads to another kind of sensor item is no selector.
                if (GraphicSource* found = source.get()) {
                    const kelm::GuardedPtr<GraphicSourceInput> input = found->asInput();
                    if (input && input->selectorItem())
                        m_selector = input;
                }
            }
        }
        if (m_selector)
            giveModel(m_selector);
    }
    refreshControls();
}

void GraphicSelectorEditor::showMultipleSelection()
{
    // Empties and disables the form first; in the other order the refresh inside would blank the
    // marker written below.
    setChannel({});
    const kelm::ScopedFlag updating(m_updating);
    m_nameEdit->setValue(kelm::translate(L"{Multiple}"));
}

void GraphicSelectorEditor::refreshControls()
{
    // Setting a control can report a change; with the flag raised the handlers ignore it, so
    // showing a value does not write it back.
    const kelm::ScopedFlag updating(m_updating);
    Channel* const channel = m_channel.get();
    if (channel != nullptr) {
        m_nameEdit->setValue(channel->name());
        // Source 1 is the same slot onInputChanged writes, so the picker shows what it edits.
        m_inputPicker->setChannel(channel->source(1));
    } else {
        m_nameEdit->setValue(kelm::String());
        m_inputPicker->setChannel({});
    }
    GraphicSourceInput* const selector = m_selector.get();
    // Without a selector the three controls get the lower bounds of their ranges, 2, 0.0 and 0.
    m_count->setValue(selector != nullptr ? selector->count() : 2);
    m_selfTestDelay->setValue(selector != nullptr ? selector->selfTestDelay() : 0.0);
    m_selfTestIcon->setValue(selector != nullptr ? selector->selfTestIconIndex() : 0);
    const bool enabled = channel != nullptr;
    for (wxWindow* control : std::initializer_list<wxWindow*>{m_nameLabel, m_nameEdit, m_inputLabel, m_inputPicker})
        control->Enable(enabled);
    // A channel that leads to no selector (another kind of sensor item) has nothing these
    // controls could edit: they stay disabled rather than take edits that write nothing.
    for (wxWindow* control : std::initializer_list<wxWindow*>{m_selfTestDelayLabel, m_selfTestDelay,
                                                               m_selfTestDelayUnits, m_selfTestIconLabel,
                                                               m_selfTestIcon, m_countLabel, m_count, m_grid})
        control->Enable(enabled && selector != nullptr);
}

void GraphicSelectorEditor::onNameChanged(const kelm::String& name)
{
    // Passing this check also means that m_channel is not null, which the write below relies on.
    if (!selectorHandlerRuns(SelectorHandler::Name, m_updating, m_channel.get() != nullptr, m_selector.get() != nullptr))
        return;
    const kelm::ScopedFlag updating(m_updating);
    m_channel->setName(name);
}

void GraphicSelectorEditor::onInputChanged(const kelm::GuardedPtr<Channel>& input)
{
    if (!selectorHandlerRuns(SelectorHandler::Input, m_updating, m_channel.get() != nullptr, m_selector.get() != nullptr))
        return;
    const kelm::ScopedFlag updating(m_updating);
    // Opened before the write, so that the new source falls inside the named undo scope.
    const kelm::SetupUndoScope scope(*m_channel->setup(), kelm::translate(L"Set Graphic Selector Input"));
    m_channel->setSource(1, input);
}

// Runs one write on the selector inside a named undo scope and then brings the entry model into
// line. m_channel and m_selector must not be null; the callers establish that with
// selectorHandlerRuns.
void GraphicSelectorEditor::editSelector(const wchar_t* step, const std::function<void(GraphicSourceInput&)>& write)
{
    const kelm::ScopedFlag updating(m_updating);
    {
        const kelm::SetupUndoScope scope(*m_channel->setup(), kelm::translate(step));
        write(*m_selector);
    }
    // Fetched after the write, which can change the item behind the selector. If the grid shows
    // item A and the selector now leads to a copy B, the addresses differ and the model is given
    // the selector again; otherwise the grid would go on showing A.
    GraphicSourceInput* const selector = m_selector.get();
    if (selector != nullptr && selectorTakenAgain(m_shownSelectorItem, selector->selectorItem().get()))
        giveModel(m_selector);
}

void GraphicSelectorEditor::onSelfTestDelayChanged(double delay)
{
    // Both pointers are needed: the channel supplies the setup for the undo scope, and the
    // selector takes the value.
    if (!selectorHandlerRuns(SelectorHandler::SelfTestDelay, m_updating, m_channel.get() != nullptr,
                             m_selector.get() != nullptr))
        return;
    editSelector(L"Set Graphic Selector Self Test Duration",
                 [delay](GraphicSourceInput& selector) { selector.setSelfTestDelay(delay); });
}

void GraphicSelectorEditor::onSelfTestIconChanged(int icon)
{
    if (!selectorHandlerRuns(SelectorHandler::SelfTestIcon, m_updating, m_channel.get() != nullptr,
                             m_selector.get() != nullptr))
        return;
    editSelector(L"Set Graphic Selector Self Test Icon",
                 [icon](GraphicSourceInput& selector) { selector.setSelfTestIconIndex(icon); });
}

void GraphicSelectorEditor::onCountChanged(int count)
{
    if (!selectorHandlerRuns(SelectorHandler::Count, m_updating, m_channel.get() != nullptr,
                             m_selector.get() != nullptr))
        return;
    // The count comes from a control limited to 2 to 255 in the constructor.
    editSelector(L"Set Graphic Selector Count", [count](GraphicSourceInput& selector) { selector.setEntryCount(count); });
}

void GraphicSelectorEditor::followSetup()
{
    // Without a setup the revision is -1, so dropping a setup is noticed like any other change of
    // revision.
    const std::int64_t revision = m_setup ? m_setup->revision() : -1;
    const SelectorIdleAction action =
        selectorIdleAction(m_updating, m_lastRevision, revision, m_modelChanged, m_grid->editor() != nullptr);
    if (action.keepRevision) {
        // Stored so that one revision refreshes once: after 7, a revision of 9 refreshes and the
        // next pass finds 9 equal to 9. While m_updating is set nothing is stored, and a later
        // pass still sees the difference.
        m_lastRevision = revision;
        refreshControls();
    }
    if (action.closeEditor) {
        // Cancelled rather than committed, so the open editor does not write its old content over
        // the changed model.
        m_grid->closeEditor(kelm::CloseEditorAction::Cancel);
        m_grid->Refresh();
    }
    // Cleared on each pass, even with no editor open; otherwise an earlier change would close an
    // editor opened later.
    m_modelChanged = false;
}

void GraphicSelectorEditor::onIdle(wxIdleEvent& event)
{
    event.Skip();
    followSetup();
}

void GraphicSelectorEditor::onGridSize(wxSizeEvent& event)
{
    // Lets the grid's own size handling run as well; without it this handler would end the event's
    // processing.
    event.Skip();
    resizeGraphicColumns();
}

} // namespace images
