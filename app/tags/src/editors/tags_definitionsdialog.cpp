/*
 * Edits the setup's tag definitions in a grid and returns the selected names to a tag picker. The
 * grid shows m_proxy, which adds an insertion row after the rows of m_definitions, so a row number
 * at or past m_definitions.rowCount() means "new tag" throughout. The dialog is its own editor
 * factory: createEditor connects each text edit to onEditorCommit, which leads to defineNewTag for
 * the insertion row. Removal works on names rather than rows and forms one undo step.
 * runTagsDefinitionsDialog creates the dialog, runs it and reads the selection before destroying
 * it.
 */
#include "editors/tags_definitionsdialog.h"

#include "editors/tags_namevalidator.h"
#include "editors/tags_tagseditor.h"

#include "document/setup_setup.h"
#include "screens/setup_tagdefinitions.h"

#include "base/kelm_stringarg.h"
#include "core/kelm_guardedobject.h"
#include "gui/app/kelm_gui_wx_app.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"
#include "gui/edits/kelm_gui_wx_textedit.h"
#include "gui/grid/kelm_gui_gridinput.h"
#include "gui/grid/kelm_gui_wx_abstractgrid.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/grid/kelm_gui_wx_modeltraitsrenderer.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/messages/kelm_gui_wx_taskdialog.h"
#include "model/kelm_setupundoscope.h"

#include <wx/sizer.h>
#include <wx/weakref.h>

#include <algorithm>
#include <memory>

