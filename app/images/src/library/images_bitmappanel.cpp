/*
 * Shows a setup's graphics as a thumbnail list beside the details, commands and preview of the
 * selected ones. setSetup binds the list to the setup's graphic model; after that, selection
 * changes and model changes both run refreshInfo, which rebuilds the whole right side from the
 * selected rows. Commands that change the setup do so inside an undo scope and then refresh the
 * details or set the selection again. Deleting and merging hold their targets as guarded sources
 * instead of row numbers, because rows shift as graphics go.
 */
#include "library/images_bitmappanel.h"

#include "dialogs/images_graphicload.h"
#include "dialogs/images_imagefiledialogs.h"
#include "dialogs/images_pickerdialog.h"
#include "drawing/images_graphicgrid.h"

#include "helpids_tables.h"
#include "settings_usersettings.h"

#include "document/setup_itemreferences.h"
#include "document/setup_setup.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "core/kelm_scopedflag.h"
#include "data/kelm_variant.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/app/kelm_gui_wx_panel.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/commands/kelm_gui_wx_helpid.h"
#include "gui/dialogs/kelm_gui_wx_filedialog.h"
#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"
#include "gui/edits/kelm_gui_wx_textedit.h"
#include "gui/edits/kelm_gui_wx_zoomcontrols.h"
#include "gui/grid/kelm_gui_gridinput.h"
#include "gui/layout/kelm_gui_wx_splitter.h"
#include "gui/layout/kelm_gui_wx_zoomedbitmapview.h"
#include "gui/messages/kelm_gui_wx_fileconflict.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "system/kelm_atomicfile.h"
#include "model/kelm_modelselection.h"
#include "model/kelm_setupundoscope.h"
#include "system/kelm_fileinfo.h"
#include "system/kelm_path.h"

#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/sizer.h>

#include <utility>

