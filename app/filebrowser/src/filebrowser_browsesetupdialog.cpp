/*
 * Runs a modal file dialog whose choice is either checked here or taken from the system's own file
 * dialog. The tool bar steers the browser panel, and the panel's signals come back to update the
 * current favourite, the notes and the accept step. An accepted name passes through selectedPath
 * and acceptStep before the dialog may end, while the system dialog's answer ends it directly.
 * Settings refer to the child windows, so they are loaded after those are built and saved before
 * they go.
 */
#include "filebrowser_browsesetupdialog.h"

#include "filebrowser_browserpanel.h"
#include "filebrowser_browsertoolbar.h"
#include "filebrowser_browserules.h"
#include "filebrowser_favourites.h"
#include "filebrowser_freezescope.h"

#include "document/setup_notes.h"
#include "settings_appservices.h"

#include "base/kelm_stringarg.h"
#include "core/kelm_guardedobject.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/dialogs/kelm_gui_wx_filedialog.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "gui/app/kelm_gui_wx_panel.h"
#include "gui/edits/kelm_gui_wx_richtextedit.h"
#include "gui/layout/kelm_gui_wx_splitter.h"
#include "gui/edits/kelm_gui_wx_textedit.h"
#include "system/kelm_fileinfo.h"
#include "system/kelm_path.h"
#include "xml/kelm_archivexml.h"

#include <wx/filedlg.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <exception>
#include <memory>

namespace kelm::gui::wx {

namespace {

constexpr int Stacked = 0;

// The browser's state as one XML text; a text that does not parse leaves the splitters as
// they were built rather than failing the dialog.
class BrowserStateSetting : public SettingsPropertySerializeXml
{
public:
    using SettingsPropertySerializeXml::SettingsPropertySerializeXml;

