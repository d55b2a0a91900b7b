// LayoutLockedWarning: the banner at the left of the screens tab's top strip. Its lock button
// shows whether the screen layout is locked and toggles the main window's lock; while locked it
// turns yellow and says so, with a link that unlocks the layout.
#pragma once

#include "core/kelm_signal.h"
#include "gui/app/kelm_gui_wx_panel.h"

class wxMouseEvent;
class wxSizerItem;

namespace kelm::gui::wx {
class Hyperlink;
class ImageWidget;
class Label;
} // namespace kelm::gui::wx

class LayoutLockedWarning : public kelm::gui::wx::Panel
{
public:
    // The button's colour while locked.
    static constexpr unsigned char LockedRed = 230;
    static constexpr unsigned char LockedGreen = 196;
    static constexpr unsigned char LockedBlue = 12;

    // Starts in the state of the lock-layout action (locked without one).
    explicit LayoutLockedWarning(wxWindow* parent);
    ~LayoutLockedWarning() override;
    LayoutLockedWarning(const LayoutLockedWarning&) = delete;
    LayoutLockedWarning& operator=(const LayoutLockedWarning&) = delete;

    // The label and link are shown only while locked; the button's colour and image follow.
    void update(bool locked);
    bool locked() const noexcept { return m_locked; }

    kelm::gui::wx::Panel& lockButton() const noexcept { return *m_lockButton; }
    kelm::gui::wx::ImageWidget& lockImage() const noexcept { return *m_lockImage; }
    kelm::gui::wx::Label& label() const noexcept { return *m_label; }
    kelm::gui::wx::Hyperlink& unlockLink() const noexcept { return *m_unlockLink; }
    // The image's name shown now.
    const char* imageName() const noexcept { return m_locked ? LockedImage : UnlockedImage; }

    // ---- reactions; tests call them directly ----
    // The lock-layout action's checked state flips.
    void onLockClicked(wxMouseEvent& event);
    // The lock-layout action is switched off and the banner shows unlocked.
    void onUnlockClicked();

    static constexpr const char* LockedImage = "layout-lock-black.png";
    static constexpr const char* UnlockedImage = "layout-lock.png";

private:
    kelm::gui::wx::Panel* m_lockButton = nullptr;
    kelm::gui::wx::ImageWidget* m_lockImage = nullptr;
    kelm::gui::wx::Label* m_label = nullptr;
    kelm::gui::wx::Hyperlink* m_unlockLink = nullptr;
    wxSizerItem* m_textItem = nullptr;
    bool m_locked = true;
};

// Whether the main window's layout lock is on; false without the main window's actions.
bool isLayoutLocked();
// Sets the lock through the toolkit, as a user's toggle does; nothing without the actions.
void setLayoutLocked(bool locked);