namespace images {

namespace gui = kelm::gui::wx;
namespace msgbox = kelm::gui::wx::msgbox;

namespace {

constexpr int ListPaneWidth = 150;
// The built-in colour behind previews.
constexpr int PreviewBackgroundColour = 12;

// The bitmap written in the format the path's extension names; false when it cannot be.
bool writeGraphicImage(const Graphic& graphic, const kelm::String& path)
{
    // An invalid bitmap is not converted but stands as an empty image, so a missing picture and a
    // failed conversion leave by the same return.
    const wxImage image = graphic.bitmap().IsOk() ? graphic.bitmap().ConvertToImage() : wxImage();
    if (!image.IsOk())
        return false;
    // A failure is reported with the others; the toolkit's own log box would come on top.
    const wxLogNull quiet;
    // The extension alone picks the handler, whatever its bitmap type. It is put in lower case so
    // that a name ending in PNG finds the same handler as one ending in png.
    const wxImageHandler* const handler =
        wxImage::FindHandler(wxString(kelm::FileExtension(path).toStdWString()).Lower(), wxBITMAP_TYPE_ANY);
    if (handler == nullptr)
        return false;
    // Encoded in memory, then written the one way user files are written: a file replaced on
    // the user's say-so stays whole when the write fails.
    wxMemoryOutputStream encoded;
    // Some formats can be read but not written. Such a failure shows here, before the target file
    // has been touched.
    if (!image.SaveFile(encoded, handler->GetType()))
        return false;
    const wxStreamBuffer* const bytes = encoded.GetOutputStreamBuffer();
    return kelm::writeFileAtomically(path, bytes->GetBufferStart(), bytes->GetBufferSize()) == 0;
}

// Shows the box, or keeps its text as the last error while boxes are suppressed.
void tellUser(const kelm::String& message, long flags, wxWindow* parent)
{
    if (msgbox::messageBoxSuppression() > 0) {
        msgbox::setLastErrorText(message);
        return;
    }
    msgbox::AppMessageBox(message, flags, parent);
}

} // namespace

// The controls come first, then the sizers that hold them, then the stored splitter state, and the
// signals last, so no handler runs on a half-built panel. The closing refreshInfo puts the labels,
// buttons and preview into their state for no model.
GraphicBitmapPanel::GraphicBitmapPanel(wxWindow* parent)
    : AppPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, gui::Panel::DefaultStyle, L"GraphicBitmapPanel")
{
    const int padding = gui::standardPadding();

    m_splitter = new gui::Splitter(this);
    m_graphicList = new GraphicGrid(m_splitter);
    m_graphicList->setSelectionUnit(kelm::gui::SelectionUnit::Rows);
    m_graphicList->setSelectionMode(kelm::gui::SelectionMode::Extended);
    m_rightPanel = new gui::Panel(m_splitter);

    wxWindow* const right = m_rightPanel;
    m_fileNameLabel = new gui::Label(right, kelm::translate(L"Filename:"));
    m_fileName = new gui::LabelSelectable(right, kelm::String());
    m_resolutionLabel = new gui::Label(right, kelm::translate(L"Resolution:"));
    m_resolution = new gui::LabelSelectable(right, kelm::String());
    m_sizeLabel = new gui::Label(right, kelm::translate(L"Size:"));
    m_size = new gui::LabelSelectable(right, kelm::String());
    m_whereUsedLabel = new gui::Label(right, kelm::translate(L"Where Used:"));
    m_whereUsed = new gui::LabelSelectable(right, kelm::String());
    // With this style alone a click switches between checked and unchecked; the third state is set
    // by refreshInfo when the selected graphics differ.
    m_dither16bpp = new gui::CheckBox(right, kelm::translate(L"Dither on 16bpp displays"), wxCHK_3STATE);
    m_deleteButton = new gui::Button(right, kelm::translate(L"&Delete"));
    m_replaceButton = new gui::Button(right, kelm::translate(L"&Replace..."));
    m_mergeButton = new gui::Button(right, kelm::translate(L"&Merge..."));
    m_importButton = new gui::Button(right, kelm::translate(L"&Import Graphic..."));
    m_exportButton = new gui::Button(right, kelm::translate(L"&Export Graphic(s)..."));
    m_deleteUnusedButton = new gui::Button(right, kelm::translate(L"Delete All &Unused"));
    m_previewWindow = new gui::ZoomedBitmapView(right, 0);
    m_previewWindow->setShowBorder(false);
    m_previewWindow->SetBackgroundColour(gui::systemColour(PreviewBackgroundColour));
    m_previewZoomControls = new gui::ZoomControls(right);
    m_previewZoomControls->setTarget(m_previewWindow);

    auto* grid = new wxFlexGridSizer(2, padding, padding);
    grid->AddGrowableCol(1);
    const auto caption = wxALIGN_RIGHT | wxALIGN_CENTRE_VERTICAL;
    for (const auto& [label, value] : {std::pair<wxWindow*, wxWindow*>{m_fileNameLabel, m_fileName},
                                       {m_resolutionLabel, m_resolution},
                                       {m_sizeLabel, m_size},
                                       {m_whereUsedLabel, m_whereUsed}}) {
        grid->Add(label, 0, caption);
        grid->Add(value, 1, wxEXPAND | wxALIGN_CENTRE_VERTICAL);
    }

    // Both button rows use three equal columns, so their buttons line up under each other.
    const auto buttonRow = [padding](std::initializer_list<wxWindow*> buttons) {
        auto* row = new wxGridSizer(1, 3, padding, padding);
        for (wxWindow* button : buttons)
            row->Add(button, 1, wxEXPAND);
        return row;
    };

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, padding);
    sizer->Add(m_dither16bpp, 0, wxLEFT | wxRIGHT | wxTOP, padding);
    sizer->Add(buttonRow({m_deleteButton, m_replaceButton, m_mergeButton}), 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP,
               padding);
    sizer->Add(buttonRow({m_importButton, m_exportButton, m_deleteUnusedButton}), 0,
               wxEXPAND | wxLEFT | wxRIGHT | wxTOP, padding);
    sizer->Add(m_previewWindow, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, padding);
    sizer->Add(m_previewZoomControls, 0, wxEXPAND | wxALL, padding);
    m_rightPanel->SetSizer(sizer);

    m_splitter->split(m_graphicList, m_rightPanel, 1);
    // This is the starting width of the list. The settings are loaded further down, after the
    // split exists, so a stored position replaces it.
    m_splitter->setSashPositions(gui::dpiScale(this, ListPaneWidth), -1);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(m_splitter, 1, wxEXPAND);
    SetSizer(outer);

    const auto& ids = app::helpIds().GraphicBitmapPanel;
    gui::AssignHelpId(*ids.graphicList, m_graphicList);
    gui::AssignHelpId(*ids.rightPanel, m_rightPanel);
    gui::AssignHelpId(*ids.filenameLabel, m_fileNameLabel);
    gui::AssignHelpId(*ids.filename, m_fileName);
    gui::AssignHelpId(*ids.resolutionLabel, m_resolutionLabel);
    gui::AssignHelpId(*ids.resolution, m_resolution);
    gui::AssignHelpId(*ids.sizeLabel, m_sizeLabel);
    gui::AssignHelpId(*ids.size, m_size);
    gui::AssignHelpId(*ids.whereUsedLabel, m_whereUsedLabel);
    gui::AssignHelpId(*ids.whereUsed, m_whereUsed);
    gui::AssignHelpId(*ids.dither16bpp, m_dither16bpp);
    gui::AssignHelpId(*ids.deleteButton, m_deleteButton);
    gui::AssignHelpId(*ids.replaceButton, m_replaceButton);
    gui::AssignHelpId(*ids.mergeButton, m_mergeButton);
    gui::AssignHelpId(*ids.importButton, m_importButton);
    gui::AssignHelpId(*ids.exportButton, m_exportButton);
    gui::AssignHelpId(*ids.deleteUnusedButton, m_deleteUnusedButton);
    gui::AssignHelpId(*ids.previewWindow, m_previewWindow);
    gui::AssignHelpId(*ids.previewZoomControls, m_previewZoomControls);

    m_settings.add(m_splitter->stateSetting(SplitterSetting));
    m_settings.loadFromApp();

    m_graphicList->selectionChanged.connect(this, [this](const kelm::ModelSelection&) { refreshInfo(); });
    m_deleteButton->clicked.connect(this, [this] { deleteSelected(); });
    m_replaceButton->clicked.connect(this, [this] { replaceCurrent(); });
    m_mergeButton->clicked.connect(this, [this] { mergeSelected(); });
    m_importButton->clicked.connect(this, [this] { importGraphic(); });
    m_exportButton->clicked.connect(this, [this] { exportSelected(); });
    m_deleteUnusedButton->clicked.connect(this, [this] { deleteUnused(); });
    m_dither16bpp->toggled.connect(this, [this](bool) { applyDither(); });
    refreshInfo();
}