    void apply(const Variant& value) override
    {
        // Only exceptions derived from std::exception are swallowed; others still reach the
        // caller.
        try {
            SettingsPropertySerializeXml::apply(value);
        } catch (const std::exception&) {
            // The defaults stay.
        }
    }
};

} // namespace

// The order matters: the widgets must exist before filters, paths or signals touch them, and
// m_saving must be set before build reads it. The signals are connected after the starting folder
// is set, so whatever the panel emits during that first move does not reach these handlers.
BrowseSetupDialog::BrowseSetupDialog(wxWindow* parent, const String& title, int mode, const String& initialPath,
                                     std::uint16_t displayType)
    : Dialog(parent, title, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER, L"BrowseSetupDialog"),
      m_mode(mode), m_saving(isSavingMode(mode))
{
    build(title);
    // Kept as well as handed to the tool bar, because the system dialog is later given the same
    // text as its wildcard.
    m_filterText = browseFilterText(mode, displayType);
    m_toolBar->setFilters(m_filterText);

    SetSize(dpiScaleSize(this, wxSize(Width, Height)));
    CentreOnParent(wxBOTH);

    setInitialPath(initialPath.empty() ? lastSetupFolder() : initialPath);

    m_systemButton->clicked.connect(this, [this] { handOverToSystemDialog(); });
    m_acceptButton->clicked.connect(this, [this] { acceptChoice(); });
    m_browser->accepted.connect(this, [this] { acceptChoice(); });
    m_browser->locationChanged.connect(this, [this](const ShellPath& path) { m_toolBar->locationChanged(path); });
    m_browser->selectionChanged.connect(this, &BrowseSetupDialog::onSelectionChanged);

    // Loaded last, so that a stored geometry or splitter position replaces the default size and
    // layout set above.
    addSettings();
    m_settings.loadFromApp();
}

BrowseSetupDialog::~BrowseSetupDialog()
{
    // The child windows are still alive here, since the wxWindow base destroys them only after
    // this body; the settings read their state from them. The disconnects then keep the panel from
    // calling into a dialog whose own members are already gone.
    m_settings.saveToApp();
    m_browser->accepted.disconnectReceiver(this);
    m_browser->locationChanged.disconnectReceiver(this);
    m_browser->selectionChanged.disconnectReceiver(this);
}

void BrowseSetupDialog::build(const String& /*title*/)
{
    m_toolBar = new FileBrowserToolBar(this);
    m_toolBar->setFavouritesFolder(FavouriteLinks::setupFavouritesFolder());

    m_notesSplitter = new Splitter(this);
    // The browser and the notes panel are children of the splitter, not of the dialog, because a
    // splitter lays out its own children.
    m_browser = new FileBrowserPanel(m_notesSplitter);
    m_notesPanel = new Panel(m_notesSplitter, L"BrowseSetupNotes");
    auto* const notesLabel = new Label(m_notesPanel, translate(L"Notes"));
    // Notes can be typed only when saving; when opening, the box just shows those of the selected
    // file.
    m_notes = new RichTextEdit(m_notesPanel, String(), wxRE_MULTILINE | (m_saving ? 0 : wxRE_READONLY));
    auto* const notesColumn = new wxBoxSizer(wxVERTICAL);
    notesColumn->Add(notesLabel, 0);
    notesColumn->Add(m_notes, 1, wxEXPAND);
    m_notesPanel->SetSizer(notesColumn);
    m_notesSplitter->split(m_browser, m_notesPanel, Stacked);
    m_notesSplitter->setSashPositions(-1, dpiScale(this, NotesHeight));

    // The tool bar needs its panel before build makes the tools, and the panel could not exist
    // before the splitter did.
    m_toolBar->setPanel(m_browser);
    m_toolBar->build();

    m_systemButton = new Button(this, translate(L"OS File Dialog"));
    m_acceptButton = new Button(this, translate(acceptButtonText(m_mode)));
    m_cancelButton = createCancelButton(this, translate(L"&Cancel"));
    // As the default button it also answers Enter when the focused control does not handle that
    // key itself.
    m_acceptButton->SetDefault();

    const int padding = dpiScale(this, standardPadding());
    auto* const buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(m_systemButton, 0);
    buttons->AddStretchSpacer(1);
    buttons->Add(m_acceptButton, 0);
    buttons->AddSpacer(padding);
    buttons->Add(m_cancelButton, 0);

    auto* const column = new wxBoxSizer(wxVERTICAL);
    column->Add(m_toolBar, 0, wxEXPAND);
    // Proportion 1 gives the splitter all the spare height; the tool bar and the button row keep
    // their own.
    column->Add(m_notesSplitter, 1, wxEXPAND);
    column->Add(buttons, 0, wxEXPAND | wxALL, padding);
    SetSizer(column);
}

void BrowseSetupDialog::addSettings()
{
    // All saving modes share one prefix, so exporting a package and saving a setup remember the
    // same layout, apart from opening.
    const String prefix = browseSettingsPrefix(m_mode);
    // Kept for the older versions that read it; folders are always shown now.
    m_settings.addLambda(
        prefix + L"show_folders", [] { return Variant(true); }, [](const Variant&) {});
    m_settings.add(geometrySetting(prefix + L"geometry"));
    m_settings.add(m_notesSplitter->stateSetting(prefix + L"splitter/notes"));
    // The lambda holds a plain pointer to the panel, so this setting may be applied or saved only
    // while the panel lives.
    FileBrowserPanel* const browser = m_browser;
    m_settings.add(std::make_shared<BrowserStateSetting>(prefix + L"browser",
                                                         [browser](ArchiveXml& archive) { browser->serialize(archive); }));
}

int BrowseSetupDialog::ShowModal()
{
    TextEdit* const name = m_browser->nameField();
    // Done before the base call, which does not return until the dialog ends; selecting the text
    // lets typing replace a suggested name.
    name->SetFocus();
    name->SelectAll();
    return Dialog::ShowModal();
}

void BrowseSetupDialog::setInitialPath(const String& path)
{
    if (path.empty())
        return;
    String folder = path;
    String name;
    // Whatever is not an existing folder is split as a file path, so a file yet to be saved still
    // opens its folder and fills in its name.
    if (!DirectoryExists(path)) {
        folder = ParentFolder(path);
        name = FileNameOf(path);
    }
    if (!folder.empty())
        m_browser->goToFolderText(folder, true);
    // ChangeValue sets the text without sending a text event, unlike SetValue.
    if (!name.empty())
        m_browser->nameField()->ChangeValue(name.c_str());
}

String BrowseSetupDialog::selectedPath() const
{
    // When opening, the name gets no extension, so the file looked for is the one typed.
    if (!m_saving)
        return m_browser->selectedPath(String());
    const String& extension = m_browser->defaultExtension();
    // The panel's extension comes without its dot; an empty one stays empty, so that no lone "."
    // is appended.
    return m_browser->selectedPath(extension.empty() ? String() : String(L".") + extension);
}

String BrowseSetupDialog::currentFolder() const
{
    return m_browser->location().getFileSystemPath();
}

long BrowseSetupDialog::systemDialogStyle() const noexcept
{
    // These styles make the system dialog do the checks that acceptChoice does here, as its answer
    // does not pass through that method.
    return m_saving ? (wxFD_SAVE | wxFD_OVERWRITE_PROMPT) : (wxFD_OPEN | wxFD_FILE_MUST_EXIST);
}

String BrowseSetupDialog::notes() const
{
    return m_notes->text();
}

void BrowseSetupDialog::setNotes(const String& text)
{
    m_notes->setValue(text);
}

void BrowseSetupDialog::setFilterText(const String& text)
{
    m_filterText = text;
    m_toolBar->setFilters(text);
}

void BrowseSetupDialog::onSelectionChanged(const ShellPath& path)
{
    const wxBusyCursor busy;
    const FreezeScope frozen(*this);
    if (!path.isFile()) {
        m_notes->setValue(String());
        return;
    }
    // A file selected while saving leaves the box alone, so notes typed for the new file are not
    // replaced by those of an old one.
    if (m_saving)
        return;
    m_notes->setValue(readSetupFileNotes(path.getFileSystemPath()));
}

void BrowseSetupDialog::acceptChoice()
{
    const String typed(m_browser->nameField()->GetValue());
    // A wildcard filters the list as Enter in the name field does: it never names a file,
    // and the accept button must not open or write one called "*".
    if (hasWildcard(typed)) {
        m_browser->onNameEntered();
        return;
    }
    // An empty name is not resolved to a path at all; acceptStep gets nameEmpty and nothing
    // happens.
    const String path = typed.empty() ? String() : selectedPath();
    const bool folder = !path.empty() && DirectoryExists(path);
    // PathExists is asked only once the path is known not to be a folder, so folder and file are
    // never both true.
    const bool file = !folder && !path.empty() && PathExists(path);
    switch (acceptStep(typed.empty(), folder, file, m_saving)) {
    case AcceptStep::Nothing:
        return;
    case AcceptStep::EnterFolder:
        m_browser->goToFolderText(path, false);
        // The name would otherwise name the folder again under itself.
        m_browser->nameField()->ChangeValue(wxString());
        return;
    case AcceptStep::AskOverwrite: {
        // The file that would be written, with the extension the typed name was given.
        const String question = translate(L"\"%1\" already exists.  Overwrite?").arg(FileNameOf(path));
        // Any answer but Yes leaves the dialog open with the name as typed, ready to be changed.
        if (msgbox::AppMessageBox(question, wxYES_NO | wxICON_QUESTION, this) == wxID_YES)
            endDialog(wxID_OK);
        return;
    }
    case AcceptStep::Accept:
        endDialog(wxID_OK);
        return;
    case AcceptStep::RefuseMissing:
        msgbox::showWarningBox(translate(L"Selected file does not exist."), wxOK, this);
        return;
    }
}

void BrowseSetupDialog::handOverToSystemDialog()
{
    FileDialogOptions options;
    options.title = String(GetTitle());
    options.directory = currentFolder();
    // Only the file name goes here, as the folder is passed separately; after the run, path holds
    // the user's choice.
    options.path = FileNameOf(selectedPath());
    options.wildcard = m_filterText;
    options.style = systemDialogStyle();
    // The dialog may be destroyed while the system dialog runs or the browser navigates, so self
    // is tested after each before a member is used.
    const GuardedPtr<BrowseSetupDialog> self(this);
    // Hidden by the window itself: hiding a modal dialog the usual way would end it with
    // Cancel before the system dialog has answered.
    wxTopLevelWindow::Show(false);
    // Cancelling the system dialog therefore cancels this one too, instead of bringing it back.
    int result = wxID_CANCEL;
    try {
        if (runFileDialog(options, this) && self) {
            result = wxID_OK;
            // A file to be saved does not exist yet: its folder is what the browser can show.
            ShellPath chosen = ShellPath::fromParsingName(options.path);
            if (!chosen.isValid())
                chosen = ShellPath::fromParsingName(ParentFolder(options.path));
            m_browser->navigateTo(chosen);
            // The name is set after the move, so that it is the chosen file's name that stays in
            // the field for selectedPath.
            if (self)
                m_browser->nameField()->ChangeValue(FileNameOf(options.path).c_str());
        }
    } catch (...) {
        // The window is hidden by now, so the modal loop must be ended before the exception goes
        // on. If the failure came while navigating, result is already wxID_OK and the dialog ends
        // with that.
        if (self)
            endDialog(result);
        throw;
    }
    if (self)
        endDialog(result);
}

} // namespace kelm::gui::wx
