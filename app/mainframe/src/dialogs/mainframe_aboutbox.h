// The about box of the action "actions/about": the logo, the display name, the legal notice,
// the versions of the program, the storage engine, wxWidgets and Boost, and a button that
// opens the folder of licence texts. Its opener shows it modal and destroys it after.
#pragma once

#include "base/kelm_string.h"
#include "gui/dialogs/kelm_gui_wx_dialog.h"
#include "gui/app/kelm_gui_wx_fileversioninfo.h"

#include <vector>

namespace kelm::gui::wx {
class Button;
class ImageWidget;
class Label;
class LabelDivider;
}

// Major, minor and third number of a library; all 0 when unknown.
struct LibraryVersion
{
    unsigned major = 0;
    unsigned minor = 0;
    unsigned patch = 0;
};

// What the version text names.
struct AboutVersions
{
    kelm::gui::wx::FileVersionInfo::Version program;   // all 0 without a version record
    kelm::String buildDateTime;                         // empty when the build has none
    LibraryVersion storageEngine;
    LibraryVersion wxWidgets;
    LibraryVersion boost;
};

// The running program's record and the versions the build used.
AboutVersions builtVersions();

// "Version 2.4.2 build 522\nBuilt On <date>\nObsidia Version: 5.0.0\nwxWidgets Version: ...\n
// Boost Library Version: ..." with no line break at the end.
kelm::String aboutVersionText(const AboutVersions& versions);
kelm::String aboutVersionText();

// The folder of licence texts: "licenses" in the program's default folder.
kelm::String licensesFolder();

class AboutBox : public kelm::gui::wx::Dialog
{
public:
    explicit AboutBox(wxWindow* parent);

    // "View Licenses": the folder in the file manager; that it could not start is not told.
    void onViewLicenses();

    kelm::gui::wx::ImageWidget* logo() const noexcept { return m_logo; }
    kelm::gui::wx::Label* nameLabel() const noexcept { return m_name; }
    kelm::gui::wx::Label* legalLabel() const noexcept { return m_legal; }
    kelm::gui::wx::Label* versionLabel() const noexcept { return m_version; }
    const std::vector<kelm::gui::wx::LabelDivider*>& dividers() const noexcept { return m_dividers; }
    kelm::gui::wx::Button* licensesButton() const noexcept { return m_licenses; }

private:
    kelm::gui::wx::ImageWidget* m_logo = nullptr;
    kelm::gui::wx::Label* m_name = nullptr;
    kelm::gui::wx::Label* m_legal = nullptr;
    kelm::gui::wx::Label* m_version = nullptr;
    std::vector<kelm::gui::wx::LabelDivider*> m_dividers;
    kelm::gui::wx::Button* m_licenses = nullptr;
};