GraphicBitmapPanel::~GraphicBitmapPanel()
{
    // The child windows are destroyed later, by the base class, so the splitter can still give its
    // state here.
    m_settings.saveToApp();
    // The handler captures this panel, and the model is not owned by it; a change signalled later
    // must not reach a destroyed panel.
    m_modelConnection.disconnect();
}

void GraphicBitmapPanel::setSetup(std::shared_ptr<Setup> setup)
{
    AppPanel::setSetup(setup);
    // The old model is let go first, so that its changes no longer refresh a panel that shows
    // another setup.
    m_modelConnection.disconnect();
    GraphicModel* const model = setup ? graphicModelOf(*setup) : nullptr;
    // Set before the grid gets the model, since a selection change raised by that call runs
    // refreshInfo, which reads m_model. A null setup passes a null model all the way through and
    // leaves the panel empty.
    m_model = model;
    m_graphicList->setModel(model);
    if (model != nullptr)
        m_modelConnection = model->kelm::Model::changed.connect(
            this, [this](const kelm::ModelSelection&, const kelm::Model*) { refreshInfo(); });
    refreshInfo();
}

bool GraphicBitmapPanel::showSetupItem(const kelm::RCPtr<SetupItem>& item)
{
    if (GraphicModel* const model = m_model.get()) {
        const int row = model->rowOfItem(item);
        // A negative row means that the item is not in this model; the selection then stays as it
        // was.
        if (row >= 0)
            selectRows({row});
    }
    return false;
}

