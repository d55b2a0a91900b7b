#include "tab/mainframe_fileinfotab.h"

#include "services/mainframe_windowhelp.h"

#include "document/setup_notes.h"
#include "document/setup_setup.h"

#include "base/kelm_exception.h"
#include "base/kelm_logging.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/commands/kelm_gui_wx_helpid.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/edits/kelm_gui_wx_textedit.h"
#include "system/kelm_shell.h"

#include <wx/sizer.h>
#include <wx/toplevel.h>

#include <exception>

using kelm::String;
namespace gui = kelm::gui::wx;

namespace {

constexpr const wchar_t* PageName = L"FileInfoTab";
constexpr int LockedSetupKind = 2;
constexpr int BoldWeight = 700;

FileInfoTab::ExtractHandler& extractHandler()
{
    static FileInfoTab::ExtractHandler handler;
    return handler;
}

template <class Window>
Window* withHelp(Window* window, const char* id)
{
    mainframe::assignHelpIfKnown(id, window);
    return window;
}

void setBold(wxWindow* window)
{
    wxFont font = window->GetFont();
    font.SetNumericWeight(BoldWeight);
    window->SetFont(font);
}

} // namespace

bool canExtractSetup(bool handlerInstalled, const configure::FileInfoValues& values)
{
    return handlerInstalled && values.hasEmbeddedSource;
}

FileInfoTab::FileInfoTab(wxWindow* parent)
    : AppPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, gui::Panel::DefaultStyle, PageName)
{
    const int padding = gui::standardPadding();
    const auto label = [this](const wchar_t* text, const char* id) {
        return withHelp(new gui::Label(this, kelm::translate(text)), id);   // the page's child
    };
    const auto value = [this](const char* id) {
        return withHelp(new gui::LabelSelectable(this, String()), id);   // the page's child
    };
    const auto grid = [] {
        auto* const sizer = new wxFlexGridSizer(2, wxSize(10, 4));   // added to the column below
        sizer->AddGrowableCol(1, 1);
        return sizer;
    };
    // A label and its value in one row of a grid; the value.
    const auto row = [&label, &value](wxFlexGridSizer* to, const wchar_t* text, const char* labelId,
                                      const char* valueId) {
        to->Add(label(text, labelId), 0, wxALIGN_CENTER_VERTICAL);
        gui::LabelSelectable* const shown = value(valueId);
        to->Add(shown, 1, wxEXPAND);
        return shown;
    };

    auto* const column = new wxBoxSizer(wxVERTICAL);   // the page owns its sizer
    const auto add = [column, padding](wxWindow* window, int proportion = 0) {
        column->Add(window, proportion, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, padding);
    };
    const auto addSizer = [column, padding](wxSizer* sizer, int proportion = 0) {
        column->Add(sizer, proportion, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, padding);
    };

    add(withHelp(new gui::LabelDivider(this, kelm::translate(L"Setup Binary")), "FileInfoTab/rawDiv"));
    wxFlexGridSizer* const binary = grid();
    gui::Label* const checksumLabel = label(L"Checksum", "FileInfoTab/rawChecksumLabel");
    setBold(checksumLabel);
    m_binaryChecksum = value("FileInfoTab/rawChecksumText");
    setBold(m_binaryChecksum);
    binary->Add(checksumLabel, 0, wxALIGN_CENTER_VERTICAL);
    binary->Add(m_binaryChecksum, 1, wxEXPAND);
    m_binarySha = row(binary, L"SHA-1", "FileInfoTab/rawShaLabel", "FileInfoTab/rawShaText");
    addSizer(binary);

    add(withHelp(new gui::LabelDivider(this, kelm::translate(L"Source Setup")), "FileInfoTab/sourceDiv"));
    wxFlexGridSizer* const source = grid();
    m_setupName = row(source, L"Setup Name", "FileInfoTab/sourceSetupNameLabel", "FileInfoTab/sourceSetupNameText");
    m_fileName = row(source, L"File Name", "FileInfoTab/sourcePathLabel", "FileInfoTab/sourcePathText");
    addSizer(source);

    auto* const buttons = new wxBoxSizer(wxHORIZONTAL);   // added to the column below
    m_explore = withHelp(new gui::Button(this, gui::findIcon("search.png"), kelm::translate(L"Explore")),
                         "FileInfoTab/exploreSource");
    m_extract = withHelp(new gui::Button(this, gui::findIcon("saveas.png"), kelm::translate(L"Extract Setup")),
                         "FileInfoTab/extractSetup");
    buttons->Add(m_explore, 0, wxRIGHT, padding);
    buttons->Add(m_extract, 0);
    addSizer(buttons);
    m_explore->Enable(false);
    m_extract->Enable(false);
    m_explore->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onExplore(); });
    m_extract->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onExtract(); });

    wxFlexGridSizer* const digests = grid();
    m_sourceMd5 = row(digests, L"MD5", "FileInfoTab/sourceMd5Label", "FileInfoTab/sourceMd5Text");
    m_sourceSha = row(digests, L"SHA-1", "FileInfoTab/sourceShaLabel", "FileInfoTab/sourceShaText");
    addSizer(digests);

    add(withHelp(new gui::LabelDivider(this, kelm::translate(L"Notes")), "FileInfoTab/notesDiv"));
    m_notes = withHelp(new gui::TextEdit(this, String(), wxTE_MULTILINE | wxTE_READONLY), "FileInfoTab/notes");
    column->Add(m_notes, 1, wxEXPAND | wxALL, padding);
    SetSizer(column);
}

