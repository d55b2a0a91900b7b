/*
 * Links node events, UI updates and edits for the setup pages. An event only sets the dirty flag;
 * the next UI-update event reaches refreshIfDirty, which calls the page's updateControls. Control
 * handlers start with beginEdit, which opens no undo step while the page is filling its controls.
 */
#include "base/setuppanels_setuppanel.h"

#include "document/setup_setup.h"

#include <wx/event.h>

SetupPanel::SetupPanel(wxWindow* parent, const kelm::String& name) : kelm::gui::wx::Panel(parent, name)
{
    Bind(wxEVT_UPDATE_UI, &SetupPanel::onUpdateUI, this);
    // When idle events are limited to windows that ask for them, this bit does the asking; the
    // other extra styles are kept.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_IDLE);
}

SetupPanel::~SetupPanel() = default;

void SetupPanel::setSetup(std::shared_ptr<Setup> setup)
{
    m_setup = std::move(setup);
}

void SetupPanel::refreshIfDirty()
{
    if (!m_dirty)
        return;
    // Cleared first, so an event that arrives during updateControls marks the page for another
    // pass.
    m_dirty = false;
    updateControls();
}

void SetupPanel::updateControls() {}

bool SetupPanel::showSetupItem(const kelm::RCPtr<SetupItem>& /*item*/)
{
    return false;
}

void SetupPanel::selectAll() {}
void SetupPanel::selectNone() {}
void SetupPanel::cut() {}
void SetupPanel::copy() {}
void SetupPanel::paste() {}

bool SetupPanel::deleteSelection()
{
    return false;
}

bool SetupPanel::canCut()
{
    return false;
}

bool SetupPanel::canCopy()
{
    return false;
}

bool SetupPanel::canPaste()
{
    return false;
}

bool SetupPanel::canDelete()
{
    return false;
}

bool SetupPanel::canSelectAll()
{
    return false;
}

bool SetupPanel::canSelectNone()
{
    return false;
}

void SetupPanel::onSetupNodeEvent(const SetupNodeEvent& /*event*/)
{
    m_dirty = true;
}

SetupPanel::FreezeScope::FreezeScope(wxWindow& page)
{
    // An outer scope that froze the page stays the one to thaw it.
    if (!page.IsFrozen())
        m_lock.emplace(&page);
}

std::optional<kelm::SetupUndoScope> SetupPanel::beginEdit(const kelm::String& stepName)
{
    if (ignoringControls())
        return std::nullopt;
    // The check above also rules out a null setup, which is dereferenced here.
    return std::optional<kelm::SetupUndoScope>(std::in_place, *m_setup, stepName);
}

void SetupPanel::onUpdateUI(wxUpdateUIEvent& event)
{
    // Lets other handlers see the event too.
    event.Skip();
    refreshIfDirty();
}
