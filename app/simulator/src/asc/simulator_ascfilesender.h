// Playing a recorded CAN trace (ASC text) into the simulation and onto a real adapter at once:
// the file asked for, and the small modeless window that plays it in real time on the
// playback's own thread and shows the line it has reached.
#pragma once

#include "can/display_canascfile.h"
#include "can/display_canascfileplayback.h"
#include "can/display_canport.h"

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"
#include "core/kelm_signal.h"
#include "gui/app/kelm_gui_wx_animtimer.h"
#include "gui/dialogs/kelm_gui_wx_dialog.h"

#include <cstdint>
#include <memory>

namespace kelm::gui::wx {
class Button;
class CheckBox;
class Label;
}

// The "Select ASC File" dialog in the last folder stored under "asc"; the chosen path (its
// folder stored back), or empty.
kelm::String chooseAscFile(wxWindow* parent);

class AscFileSenderDialog : public kelm::gui::wx::Dialog
{
public:
    // Starts playing reader into port at once.
    AscFileSenderDialog(wxWindow* parent, const kelm::String& path, std::unique_ptr<kelm::CanAscFile> reader,
                        kelm::RefCountedGuardedPtr<kelm::CanPort> port);
    // Stops the playback and waits for its thread.
    ~AscFileSenderDialog() override;
    AscFileSenderDialog(const AscFileSenderDialog&) = delete;
    AscFileSenderDialog& operator=(const AscFileSenderDialog&) = delete;

    kelm::CanAscFilePlayback& playback() noexcept { return m_playback; }
    kelm::gui::wx::Label* fileLabel() const noexcept { return m_fileLabel; }
    kelm::gui::wx::Label* lineNumber() const noexcept { return m_lineNumber; }
    kelm::gui::wx::Button* restartButton() const noexcept { return m_restartButton; }
    kelm::gui::wx::CheckBox* loopBox() const noexcept { return m_loopBox; }
    kelm::gui::wx::CheckBox* pauseBox() const noexcept { return m_pauseBox; }

    // The animation timer's tick: the line shown follows the playback's.
    void onTick();

private:
    kelm::CanAscFilePlayback m_playback;
    kelm::RefCountedGuardedPtr<kelm::gui::wx::AnimTimer> m_animTimer;
    kelm::gui::wx::Label* m_fileLabel = nullptr;
    kelm::gui::wx::Label* m_lineCaption = nullptr;
    kelm::gui::wx::Label* m_lineNumber = nullptr;
    kelm::gui::wx::Button* m_restartButton = nullptr;
    kelm::gui::wx::CheckBox* m_loopBox = nullptr;
    kelm::gui::wx::CheckBox* m_pauseBox = nullptr;
    std::uint64_t m_shownLine = 0;
};
