// PropertiesPanel: the docked panel that shows the properties of whichever main-window panel
// has the keyboard focus. It follows the application's focus changes, one rebuild per burst,
// and keeps the grid's scroll position and selection when the same panel is shown again. One
// panel per process; the window registry makes it under "PropertiesPanel" for saved layouts.
#pragma once

#include "panel/mainframe_apppanel.h"

#include "core/kelm_guardedobject.h"
#include "core/kelm_signal.h"

#include <memory>

namespace kelm {
class PropertyModel;
}
namespace kelm::gui::wx {
class PropertyGridPanel;
}

class PropertiesPanel : public AppPanel
{
public:
    static constexpr const wchar_t* ClassName = L"PropertiesPanel";

    // The one panel: made with parent on the first call; later calls with another parent move
    // it there. Never null.
    static PropertiesPanel* instance(wxWindow* parent);
    static PropertiesPanel* existing() noexcept;

    explicit PropertiesPanel(wxWindow* parent);
    ~PropertiesPanel() override;
    PropertiesPanel(const PropertiesPanel&) = delete;
    PropertiesPanel& operator=(const PropertiesPanel&) = delete;

    // The panel's properties in a new model; for the panel shown already the grid's scroll
    // position and selection stay.
    void showPropertiesOf(AppPanel* panel);
    // The grid shows the model (null: nothing); the panel keeps a guarded reference.
    void setModel(kelm::PropertyModel* model);

    AppPanel* source() const { return m_source.get(); }
    kelm::PropertyModel* model() const { return m_model.get(); }
    kelm::gui::wx::PropertyGridPanel& gridPanel() const noexcept { return *m_gridPanel; }
    bool updatePending() const noexcept { return m_updatePending; }

    // The focus moved to window: one update is posted unless one is pending already or the
    // window is empty, the panel, inside it or the source.
    void onFocusChanged(wxWindow* window);
    // The posted update: the main frame's focused panel is shown unless it is empty, the
    // panel, inside it or the source already.
    void onUpdate();

    void SetFocus() override;
    // After the panel's own state, the element "grid" with the grid panel's "sash".
    void serialize(kelm::Archive& archive) override;

private:
    bool isSelfOrInside(const wxWindow* window) const;

    kelm::gui::wx::PropertyGridPanel* m_gridPanel = nullptr;
    kelm::GuardedPtr<kelm::PropertyModel> m_model;
    // The models this panel made; the last one is shown.
    std::unique_ptr<kelm::PropertyModel> m_ownModel;
    kelm::SignalConnection m_sourceClosing;
    bool m_updatePending = false;
    kelm::Signal<> m_updateSignal;
    kelm::GuardedPtr<AppPanel> m_source;
    kelm::SignalConnection m_focusConnection;
};