// The selected rows in the model's own numbering, in ascending order. The selection may still name
// rows that the model has lost, so those at or past the count are dropped: rows 2 and 5 in a model
// of four rows give just 2.
std::vector<int> GraphicBitmapPanel::selectedRows() const
{
    GraphicModel* const model = m_model.get();
    if (model == nullptr)
        return {};
    std::vector<int> rows;
    const int count = model->rowCount();
    for (const int row : m_graphicList->selectionInModel(model).sortedRows()) {
        if (row < count)
            rows.push_back(row);
    }
    return rows;
}

// The sources behind the selected rows, as guarded pointers that stay meaningful when rows move
// and turn null when a source dies. Rows without a source are left out, so an element is live when
// the list is returned but has to be checked again after anything that can remove graphics.
std::vector<kelm::GuardedPtr<GraphicSource>> GraphicBitmapPanel::selectedSources() const
{
    std::vector<kelm::GuardedPtr<GraphicSource>> sources;
    if (GraphicModel* const model = m_model.get()) {
        for (const int row : selectedRows()) {
            if (kelm::GuardedPtr<GraphicSource> source = model->sourceAt(row))
                sources.push_back(std::move(source));
        }
    }
    return sources;
}

kelm::GuardedPtr<Graphic> GraphicBitmapPanel::currentGraphic() const
{
    const std::vector<int> rows = selectedRows();
    GraphicModel* const model = m_model.get();
    // With no row or with several there is no current graphic, which is what empties the preview
    // and stops replaceCurrent.
    if (model == nullptr || rows.size() != 1)
        return {};
    return model->graphicAt(rows.front());
}

// Takes model rows; the grid maps them through its proxies. An empty list clears the selection.
// The details are refreshed here directly, so they are right even when the grid sees no change in
// its selection and sends no signal.
void GraphicBitmapPanel::selectRows(const std::vector<int>& rows)
{
    GraphicModel* const model = m_model.get();
    if (model == nullptr)
        return;
    kelm::ModelSelection selection;
    for (const int row : rows)
        selection.select(model->index(row, 0, kelm::ModelIndex()));
    m_graphicList->setSelectionFromModel(selection, model);
    refreshInfo();
}

void GraphicBitmapPanel::refreshInfo()
{
    // Setting the dither box below can raise its toggled signal. While this flag is up applyDither
    // returns at once; without it, merely showing a graphic could write to the setup and add an
    // undo step.
    const kelm::ScopedFlag updating(m_updating);
    GraphicInfoRecord record;
    GraphicModel* const model = m_model.get();
    const std::vector<int> rows = selectedRows();
    if (model != nullptr) {
        // Each graphic is folded into one record, so the labels and the dither box speak for the
        // whole selection. The record is finished even when no graphic was added.
        for (const int row : rows) {
            if (const kelm::GuardedPtr<Graphic> graphic = model->graphicAt(row))
                mergeGraphicInfo(record, graphicInfoOf(*graphic));
        }
    }
    finishGraphicInfo(record);
    m_info = record;

    m_fileName->setValue(record.fileName);
    m_resolution->setValue(record.resolution);
    m_size->setValue(record.size);
    m_whereUsed->setValue(record.whereUsed);
    // Graphics that disagree show the undetermined state, off shows unchecked, and every other
    // value of the record shows checked.
    m_dither16bpp->Set3StateValue(record.dither == DitherMixed ? wxCHK_UNDETERMINED
                                  : record.dither == DitherOff ? wxCHK_UNCHECKED
                                                               : wxCHK_CHECKED);
    updateButtons();
    const kelm::GuardedPtr<Graphic> current = currentGraphic();
    m_previewWindow->setBitmap(current ? current->bitmap() : wxNullBitmap);
}

void GraphicBitmapPanel::updateButtons()
{
    GraphicModel* const model = m_model.get();
    // The choice depends on two numbers alone, the selected rows and all rows; a missing model
    // counts as zero for both.
    const BitmapPanelButtons buttons =
        bitmapPanelButtons(static_cast<int>(selectedRows().size()), model != nullptr ? model->rowCount() : 0);
    m_deleteButton->Enable(buttons.deleteGraphics);
    m_replaceButton->Enable(buttons.replace);
    m_mergeButton->Enable(buttons.merge);
    m_importButton->Enable(buttons.import);
    m_exportButton->Enable(buttons.exportGraphics);
    m_deleteUnusedButton->Enable(buttons.deleteUnused);
}