FileInfoTab::~FileInfoTab()
{
    if (m_listened)
        m_listened->removeUpdateListener(this);
}

void FileInfoTab::setExtractHandler(ExtractHandler handler)
{
    extractHandler() = std::move(handler);
}

bool FileInfoTab::Show(bool show)
{
    if (show)
        refresh();
    return AppPanel::Show(show);
}

void FileInfoTab::setSetup(std::shared_ptr<Setup> setup)
{
    if (m_listened)
        m_listened->removeUpdateListener(this);
    m_listened = setup;
    if (m_listened)
        m_listened->addUpdateListener(this);
    AppPanel::setSetup(std::move(setup));
    refresh();
}

void FileInfoTab::onSetupUpdateEnd(bool changed)
{
    if (changed)
        refresh();
}

void FileInfoTab::refresh()
{
    const std::shared_ptr<Setup>& current = setup();
    if (!current || current->setupKind() != LockedSetupKind)
        return;
    try {
        m_notes->ChangeValue(setupNotes(*current));
        m_values = configure::readFileInfoValues(current->session());
    } catch (const std::exception& e) {
        // The page is drawn from the event loop: a damaged store shows nothing, it never throws.
        if (const auto logger = kelm::logging::Logger::instance())
            logger->log(kelm::logging::Level::Error, "FileInfoTab::refresh: ", e.what());
        m_values = configure::FileInfoValues();
    }
    showValues();
}

void FileInfoTab::showValues()
{
    m_setupName->ChangeValue(m_values.setupName);
    m_fileName->ChangeValue(m_values.fileName);
    m_sourceMd5->ChangeValue(m_values.sourceMd5);
    m_sourceSha->ChangeValue(m_values.sourceSha);
    m_binaryChecksum->ChangeValue(m_values.binaryChecksum);
    m_binarySha->ChangeValue(m_values.binarySha);
    m_explore->Enable(m_values.canExplore());
    m_extract->Enable(canExtractSetup(static_cast<bool>(extractHandler()), m_values));
}

void FileInfoTab::onExplore()
{
    // Linux file managers open the folder; none is asked portably to select the file in it.
    if (m_values.canExplore())
        kelm::ShowInExplorer(m_values.fileName);
}

void FileInfoTab::onExtract()
{
    if (extractHandler() && setup())
        extractHandler()(wxGetTopLevelParent(this), setup());
}
