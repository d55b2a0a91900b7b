// SetupCheckView: the grid of a setup's check messages, one row per message, sortable by its
// header and with its column state kept in the settings, and an icon-only Refresh button
// beside it. Activating a row (double click, Return or the numeric pad's Enter) hands the
// message's location to the owner's callback; Refresh clears the list and checks the setup
// again. The view only reads the model and asks it to refresh; it never posts.
#pragma once

#include "rules/setupcheck_modelproxy.h"

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "gui/app/kelm_gui_wx_panel.h"
#include "gui/grid/kelm_gui_wx_genericmodeleditor.h"

#include <functional>
#include <memory>

class wxKeyEvent;

namespace kelm {
class SettingsProperty;
}
namespace kelm::gui::wx {
class AbstractModelGrid;
class Button;
}

class SetupCheckView : public kelm::gui::wx::Panel
{
public:
    using LocationCallback = std::function<void(const SetupLocation&)>;

    static constexpr const wchar_t* WindowName = L"SetupCheckView";
    // A header that sorts through a sort proxy, type-to-find, the last column stretched.
    static constexpr int GridOptions = 0x20E0;
    static constexpr int MinColumnWidth = 120;   // before DPI scaling

    explicit SetupCheckView(wxWindow* parent);
    ~SetupCheckView() override;
    SetupCheckView(const SetupCheckView&) = delete;
    SetupCheckView& operator=(const SetupCheckView&) = delete;

    // The model shown (not owned); null shows an empty list. A model that goes away leaves
    // the list empty too.
    void setModel(SetupCheckModel* model);
    SetupCheckModel* model() const { return m_model.get(); }
    // Called with the location of an activated row; an empty function leaves none.
    void setLocationCallback(LocationCallback callback);

    // row is the grid's: it goes through the sort proxy and the view's proxy to the model's.
    void onRowActivated(int row);
    // Return and the numeric pad's Enter activate the current cell's row; other keys go on.
    void onKeyDown(wxKeyEvent& event);
    // The model's refresh, when one is shown.
    void onRefresh();

    // The sort mode and column and the column widths, as one settings entry under key.
    std::shared_ptr<kelm::SettingsProperty> stateSetting(const kelm::String& key);

    kelm::gui::wx::GenericModelEditor& editor() noexcept { return m_editor; }
    kelm::gui::wx::AbstractModelGrid* grid() const noexcept;
    kelm::gui::wx::Button* refreshButton() const noexcept { return m_refreshButton; }
    SetupCheckModelProxy& proxy() noexcept { return m_proxy; }

private:
    kelm::GuardedPtr<SetupCheckModel> m_model;
    // Before the editor: the editor's sort proxy shows it and goes first.
    SetupCheckModelProxy m_proxy;
    kelm::gui::wx::GenericModelEditor m_editor;
    LocationCallback m_locationCallback;
    kelm::gui::wx::Button* m_refreshButton = nullptr;   // child window
};