// Selects again those of the given sources that are still in the model, at the rows they have now.
// If rows 1, 2 and 3 were selected and the source at row 2 was removed, the other two are found at
// rows 1 and 2. When none is left the selection becomes empty.
void GraphicBitmapPanel::keepSelected(const std::vector<kelm::GuardedPtr<GraphicSource>>& sources)
{
    GraphicModel* const model = m_model.get();
    if (model == nullptr)
        return;
    std::vector<int> rows;
    for (const kelm::GuardedPtr<GraphicSource>& source : sources) {
        const kelm::ModelIndex index = model->indexOfSource(source.get());
        if (source && index.isValid())
            rows.push_back(index.row());
    }
    selectRows(rows);
}

// Makes this source the whole selection and scrolls to it. A null source, or one the model does
// not hold, leaves the selection alone, so callers may pass the result of a load that gave
// nothing.
void GraphicBitmapPanel::selectSource(const GraphicSource* source)
{
    GraphicModel* const model = m_model.get();
    if (model == nullptr || source == nullptr)
        return;
    const kelm::ModelIndex index = model->indexOfSource(source);
    if (!index.isValid())
        return;
    selectRows({index.row()});
    m_graphicList->ensureSelectionVisible(m_graphicList->selection());
}

void GraphicBitmapPanel::deleteSelected()
{
    GraphicModel* const model = m_model.get();
    if (model == nullptr)
        return;
    // Collected before the first removal, because removing a graphic shifts the rows after it.
    const std::vector<kelm::GuardedPtr<GraphicSource>> sources = selectedSources();
    if (sources.empty())
        return;
    {
        // One scope around the loop makes the whole deletion a single undo step. It closes before
        // the selection is set again.
        const kelm::SetupUndoScope step(model->setup(), kelm::translate(L"Delete graphics"));
        for (const kelm::GuardedPtr<GraphicSource>& source : sources) {
            // Checked at each turn, since an earlier removal may have taken this source with it.
            if (!source)
                continue;
            if (const kelm::GuardedPtr<Graphic> graphic = source->graphicAt(0))
                graphic->remove();
        }
    }
    keepSelected(sources);
}

void GraphicBitmapPanel::replaceCurrent()
{
    const kelm::GuardedPtr<Graphic> graphic = currentGraphic();
    GraphicModel* const model = m_model.get();
    if (!graphic || model == nullptr)
        return;
    const kelm::String path = openImageFileDialog(graphic->file().path, this);
    // The dialog runs its own event loop, so the graphic can be gone when it returns, even though
    // it was checked above. An empty path means that nothing was chosen.
    if (path.empty() || !graphic)
        return;
    {
        const kelm::SetupUndoScope step(model->setup(), kelm::translate(L"Replace graphic"));
        graphic->replace(path);
    }
    refreshInfo();
}

