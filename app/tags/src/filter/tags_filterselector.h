// The screen library's tag filter control: a read-only field describing the current filter and
// a "..." button that opens the filter popup over the selector's own list of choices.
#pragma once

#include "screens/setup_tagfilter.h"

#include "core/kelm_guardedobject.h"
#include "core/kelm_signal.h"
#include "gui/edits/kelm_gui_wx_buttonedit.h"

namespace tags {

class TagsFilterPopup;

// The popup's height for a list of rows: (font height + 8) per line, for the rows (1 to 16)
// and three lines more.
int filterPopupHeight(int fontHeight, int rows);

class TagsFilterSelector final : public kelm::gui::wx::ButtonEdit
{
public:
    explicit TagsFilterSelector(wxWindow* parent);
    ~TagsFilterSelector() override;

    const TagFilter& filter() const { return m_filter; }
    // Takes the filter as the current one, shows it and announces filterChanged, also when it
    // is the same.
    void setFilter(const TagFilter& filter);
    // The library's counts, shown without changing the filter; nothing is announced.
    void updateCounts(const TagFilterModel& counts);
    // Opens the popup below the selector; an open one is reused.
    void showPopup();

    TagFilterModel& model() { return m_model; }
    // Null while no popup exists.
    TagsFilterPopup* popup() const { return m_popup.get(); }

    kelm::Signal<> filterChanged;

private:
    void onModelChanged();
    void updateText();

    TagFilterModel m_model;
    kelm::GuardedPtr<TagsFilterPopup> m_popup;
    TagFilter m_filter;
    bool m_updating = false;
};

} // namespace tags
