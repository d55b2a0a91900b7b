// A vertical form over a property model: a bold heading per category, then one row per
// property with its label on the left and the property's own editor on the right. Rows are
// rebuilt when the model's owner announces a rebuilt tree and follow their property's state
// on every update-UI pass.
#pragma once

#include "core/kelm_guardedobject.h"
#include "gui/app/kelm_gui_wx_panel.h"
#include "gui/layout/kelm_gui_wx_scrolledwindow.h"
#include "model/kelm_property.h"
#include "model/kelm_propertymodel.h"

#include <wx/colour.h>
#include <wx/font.h>
#include <wx/gbsizer.h>
#include <wx/weakref.h>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class wxSizer;
class wxUpdateUIEvent;

namespace kelm::gui::wx {

class IconLabel;
class KwxToolTipQueryEvent;
class Label;

// The one-pixel line under a category.
class CategorySeparator : public Panel
{
public:
    explicit CategorySeparator(wxWindow* parent);
};

class PropertyForm : public ScrolledWindow
{
public:
    static constexpr int MinWidthDip = 264;
    static constexpr int EditorMinWidthDip = 100;
    static constexpr int GapDip = 5;

    explicit PropertyForm(wxWindow* parent);
    ~PropertyForm() override;

    void setModel(PropertyModel* model);
    void buildControls();
    void destroyControls();
    void focusFirstEditor();

    struct FormRow
    {
        GuardedPtr<PropertyModel> model;
        GuardedPtr<Property> property;
        wxWeakRef<wxWindow> label;
        wxWeakRef<wxWindow> editor;
        wxColour editorColour;
        wxColour labelColour;
        bool editorDimmed = false;
        bool labelDimmed = false;

        void updateState();
    };

    struct FormCategory
    {
        GuardedPtr<PropertyModel> model;
        wxWeakRef<wxWindow> header;
        wxWeakRef<wxWindow> separator;
        std::vector<std::unique_ptr<FormRow>> rows;
    };

    const std::vector<std::unique_ptr<FormCategory>>& categories() const noexcept { return m_categories; }
    IconLabel* noPropertiesLabel() const noexcept { return m_noPropertiesLabel; }
    PropertyModel* model() const { return m_model.get(); }
    const wxFont& labelFont() const noexcept { return m_labelFont; }
    const wxFont& categoryFont() const noexcept { return m_categoryFont; }
    // The tip text the form gives window; empty when it gives none.
    String toolTipFor(wxWindow* window) const;

    // Test seam: called for each row as it is put into the sizer.
    std::function<void()> onRowLaidOut;

private:
    void rebuild();
    void addCategory(Property* category, const PropertyNode& node);
    std::unique_ptr<FormRow> makeRow(Property& property);
    void layoutControls();
    void installSizer(wxSizer* sizer);
    void updateMinSize();
    void detachAll();
    void destroyRows();
    void onUpdateUI(wxUpdateUIEvent& event);
    void onToolTipQuery(KwxToolTipQueryEvent& event);

    GuardedPtr<PropertyModel> m_model;
    std::vector<std::unique_ptr<FormCategory>> m_categories;
    IconLabel* m_noPropertiesLabel = nullptr;
    // Owned here; the window only ever holds them without owning (cleared before they go).
    std::unique_ptr<wxSizer> m_emptySizer;
    std::unique_ptr<wxGridBagSizer> m_gridSizer;
    wxFont m_labelFont;
    wxFont m_categoryFont;
    bool m_busy = false;
    std::unordered_map<wxWindow*, GuardedPtr<Property>> m_toolTipTargets;
    SignalConnection m_rebuiltConnection;
};

} // namespace kelm::gui::wx
