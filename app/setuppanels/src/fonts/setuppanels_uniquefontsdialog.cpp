/*
 * Shows the distinct fonts of one setup in a grid and applies edits, pastes and deletions of a
 * font to that setup. The commands do not write to the list: they change the setup, its root item
 * reports this to onSetupNodeEvent(), and a posted refresh() rebuilds m_fonts. A row is therefore
 * good only until the next refresh, and commands copy the font out of it before they work with it.
 * Without a setup the list is empty and the commands return early.
 */
#include "fonts/setuppanels_uniquefontsdialog.h"

#include "fonts/setuppanels_fonteditor.h"
#include "fonts/setuppanels_fontlocationdialog.h"

#include "editor/channeleditors_sensorclipboard.h"
#include "helpids_tables.h"
#include "settings_dialogbuttons.h"
#include "settings_usersettings.h"

#include "document/setup_setup.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "core/kelm_messagedelegate.h"
#include "core/kelm_messagedelegateserver.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/commands/kelm_gui_wx_menu.h"
#include "gui/edits/kelm_gui_wx_textedit.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/commands/kelm_gui_wx_helpid.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "xml/kelm_settingsproperty.h"

#include <wx/sizer.h>
#include <wx/utils.h>

#include <utility>

namespace gui = kelm::gui::wx;
using kelm::GaugeFont;
using kelm::String;

namespace {

// Unscaled sizes; build() passes them through dpiScaleSize().
constexpr int Width = 400;
constexpr int Height = 600;
// The constructor loads and the destructor saves under this key, so renaming it loses the geometry
// users have stored.
constexpr const wchar_t* GeometryKey = L"UniqueFontsDialog/geometry";

void reportError(const String& text, wxWindow* parent)
{
    gui::msgbox::showErrorBox(text, parent);
}

} // namespace

UniqueFontsDialog::UniqueFontsDialog(wxWindow* parent, std::shared_ptr<Setup> setup)
    : Dialog(parent, kelm::translate(L"Unique Fonts"), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, L"UniqueFontsDialog"),
      m_setup(std::move(setup))
{
    // Closing destroys the dialog, so it belongs on the heap, and a plain pointer to it goes stale
    // at that moment.
    setDestroyOnClose(true);
    build();
    if (m_setup) {
        // Kept as a member because the destructor has to remove the listener from this very item.
        // Without a root item the dialog does not listen.
        m_listened = m_setup->rootItem();
        if (m_listened)
            m_listened->addListener(this);
    }
    refresh();
    // Loaded after build(), so that a stored geometry can replace the default size and the
    // centring set there.
    kelm::SettingsProperties settings;
    settings.add(geometrySetting(GeometryKey));
    settings.loadFromApp();
}

UniqueFontsDialog::~UniqueFontsDialog()
{
    kelm::SettingsProperties settings;
    settings.add(geometrySetting(GeometryKey));
    settings.saveToApp();
    if (m_listened)
        m_listened->removeListener(this);
    // The grid is a child and outlives the list it shows.
    m_grid->setModel(nullptr);
}

