// SetupPanel: the base of every page of the setup tab. A page holds the open setup, listens to
// the setup nodes it shows, and only marks itself dirty when one of them changes; on the next
// UI-update pass it refreshes its controls once, however many events came in between. The tab
// forwards the main window's edit commands to the page shown. Its helpers give every page the
// same three habits: an updating scope while it fills its own controls, a handler that does
// nothing while updating or without a setup and writes as one named undo step, and a freeze of
// the page while many controls change.
#pragma once

#include "document/setup_nodeevent.h"

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"
#include "gui/app/kelm_gui_wx_panel.h"
#include "gui/app/kelm_gui_wx_windowupdatelock.h"
#include "model/kelm_setupundoscope.h"

#include <memory>
#include <optional>

class Setup;
class SetupItem;
class wxUpdateUIEvent;

class SetupPanel : public kelm::gui::wx::Panel, public SetupNodeListener
{
public:
    // The page binds its own UI-update event and takes idle processing.
    SetupPanel(wxWindow* parent, const kelm::String& name);
    ~SetupPanel() override;

    // Stores the setup; pages move their registrations first, then call this.
    virtual void setSetup(std::shared_ptr<Setup> setup);
    // When dirty: clears the flag, then updateControls.
    virtual void refreshIfDirty();
    virtual void updateControls();
    // False: the page holds no item.
    virtual bool showSetupItem(const kelm::RCPtr<SetupItem>& item);
    // Edit commands of the main window; by default nothing, and the queries answer false.
    virtual void selectAll();
    virtual void selectNone();
    virtual void cut();
    virtual void copy();
    virtual void paste();
    virtual bool deleteSelection();
    virtual bool canCut();
    virtual bool canCopy();
    virtual bool canPaste();
    virtual bool canDelete();
    virtual bool canSelectAll();
    virtual bool canSelectNone();

    // Only marks the page dirty, whatever the event; no page overrides it.
    void onSetupNodeEvent(const SetupNodeEvent& event) final;

    const std::shared_ptr<Setup>& setup() const noexcept { return m_setup; }
    bool isDirty() const noexcept { return m_dirty; }
    bool isUpdating() const noexcept { return m_updating; }

protected:
    // Holds the updating flag for its life and gives back the value it found, so nested
    // scopes leave the flag as they found it.
    class UpdatingScope
    {
    public:
        explicit UpdatingScope(SetupPanel& page) : m_page(page), m_saved(page.m_updating) { page.m_updating = true; }
        ~UpdatingScope() { m_page.m_updating = m_saved; }
        UpdatingScope(const UpdatingScope&) = delete;
        UpdatingScope& operator=(const UpdatingScope&) = delete;

    private:
        SetupPanel& m_page;
        bool m_saved;
    };

    // Freezes the page for its life, unless the page is frozen already.
    class FreezeScope
    {
    public:
        explicit FreezeScope(wxWindow& page);
        FreezeScope(const FreezeScope&) = delete;
        FreezeScope& operator=(const FreezeScope&) = delete;

    private:
        std::optional<kelm::gui::wx::WindowUpdateLock> m_lock;
    };

    // A control handler's start: nothing while the page fills its controls or without a
    // setup; otherwise the open undo step of the name (translated by the caller), which
    // closes when the returned scope ends.
    std::optional<kelm::SetupUndoScope> beginEdit(const kelm::String& stepName);
    bool ignoringControls() const noexcept { return m_updating || !m_setup; }

private:
    void onUpdateUI(wxUpdateUIEvent& event);

    std::shared_ptr<Setup> m_setup;
    bool m_dirty = false;
    bool m_updating = false;
};
