/*
 * Gathers the version numbers of the program and its libraries, turns them into one text and shows
 * it in a dialog between the logo, the legal notice and the licences button. builtVersions
 * collects the numbers and aboutVersionText formats them, so the text can also be made from given
 * numbers. The dialog owns its widgets as child windows; the members merely point to them.
 */
#include "dialogs/mainframe_aboutbox.h"

#include "base/kelm_stringarg.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "system/kelm_path.h"
#include "system/kelm_shell.h"

#include "obsidia5/obsidia5.h"

#include <boost/version.hpp>
#include <wx/app.h>
#include <wx/sizer.h>
#include <wx/version.h>

namespace {

namespace gui = kelm::gui::wx;
using kelm::String;
using kelm::translate;

constexpr int Gap = 10;   // the border around the whole and the named spacers, before scaling
constexpr const char* LogoName = "kelm_logo_150.png";
constexpr const wchar_t* LicensesFolderName = L"licenses";

// Three parts joined by dots: {3, 2, 4} gives "3.2.4".
String versionNumbers(const LibraryVersion& version)
{
    return String(L"%0.%1.%2").arg(version.major).arg(version.minor).arg(version.patch);
}

} // namespace

// The library numbers are macros fixed when this file is compiled, so they name the headers used
// and not a library loaded at run time. Boost packs its number: 108300 gives 1, then 1083 % 1000 =
// 83, then 0.
AboutVersions builtVersions()
{
    AboutVersions versions;
    const auto record = gui::FileVersionInfo::forThisProgram();
    versions.program = record->version();
    versions.buildDateTime = record->buildDateTime();
    versions.storageEngine = {OB5_VERSION_MAJOR, OB5_VERSION_MINOR, OB5_VERSION_PATCH};
    versions.wxWidgets = {wxMAJOR_VERSION, wxMINOR_VERSION, wxRELEASE_NUMBER};
    // BOOST_VERSION is major * 100000 + minor * 100 + patch.
    versions.boost = {BOOST_VERSION / 100000, BOOST_VERSION / 100 % 1000, BOOST_VERSION % 100};
    return versions;
}

String aboutVersionText(const AboutVersions& versions)
{
    const gui::FileVersionInfo::Version& program = versions.program;
    const String version = String(L"%1.%2.%3 build %4")
                               .arg(program.major)
                               .arg(program.minor)
                               .arg(program.patch)
                               .arg(program.build);
    // The first two lines are translated; the library lines below are appended as they are. Each
    // part but the last ends with a line break.
    String text = translate(L"Version %1\nBuilt On %2\n").arg(version).arg(versions.buildDateTime);
    text += String(L"Obsidia Version: ") + versionNumbers(versions.storageEngine) + L"\n";
    text += String(L"wxWidgets Version: ") + versionNumbers(versions.wxWidgets) + L"\n";
    text += String(L"Boost Library Version: ") + versionNumbers(versions.boost);
    return text;
}

String aboutVersionText()
{
    return aboutVersionText(builtVersions());
}

String licensesFolder()
{
    return kelm::JoinPath(kelm::DefaultFolder(), LicensesFolderName);
}

AboutBox::AboutBox(wxWindow* parent)
    : Dialog(parent, translate(L"About %1").arg(String(wxTheApp->GetAppDisplayName())), wxDEFAULT_DIALOG_STYLE)
{
    const int gap = gui::dpiScale(this, Gap);
    const auto boldLabel = [this](const String& text) {
        auto* const label = new gui::Label(this, text, wxALIGN_CENTRE_HORIZONTAL);
        label->SetFont(label->GetFont().Bold());
        return label;
    };
    // Keeps each divider in m_dividers as it is made, so the vector runs from top to bottom.
    const auto divider = [this] {
        m_dividers.push_back(new gui::LabelDivider(this, String()));
        return m_dividers.back();
    };

    auto* const column = new wxBoxSizer(wxVERTICAL);
    column->AddSpacer(gap);
    auto* const logoRow = new wxBoxSizer(wxHORIZONTAL);
    m_logo = new gui::ImageWidget(this, gui::findIcon(LogoName));
    // Equal stretch on both sides keeps the logo in the middle at any width.
    logoRow->AddStretchSpacer();
    logoRow->Add(m_logo);
    logoRow->AddStretchSpacer();
    column->Add(logoRow, 0, wxEXPAND);
    column->AddSpacer(gap);

    m_name = boldLabel(String(wxTheApp->GetAppDisplayName()));
    column->Add(m_name, 0, wxALIGN_CENTRE_HORIZONTAL);
    column->Add(divider(), 0, wxEXPAND);
    m_legal = boldLabel(gui::FileVersionInfo::forThisProgram()->legalCopyright());
    column->Add(m_legal, 0, wxALIGN_CENTRE_HORIZONTAL);
    column->Add(divider(), 0, wxEXPAND);

    auto* const versionRow = new wxBoxSizer(wxHORIZONTAL);
    m_version = new gui::Label(this, aboutVersionText(), wxALIGN_CENTRE_HORIZONTAL);
    versionRow->AddSpacer(gap);
    versionRow->Add(m_version);
    versionRow->AddSpacer(gap);
    column->Add(versionRow, 0, wxALIGN_CENTRE_HORIZONTAL);
    column->Add(divider(), 0, wxEXPAND);

    m_licenses = new gui::Button(this, translate(L"View Licenses"));
    m_licenses->clicked.connect(this, &AboutBox::onViewLicenses);
    column->Add(m_licenses, 0, wxALIGN_CENTRE_HORIZONTAL);

    auto* const outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(column, 1, wxEXPAND | wxALL, gap);
    // Fitting measures the finished contents, so it comes after the last widget is added, and
    // centring needs the size that results.
    SetSizerAndFit(outer);
    Centre();
}

void AboutBox::onViewLicenses()
{
    // OpenInExplorer logs when it cannot start the file manager; the user is not told.
    kelm::OpenInExplorer(licensesFolder());
}