void UniqueFontsDialog::build()
{
    const auto& ids = app::helpIds().UniqueFontsDialog;
    m_grid = new gui::ModelGrid(this);   // the dialog's child
    m_grid->setStretchLastColumn(true);
    m_grid->setModel(&m_fonts);
    gui::AssignHelpId(*ids.fonts, m_grid);
    m_grid->SetToolTip(kelm::translate(L"Unique fonts used in the setup"));

    // The buttons are children of the dialog, which deletes them; the members that point to them
    // own nothing.
    const auto button = [this](const char* icon, const wchar_t* label, const kelm::HelpIdData& id, const wchar_t* tip) {
        auto* const made = new gui::Button(this, gui::findIcon(icon), kelm::translate(label));
        gui::AssignHelpId(id, made);
        if (tip != nullptr)
            made->SetToolTip(kelm::translate(tip));
        return made;
    };
    m_edit = button("format-italic.png", L"&Edit", *ids.editButton, L"Edit the selected font");
    m_copy = button("copy.png", L"&Copy", *ids.copyButton, L"Copy the selected font to the clipboard");
    m_paste = button("paste.png", L"&Paste", *ids.pasteButton, L"Replace the selected item with the font on the clipboard");
    m_find = button("search.png", L"&Find", *ids.findButton,
                    L"Find the first gauge that uses the font, or the first screen when no gauge uses it");
    gui::Button* const ok = createOkButtonWithIcon(this);
    gui::AssignHelpId(*ids.okButton, ok);
    // The gauge font dialog edits; until its library installs it there is nothing to open.
    m_edit->Enable(static_cast<bool>(setuppanels::gaugeFontEditor()));

    const int border = gui::dpiScale(this, 5);
    // Two by two: the four fit the dialog's width, which one row of them would not.
    auto* const buttons = new wxGridSizer(2, 2, border, border);
    for (gui::Button* const each : {m_edit, m_copy, m_paste, m_find})
        buttons->Add(each, 0, wxEXPAND);
    auto* const closing = new wxBoxSizer(wxHORIZONTAL);
    closing->AddStretchSpacer();
    closing->Add(ok, 0);
    auto* const sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_grid, 1, wxEXPAND | wxALL, border);
    sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, border);
    sizer->Add(closing, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, border);
    SetSizer(sizer);
    SetSize(gui::dpiScaleSize(this, wxSize(Width, Height)));
    Centre();

    // The button and the grid's activation both end in editFont(), which checks the row, so the -1
    // of an empty selection does nothing.
    m_edit->clicked.connect(this, [this] { editFont(currentRow()); });
    m_copy->clicked.connect(this, [this] { copyFont(); });
    m_paste->clicked.connect(this, [this] { pasteFont(); });
    m_find->clicked.connect(this, [this] { findFont(); });
    m_grid->activated.connect(this, [this](const kelm::ModelIndex& index) { editFont(index.row()); });
    Bind(wxEVT_CONTEXT_MENU, &UniqueFontsDialog::onContextMenu, this);
}

void UniqueFontsDialog::refresh()
{
    const kelm::RCPtr<SetupItemImpl> setupItem = m_setup ? m_setup->setupItem() : nullptr;
    // replaceFonts() leaves an equal list alone, so a setup event that changes no font causes no
    // model reset.
    setuppanels::replaceFonts(m_fonts, setupItem ? setuppanels::distinctFonts(*setupItem) : std::vector<GaugeFont>{});
}

void UniqueFontsDialog::onSetupNodeEvent(const SetupNodeEvent& /*event*/)
{
    // Events collapse into one refresh: of ten that arrive before the posted call runs, the first
    // sets the flag and posts, and the other nine return here.
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    // The posted call can run after the dialog has gone, so it holds a guarded pointer in place of
    // this.
    const kelm::GuardedPtr<UniqueFontsDialog> self(this);
    kelm::MessageDelegateServer::instance().post(kelm::makeMessageDelegate([self] {
        if (!self)
            return;
        // Cleared before refresh(), so that an event arriving during the rebuild posts another
        // one.
        self->m_refreshPending = false;
        self->refresh();
    }));
}

int UniqueFontsDialog::currentRow() const
{
    const kelm::ModelIndex current = m_grid->selection().current();
    return current.isValid() ? current.row() : -1;
}

void UniqueFontsDialog::selectRow(int row)
{
    // A row outside the list clears the selection, so the -1 from currentRow() can be passed in as
    // it is.
    if (row < 0 || row >= m_fonts.rowCount())
        m_grid->clearSelection();
    else
        m_grid->setSelection(kelm::ModelSelection(kelm::ModelIndex(row, 0)));
}

// Returns a copy, which stays usable when a refresh replaces the rows. Without a current row it is
// a default GaugeFont; callers test isValid() before they use the result.
GaugeFont UniqueFontsDialog::selectedFont() const
{
    const int row = currentRow();
    if (row < 0 || row >= m_fonts.rowCount())
        return GaugeFont();
    return m_fonts.rowAt(row);
}

void UniqueFontsDialog::editFont(int row)
{
    // Tested here although the button is disabled without an editor, because activating a grid row
    // leads here as well.
    const setuppanels::GaugeFontEditor& editor = setuppanels::gaugeFontEditor();
    if (!editor || !m_setup || row < 0 || row >= m_fonts.rowCount())
        return;
    const GaugeFont font = m_fonts.rowAt(row);
    if (!font.isValid())
        return;
    const std::optional<GaugeFont> edited = editor(this, kelm::translate(L"Edit Font"), font, m_setup);
    if (edited)
        updateFonts(row, *edited);
}

