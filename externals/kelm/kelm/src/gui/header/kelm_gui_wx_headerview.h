// The column header above a grid's cells: a header control whose items follow the column
// titles of a model. Divider drags are reported as columnResized at every step, clicks cycle
// the sort indicator while sorting is on, and the model's header tool tips follow the mouse.
// The header never takes the keyboard focus.
#pragma once

#include "core/kelm_guardedobject.h"
#include "core/kelm_signal.h"
#include "gui/header/kelm_gui_wx_headerctrl.h"
#include "model/kelm_model.h"
#include "model/kelm_modelsort.h"

#include <cstdint>
#include <map>

namespace kelm::gui::wx {

// Value for value; anything but Ascending and Descending becomes None.
ModelSortMode modelSortMode(KelmWxHeaderSort sort);
KelmWxHeaderSort headerSort(ModelSortMode mode);

class HeaderView : public KelmWxHeaderCtrl, public GuardedObject
{
public:
    // The header data role asked for a column's tool tip.
    static constexpr int ToolTipRole = 6;

    explicit HeaderView(wxWindow* parent);
    ~HeaderView() override;

    // Without a live model every item goes; with one the items are built from it and follow
    // its resets and changes.
    void setModel(const GuardedPtr<Model>& model);
    Model* model() const noexcept { return m_model.get(); }

    // Retitles the existing items from the model and appends one per further column; items
    // are never removed while a model is set. Once the model has died, every item goes.
    void Refresh(bool eraseBackground = true, const wxRect* rect = nullptr) override;

    // Nothing when the column shows sort already; otherwise the column alone shows it and
    // both sort signals are emitted.
    void setSortIndicator(int column, KelmWxHeaderSort sort);
    void setSortIndicator(int column, ModelSortMode mode);
    void setColumnDefaultSort(int column, KelmWxHeaderSort sort);
    void setColumnDefaultSort(int column, ModelSortMode mode);
    // None when unrecorded.
    KelmWxHeaderSort columnDefaultSort(int column) const;
    void enableSorting() noexcept { m_sortingEnabled = 1; }
    bool sortingEnabled() const noexcept { return m_sortingEnabled != 0; }
    // Ignored while a call runs on this header, or when the column has that width already.
    void setColumnWidth(int column, int width);

    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return false; }

    Signal2<int, int> columnResized;   // (column, width)
    Signal<int> columnClicked;
    Signal<int> columnRightClicked;
    Signal2<int, KelmWxHeaderSort> sortIndicatorChanged;
    Signal2<int, ModelSortMode> sortModeChanged;

protected:
    // Shows a tool tip whose text differs from the current one.
    virtual void applyToolTip(const String& text);

private:
    void onResize(KelmWxHeaderEvent& event);
    void onRightClick(KelmWxHeaderEvent& event);
    void onClick(KelmWxHeaderEvent& event);
    void onMotion(wxMouseEvent& event);
    void deleteAllItems();
    // False when a slot destroyed the header.
    bool emitSort(int column, KelmWxHeaderSort sort);

    GuardedPtr<Model> m_model;
    // Set while a model was given, so that its death is noticed.
    bool m_modelGiven = false;
    std::int32_t m_sortingEnabled = 0;
    bool m_inSetColumnWidth = false;
    std::map<std::int32_t, KelmWxHeaderSort> m_defaultSort;
    SignalConnection m_modelConnection;
};

} // namespace kelm::gui::wx
