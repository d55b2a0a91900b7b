/*
 * Builds a strip with a clickable lock picture and a text with an unlock link, and keeps it in
 * step with the checked state of the lock-layout action. The action holds the real state; m_locked
 * is only the banner's copy, set by update. Clicks change the action first and then call update,
 * and whoever changes the lock elsewhere has to call update too.
 */
#include "tab/screens_layoutlockedwarning.h"

#include "registry/actions_registry.h"

#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/commands/kelm_gui_wx_action.h"
#include "gui/commands/kelm_gui_wx_helpid.h"
#include "gui/edits/kelm_gui_wx_richtextedit.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/theme/kelm_gui_wx_smartcolour.h"

#include "base/kelm_exception.h"

#include <wx/cursor.h>
#include <wx/sizer.h>
#include <wx/tooltip.h>

namespace gui = kelm::gui::wx;

namespace {

constexpr int ImageBorder = 8;
constexpr int ApplicationWorkspace = 12;

} // namespace

bool isLayoutLocked()
{
    const actions::ActionRegistry* const registry = actions::ActionRegistry::current();
    // Without the registry the answer is false, so the banner then starts unlocked.
    return registry != nullptr && (registry->lockLayout.flags & gui::Action::Checked) != 0;
}

void setLayoutLocked(bool locked)
{
    if (actions::ActionRegistry* const registry = actions::ActionRegistry::current())
        gui::setActionChecked(registry->lockLayout, locked);
}

LayoutLockedWarning::LayoutLockedWarning(wxWindow* parent) : gui::Panel(parent, kelm::String(L"LayoutLockedWarning"))
{
    setBackgroundColour(gui::SmartColour(ApplicationWorkspace));
    m_lockButton = new gui::Panel(this, kelm::String(L"lockButton"));
    m_lockImage = new gui::ImageWidget(m_lockButton, gui::findThemedIcon(LockedImage));
    auto* const buttonSizer = new wxBoxSizer(wxVERTICAL);
    buttonSizer->Add(m_lockImage, 1, wxEXPAND | wxALL, gui::dpiScale(this, ImageBorder));
    m_lockButton->SetSizer(buttonSizer);
    // The image covers most of the button, and wxWidgets doesn't pass mouse events from a child to
    // its parent. Cursor, tip and click handler are therefore set on both windows.
    const wxCursor hand(wxCURSOR_HAND);
    m_lockButton->SetCursor(hand);
    m_lockImage->SetCursor(hand);
    try {
        gui::AssignHelpId("LayoutLockedWarning/lockButton", m_lockButton);
    } catch (const kelm::Exception&) {
        // Without the help document the button goes without its tip.
    }
    if (wxToolTip* const tip = m_lockButton->GetToolTip())
        m_lockImage->SetToolTip(tip->GetTip());

    m_label = new gui::Label(this, kelm::translate(L"The layout is locked."));
    m_unlockLink = new gui::Hyperlink(this, kelm::translate(L"Unlock Layout"));

    auto* const sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(m_lockButton, 0, wxEXPAND);
    auto* const text = new wxBoxSizer(wxHORIZONTAL);
    const int gap = gui::dpiScale(this, 5);
    text->Add(m_label, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, gap);
    text->Add(m_unlockLink, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, gap);
    // The sizer item is kept so that update can show or hide the label and the link together and
    // free their space.
    m_textItem = sizer->Add(text, 0, wxALIGN_CENTER_VERTICAL);
    SetSizer(sizer);

    m_lockButton->Bind(wxEVT_LEFT_DOWN, &LayoutLockedWarning::onLockClicked, this);
    m_lockImage->Bind(wxEVT_LEFT_DOWN, &LayoutLockedWarning::onLockClicked, this);
    m_unlockLink->clicked.connect(this, [this] { onUnlockClicked(); });

    update(isLayoutLocked());
}

LayoutLockedWarning::~LayoutLockedWarning() = default;

void LayoutLockedWarning::update(bool locked)
{
    // Must come before imageName() below, which picks the picture from m_locked.
    m_locked = locked;
    m_textItem->Show(locked);
    if (wxWindow* const parent = GetParent())
        parent->Layout();
    const wxColour background = locked ? wxColour(LockedRed, LockedGreen, LockedBlue) : GetBackgroundColour();
    m_lockButton->SetBackgroundColour(background);
    m_lockImage->SetBackgroundColour(background);
    m_lockImage->setIcon(gui::findThemedIcon(imageName()));
    // wxWidgets caches the best size. Dropping it makes the next GetBestSize count the text only
    // while it is shown, and the tab's top strip places the gauge list by that width.
    InvalidateBestSize();
    Layout();
    Refresh();
}

void LayoutLockedWarning::onLockClicked(wxMouseEvent& /*event*/)
{
    setLayoutLocked(!isLayoutLocked());
    // The state is read back instead of assumed: without the registry the toggle does nothing and
    // the banner stays unlocked.
    update(isLayoutLocked());
}

void LayoutLockedWarning::onUnlockClicked()
{
    setLayoutLocked(false);
    update(false);
}