void GraphicBitmapPanel::mergeSelected()
{
    GraphicModel* const model = m_model.get();
    const std::vector<kelm::GuardedPtr<GraphicSource>> sources = selectedSources();
    if (model == nullptr || sources.size() < 2)
        return;
    const kelm::GuardedPtr<GraphicBitmapPanel> self(this);
    kelm::GuardedPtr<GraphicSource> target;
    {
        // A local model holding just the selected sources, so the target can only be one of them.
        // It is declared before the dialog that uses it and therefore outlives it; the chosen
        // source is taken out while the dialog still exists.
        GraphicListModel choices(*model);
        for (const kelm::GuardedPtr<GraphicSource>& source : sources)
            choices.appendSource(source);
        GraphicPickerDialog dialog(this, choices, kelm::translate(L"Select Merge Graphic"), wxSize(0, 0));
        if (gui::presentModal(dialog) == GraphicPickerDialog::OkId)
            target = dialog.chosenSource();
    }
    // The panel, the chosen source or the model may have gone while the dialog was open. The
    // panel's own guard is tested first, because reading m_model needs a living panel.
    if (!self || !target || !m_model)
        return;
    const kelm::RCPtr<SetupItem> targetItem = target->item();
    if (!targetItem)
        return;
    {
        const kelm::SetupUndoScope step(model->setup(), kelm::translate(L"Merge graphics"));
        for (const kelm::GuardedPtr<GraphicSource>& source : sources) {
            // The target stays as it is; removing it would leave the moved references with nothing
            // to point at.
            if (!source || source.get() == target.get())
                continue;
            const kelm::GuardedPtr<Graphic> graphic = source->graphicAt(0);
            if (!graphic || !graphic->item())
                continue;
            // The references move before the graphic is removed, so its users are never left
            // without one. With A, B and C selected and B chosen, all that used A or C now uses B,
            // and then A and C are removed. The list of dependents is collected once, before the
            // first reference changes.
            for (const kelm::RCPtr<SetupItem>& referrer : graphic->item()->collectDependents())
                updateReference(*referrer, *targetItem);
            graphic->remove();
        }
    }
    selectSource(target.get());
}

void GraphicBitmapPanel::importGraphic()
{
    const std::shared_ptr<Setup> setup = this->setup();
    if (!setup)
        return;
    const kelm::String path = openImageFileDialog(kelm::String(), this);
    if (path.empty())
        return;
    kelm::GuardedPtr<GraphicSource> source;
    // The scope lives inside the try block, so a throwing load closes it before the handler shows
    // its box.
    try {
        const kelm::SetupUndoScope step(*setup, kelm::translate(L"Load graphic"));
        source = loadGraphicFile(path, *setup, this);
    } catch (const kelm::Exception& e) {
        msgbox::showErrorBox(e.message(), this);
        return;
    }
    selectSource(source.get());
}

void GraphicBitmapPanel::exportSelected()
{
    const std::vector<kelm::GuardedPtr<GraphicSource>> sources = selectedSources();
    // A single graphic gets a file dialog in which its name can be changed; several share a folder
    // and keep names derived from their own files.
    if (sources.size() == 1) {
        if (const kelm::GuardedPtr<Graphic> graphic = sources.front()->graphicAt(0))
            exportOne(graphic);
    } else if (sources.size() > 1) {
        exportSeveral(sources);
    }
}

void GraphicBitmapPanel::exportOne(const kelm::GuardedPtr<Graphic>& graphic)
{
    const kelm::String path = saveImageFileDialog(graphic->file().path, this);
    if (path.empty() || !graphic)
        return;
    kelm::String target = withImageExtension(path);
    // The dialog asked about the name without the extension; the file written is another.
    if (target != path && kelm::PathExists(target)) {
        msgbox::FileConflict conflict(target);
        // With one file there is no next one to go on to, so skipping is not offered.
        conflict.allowSkip = 0;
        const int answer = msgbox::askFileConflict(conflict, this);
        if (answer == wxID_CANCEL)
            return;
        // Cancel has already returned and the copy answer switches to the suggested free path; any
        // other answer writes over the existing file.
        if (answer == wxID_COPY)
            target = conflict.copyPath;
    }
    // The result is passed in the form reportExport takes: empty for success, otherwise the failed
    // path on its own line.
    reportExport(writeGraphicImage(*graphic, target) ? kelm::String() : target + L"\n");
}

