#include "asc/simulator_ascfilesender.h"

#include "settings_usersettings.h"

#include "base/kelm_stringarg.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/dialogs/kelm_gui_wx_filedialog.h"

#include <wx/filename.h>
#include <wx/sizer.h>

#include <string>

namespace gui = kelm::gui::wx;

kelm::String chooseAscFile(wxWindow* parent)
{
    UserSettings& settings = UserSettings::instance();
    gui::FileDialogOptions options;
    options.title = kelm::translate(L"Select ASC File");
    options.wildcard = kelm::translate(L"ASC Files (*.asc)|*.asc");
    options.style = wxFD_OPEN | wxFD_FILE_MUST_EXIST;
    options.directory = settings.getLastFolder(L"asc");
    if (!gui::runFileDialog(options, parent) || options.path.empty())
        return {};
    settings.setLastFolder(L"asc", wxFileName(options.path).GetPath());
    return options.path;
}

AscFileSenderDialog::AscFileSenderDialog(wxWindow* parent, const kelm::String& path,
                                         std::unique_ptr<kelm::CanAscFile> reader,
                                         kelm::RefCountedGuardedPtr<kelm::CanPort> port)
    : Dialog(parent, kelm::translate(L"Send ASC File"), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    const int padding = gui::standardPadding();
    m_fileLabel = new gui::Label(this, kelm::translate(L"File:") + path);
    m_lineCaption = new gui::Label(this, kelm::translate(L"Line:"));
    m_lineNumber = new gui::Label(this, L"0");
    m_restartButton = new gui::Button(this, kelm::translate(L"Restart"));
    m_loopBox = new gui::CheckBox(this, kelm::translate(L"Loop"));
    m_pauseBox = new gui::CheckBox(this, kelm::translate(L"Pause"));

    auto* const sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_fileLabel, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, padding);
    auto* const lineRow = new wxBoxSizer(wxHORIZONTAL);
    lineRow->Add(m_lineCaption, 0, wxRIGHT, padding);
    lineRow->Add(m_lineNumber, 1);
    sizer->Add(lineRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, padding);
    sizer->AddStretchSpacer(1);
    auto* const buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(m_restartButton, 0, wxRIGHT | wxALIGN_CENTER_VERTICAL, padding);
    buttons->Add(m_loopBox, 0, wxRIGHT | wxALIGN_CENTER_VERTICAL, padding);
    buttons->Add(m_pauseBox, 0, wxALIGN_CENTER_VERTICAL);
    buttons->AddStretchSpacer(1);
    sizer->Add(buttons, 0, wxEXPAND | wxALL, padding);
    SetSizerAndFit(sizer);

    m_restartButton->clicked.connect(this, [this] { m_playback.restart(); });
    m_loopBox->toggled.connect(this, [this](bool on) { m_playback.setLooping(on); });
    m_pauseBox->toggled.connect(this, [this](bool on) { m_playback.setPaused(on); });
    m_animTimer = gui::AnimTimer::shared();
    if (m_animTimer)
        m_animTimer->tick.connect(this, [this] { onTick(); });
    // Closing ends the window and with it the playback.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Destroy(); });
    m_playback.start(std::move(reader), std::move(port));
}

AscFileSenderDialog::~AscFileSenderDialog()
{
    if (m_animTimer)
        m_animTimer->tick.disconnectReceiver(this);
    m_playback.stop();
}

void AscFileSenderDialog::onTick()
{
    const std::uint64_t line = m_playback.currentLine();
    if (line == m_shownLine)
        return;
    m_shownLine = line;
    m_lineNumber->SetLabel(std::to_wstring(line));
}