void UniqueFontsDialog::updateFonts(int row, const GaugeFont& font)
{
    if (!m_setup || row < 0 || row >= m_fonts.rowCount())
        return;
    // A copy: the refresh the edit causes may replace the row.
    const GaugeFont old = m_fonts.rowAt(row);
    setuppanels::updateFontDefinitions(*m_setup, old, font);
}

void UniqueFontsDialog::copyFont()
{
    const GaugeFont font = selectedFont();
    if (!font.isValid())
        return;
    // Shown while the XML is built and handed to the clipboard; it ends with the function, also
    // when either step throws.
    const wxBusyCursor busy;
    try {
        gui::copyTextToClipboard(setuppanels::fontClipboardText(font));
    } catch (...) {
        // Copy has no failure to show: the clipboard keeps what it had.
    }
}

void UniqueFontsDialog::pasteFont()
{
    const int row = currentRow();
    if (!selectedFont().isValid())
        return;
    try {
        std::optional<GaugeFont> pasted;
        {
            // The inner block ends the busy cursor before the setup is changed or an error box
            // opens.
            const wxBusyCursor busy;
            const std::optional<String> text = readClipboardText();
            // No readable text ends the paste without a message, and so does text without the font
            // prefix, which leaves pasted empty. Text that has the prefix but cannot be read as a
            // font ends in the error box.
            if (!text)
                return;
            pasted = setuppanels::fontFromClipboardText(*text);
        }
        if (pasted)
            updateFonts(row, *pasted);
    } catch (const std::exception& error) {
        reportError(String::fromUtf8(error.what()), this);
    }
}

bool UniqueFontsDialog::findFont()
{
    const GaugeFont font = selectedFont();
    const kelm::RCPtr<SetupItemImpl> setupItem = m_setup ? m_setup->setupItem() : nullptr;
    if (!font.isValid() || !setupItem)
        return false;
    // A gauge that cannot be shown is passed over and the next one tried; the screens get their
    // turn only when no gauge could be shown.
    for (const kelm::RCPtr<SetupItem>& gauge : setuppanels::gaugesWithFont(*setupItem, font)) {
        if (showSetupItemInFrame(gauge))
            return true;
    }
    for (const kelm::RCPtr<SetupItem>& page : setuppanels::pagesWithFont(*setupItem, font)) {
        if (showSetupItemInFrame(page))
            return true;
    }
    return false;
}

void UniqueFontsDialog::listAssociatedGauges()
{
    const GaugeFont font = selectedFont();
    const kelm::RCPtr<SetupItemImpl> setupItem = m_setup ? m_setup->setupItem() : nullptr;
    if (!font.isValid() || !setupItem)
        return;
    std::vector<FontLocationRow> rows = setuppanels::fontLocations(*setupItem, font);
    // Can be empty when the setup has changed and the posted refresh() has not run yet; no window
    // opens then.
    if (rows.empty())
        return;
    // A snapshot: it is filled once, and later refreshes of this dialog do not reach it. It is
    // held shared because Show() returns at once and the window goes on using the list after this
    // call.
    auto locations = std::make_shared<FontLocationModel>();
    locations->rows().assign(rows.begin(), rows.end());
    auto* const dialog = new FontLocationDialog(this, kelm::translate(L"Associated Gauges / Screens"), locations);
    dialog->setDestroyOnClose(true);
    m_locationDialog = dialog;
    dialog->Show();
}

void UniqueFontsDialog::deleteAssociatedGauges()
{
    const GaugeFont font = selectedFont();
    // Runs without asking first. Only gauges go, so the font stays in the list if a screen itself
    // uses it.
    if (font.isValid() && m_setup)
        setuppanels::deleteGaugesWithFont(*m_setup, font);
}

std::unique_ptr<gui::MenuPopup> UniqueFontsDialog::contextMenu()
{
    // The entries look up the selected font when they are chosen, not when the menu is built.
    auto menu = std::make_unique<gui::MenuPopup>();
    menu->append(kelm::translate(L"List associated gauges"), [this] { listAssociatedGauges(); });
    menu->append(kelm::translate(L"Delete all associated gauges"), [this] { deleteAssociatedGauges(); });
    return menu;
}

void UniqueFontsDialog::onContextMenu(wxContextMenuEvent& /*event*/)
{
    // PopupMenu() does not take ownership and returns once the menu is closed, so the local
    // pointer keeps it alive for as long as it is shown.
    const std::unique_ptr<gui::MenuPopup> menu = contextMenu();
    PopupMenu(menu.get());
}