namespace tags {

using namespace kelm::gui::wx;

namespace {

constexpr int RemoveAnywayId = wxID_HIGHEST + 1;

} // namespace

// The dialog keeps references to the setup and to its definitions model, so the setup has to
// outlive it.
TagsDefinitionsDialog::TagsDefinitionsDialog(wxWindow* parent, Setup& setup)
    : Dialog(parent, kelm::translate(L"Edit Tag Definitions"),
             wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      m_setup(setup), m_definitions(tagDefinitionsOf(setup))
{
    // The proxy gets its source before the editor gets the proxy, so the grid starts with the rows
    // in place.
    m_proxy.setSourceModel(&m_definitions);
    wxBoxSizer* list = m_editor.createGrid(this, EditorAddButton | EditorRemoveButton | EditorStretchLastColumn);
    m_editor.setModel(&m_proxy);
    m_renderer = m_definitions.createRenderer();
    if (m_renderer)
        m_editor.setCellRenderer(gridRendererOf(m_renderer));
    m_editor.setEditorFactory(this);
    AbstractModelGrid* const view = grid();
    view->setSelectionUnit(kelm::gui::SelectionUnit::Rows);
    view->setSelectionMode(kelm::gui::SelectionMode::Extended);

    const int padding = standardPadding();
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(list, 1, wxEXPAND | wxALL, padding);
    Button* ok = createOkButton(this);
    column->Add(ok, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, padding);
    SetSizer(column);
    SetSize(dpiScaleSize(this, wxSize(320, 540)));

    if (Button* add = m_editor.button(AddSlot))
        add->clicked.connect(this, [this] { beginNewTag(); });
    if (Button* remove = m_editor.button(RemoveSlot))
        remove->clicked.connect(this, [this] { removeSelected(); });
    view->activated.connect(this, [this](const kelm::ModelIndex& index) { onItemActivated(index.row()); });
    view->Bind(wxEVT_KEY_DOWN, &TagsDefinitionsDialog::onKeyDown, this);

    m_settings.add(geometrySetting(kelm::String(L"TagsDefinitionsDialog/geometry")));
    if (App* app = App::instance())
        m_settings.load(app->userSettings());
}

// Settings are saved however the dialog was closed. The grid is a child window and is destroyed by
// the base class after the members, m_proxy among them, so the model is detached here first.
TagsDefinitionsDialog::~TagsDefinitionsDialog()
{
    if (App* app = App::instance())
        m_settings.save(app->userSettings());
    m_editor.setModel(nullptr);
}

wxWindow* TagsDefinitionsDialog::createEditor(wxWindow* parent, kelm::Model& model, const kelm::ModelIndex& index,
                                              const ModelEditorStyle& /*style*/, kelm::ModelEditorHost* /*host*/)
{
    const kelm::String text = model.displayText(index, kelm::ValueRole::DisplayText);
    auto* edit = new TextEdit(parent, text);
    edit->setValidator(kelm::makeRC<TagNameValidator>());
    // The row is captured as a plain number, so the handler does not depend on the index staying
    // valid.
    const int row = index.row();
    edit->editingFinished.connect(this, [this, row](const kelm::String& committed) { onEditorCommit(committed, row); });
    return edit;
}

void TagsDefinitionsDialog::onKeyDown(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_DELETE) {
        removeSelected();
        // Returning without Skip keeps Delete from the grid, even when nothing is selected.
        return;
    }
    event.Skip();
}

void TagsDefinitionsDialog::onItemActivated(int row)
{
    if (row >= 0 && row < m_definitions.rowCount())
        tagActivated.emit(m_definitions.nameAt(row));
}

// A selection may name a row more than once, so rows already seen are left out. With 3
// definitions, selected rows 2, 2, 0, 3 give the names of rows 2 and 0; row 3 is the insertion
// row.
std::vector<kelm::String> TagsDefinitionsDialog::selectedTagNames() const
{
    std::vector<kelm::String> names;
    AbstractModelGrid* const view = grid();
    if (!view)
        return names;
    const kelm::ModelSelection& selection = view->selection();
    std::vector<int> seen;
    for (std::size_t at = 0; at < selection.size(); ++at) {
        const int row = selection.at(static_cast<std::ptrdiff_t>(at)).row();
        if (row < 0 || row >= m_definitions.rowCount() || std::find(seen.begin(), seen.end(), row) != seen.end())
            continue;
        seen.push_back(row);
        names.push_back(m_definitions.nameAt(row));
    }
    return names;
}

void TagsDefinitionsDialog::beginNewTag()
{
    AbstractModelGrid* const view = grid();
    // Asked for afresh on each call, because defineNewTag may just have added a row.
    const kelm::ModelIndex placeholder = m_proxy.placeholderIndex();
    if (!view || !placeholder.isValid())
        return;
    view->setSelection(kelm::ModelSelection(placeholder));
    view->editCurrent(1);
}

// With 3 definitions, a commit from row 3 defines a tag, while one from rows 0 to 2 is discarded.
// Blank text does nothing and does not close the editor.
void TagsDefinitionsDialog::onEditorCommit(const kelm::String& text, int row)
{
    kelm::String name = text;
    name.trimBoth();
    if (name.empty())
        return;
    if (row < 0 || row >= m_definitions.rowCount()) {
        defineNewTag(name);
        return;
    }
    // Existing definitions keep their names.
    m_editor.closeEditor(kelm::CloseEditorAction::Cancel);
}

void TagsDefinitionsDialog::defineNewTag(const kelm::String& name)
{
    if (m_definitions.isDefined(name)) {
        // The editor is closed before the message opens, and the duplicate text is dropped.
        m_editor.closeEditor(kelm::CloseEditorAction::Cancel);
        showTagError(kelm::translate(L"The tag '%0' has already been defined.").arg(name), this);
        return;
    }
    m_definitions.defineTag(name);
    // Cancel, because defineTag has already stored the name and the editor has nothing left to
    // write. The insertion row is then opened again, so several tags can be typed in a row.
    m_editor.closeEditor(kelm::CloseEditorAction::Cancel);
    beginNewTag();
}

void TagsDefinitionsDialog::removeSelected()
{
    const std::vector<kelm::String> names = selectedTagNames();
    if (names.empty())
        return;
    std::vector<kelm::String> users;
    bool used = false;
    // isTagUsed stands left of the || so that it runs for every name and goes on collecting users;
    // the other way round, the first used tag would end the collecting.
    for (const kelm::String& name : names)
        used = m_definitions.isTagUsed(name, &users) || used;
    if (used) {
        TaskDialog::Config config;
        config.title = kelm::translate(L"Tags are in use");
        config.icon = FindPng("big_warning.png");
        config.mainInstruction = kelm::translate(L"The tag(s) selected for removal are being used by items in the setup:");
        // Up to 5 users are listed one per line; 6 give "Used by 6 items".
        config.content = users.size() < 6
                             ? kelm::joinStrings(users, kelm::String(L"\n"))
                             : kelm::String(kelm::translate(L"Used by %0 items").arg(static_cast<int>(users.size())));
        addTaskButton(config.commandLinks, RemoveAnywayId, kelm::translate(L"Remove tags anyway"), 0, 0,
                      findIcon("cross.png"), kelm::translate(L"Remove the tag definitions and any references in the setup."));
        addTaskButton(config.buttons, wxID_CANCEL, kelm::String());
        const wxWeakRef<TaskDialog> dialog(new TaskDialog(this, config));
        const int answer = presentModal(*dialog);
        if (dialog)
            dialog->Destroy();
        if (answer != RemoveAnywayId)
            return;
    }
    // Opened only after the question, so cancelling leaves no undo step. Removing "a" and "b" is
    // recorded as "Remove Tags: a;b".
    const kelm::SetupUndoScope scope(m_setup,
                                     kelm::String(kelm::translate(L"Remove Tags: %0").arg(kelm::joinStrings(names, kelm::String(L";")))));
    for (const kelm::String& name : names)
        m_definitions.deleteTag(name);
}

std::optional<std::vector<kelm::String>> runTagsDefinitionsDialog(wxWindow* parent, const std::any& tagSet)
{
    // The pointer form of any_cast gives null for another type instead of throwing; that and an
    // expired setup both return nothing.
    const auto* weak = std::any_cast<std::weak_ptr<Setup>>(&tagSet);
    // This shared pointer keeps the setup alive while the dialog is up.
    const std::shared_ptr<Setup> setup = weak ? weak->lock() : nullptr;
    if (!setup)
        return std::nullopt;
    const wxWeakRef<TagsDefinitionsDialog> dialog(new TagsDefinitionsDialog(parent, *setup));
    TagsDefinitionsDialog* const shown = dialog.get();
    // Activating a definition row chooses the selected tags.
    shown->tagActivated.connect(shown, [shown](const kelm::String&) { shown->endDialog(wxID_OK); });
    const int result = presentModal(*shown);
    std::optional<std::vector<kelm::String>> names;
    // OK with no definition selected gives an empty list, which differs from the nullopt of a
    // cancelled dialog.
    if (dialog && result == wxID_OK)
        names = dialog->selectedTagNames();
    if (dialog)
        dialog->Destroy();
    return names;
}

} // namespace tags