void GraphicBitmapPanel::exportSeveral(const std::vector<kelm::GuardedPtr<GraphicSource>>& sources)
{
    // The folder from the user settings is where the dialog starts, and the dialog puts the user's
    // choice into the same variable.
    kelm::String folder = UserSettings::instance().value(ImageFolderSetting, kelm::Variant()).toString();
    if (!gui::runFolderDialog(folder, kelm::translate(L"Export multiple graphics to folder"), this))
        return;

    kelm::String failed;
    // The answer given with "Apply to all conflicts"; 0 while there is none.
    int keptAnswer = 0;
    for (const kelm::GuardedPtr<GraphicSource>& source : sources) {
        const kelm::GuardedPtr<Graphic> graphic = source ? source->graphicAt(0) : kelm::GuardedPtr<Graphic>();
        if (!graphic)
            continue;
        // The extension first: the file that would be written is the one to ask about.
        kelm::String target = withImageExtension(kelm::JoinPath(folder, exportTargetName(graphic->file().path)));
        if (kelm::PathExists(target)) {
            // Built anew for each file. With a copy answer kept for all conflicts, each file still
            // gets the copy path made for its own name.
            const msgbox::FileConflict conflict(target);
            int answer = keptAnswer;
            // A kept answer is used without asking. Zero can stand for none because the wxID
            // answers tested here are not zero.
            if (answer == 0) {
                bool applyToAll = false;
                answer = msgbox::askFileConflict(conflict, this, &applyToAll);
                if (applyToAll)
                    keptAnswer = answer;
            }
            // Cancel ends the loop, and files written before it stay in the folder. Ignoring
            // passes over this file alone and does not count as a failure.
            if (answer == wxID_CANCEL)
                break;
            if (answer == wxID_IGNORE)
                continue;
            if (answer == wxID_COPY)
                target = conflict.copyPath;
        }
        // The conflict box may have let the graphic go, so it is checked again; a graphic lost at
        // this point is listed as failed.
        if (!graphic || !writeGraphicImage(*graphic, target))
            failed += target + L"\n";
    }
    if (!failed.empty())
        msgbox::showErrorBox(kelm::translate(L"File export failed"), this);
    reportExport(failed);
}

// Takes the failed paths, one to a line, and an empty string as success. While boxes are
// suppressed the heading and the paths are kept together as the last error text, so a caller
// without a screen can still read which files failed.
void GraphicBitmapPanel::reportExport(const kelm::String& failed)
{
    if (failed.empty()) {
        tellUser(kelm::translate(L"Export successful"), wxOK | wxICON_INFORMATION, this);
        return;
    }
    const kelm::String message = kelm::translate(L"Graphic export failed:");
    if (msgbox::messageBoxSuppression() > 0) {
        msgbox::setLastErrorText(message + L"\n" + failed);
        return;
    }
    msgbox::showDetailedMessage(message, failed, msgbox::buttonsForFlags(wxOK));
}

void GraphicBitmapPanel::deleteUnused()
{
    GraphicModel* const model = m_model.get();
    if (model == nullptr)
        return;
    // The rows are walked to the end before anything is removed, as removal would shift the rows
    // still to be visited. The counted pointers keep the items alive once their parent has let
    // them go.
    std::vector<kelm::RCPtr<SetupItem>> unused;
    const int rows = model->rowCount();
    for (int row = 0; row < rows; ++row) {
        const kelm::RCPtr<SetupItem> item = model->itemAtRow(row);
        // Unused means still attached to the setup and with no dependents. An item used by even
        // one other item stays.
        if (item && item->isAttached() && item->collectDependents().empty())
            unused.push_back(item);
    }
    // Returning here keeps an empty step out of the undo history.
    if (unused.empty())
        return;
    const std::vector<kelm::GuardedPtr<GraphicSource>> selected = selectedSources();
    {
        const kelm::SetupUndoScope step(model->setup(), kelm::translate(L"Delete unused graphics"));
        for (const kelm::RCPtr<SetupItem>& item : unused)
            item->removeFromParent();
    }
    keepSelected(selected);
}

void GraphicBitmapPanel::applyDither()
{
    GraphicModel* const model = m_model.get();
    if (m_updating || model == nullptr)
        return;
    // The undetermined state counts as on; just a cleared box turns dithering off.
    const bool on = m_dither16bpp->Get3StateValue() != wxCHK_UNCHECKED;
    const std::vector<int> rows = selectedRows();
    {
        // All selected graphics take the same value in one undo step, even those that already had
        // it.
        const kelm::SetupUndoScope step(model->setup(), kelm::translate(L"Set graphic dithering mode"));
        for (const int row : rows) {
            const kelm::GuardedPtr<Graphic> graphic = model->graphicAt(row);
            if (graphic && graphic->item())
                graphic->setDither(on);
        }
    }
    // The record is built again from the graphics, so a box that showed mixed values now shows
    // what they hold.
    refreshInfo();
}

} // namespace images
