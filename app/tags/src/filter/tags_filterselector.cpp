/*
 * Keeps the filter value, the list model behind the popup and the text in the field in step. A
 * filter set by code goes from m_filter into the model and the text; a change made in the popup
 * comes back through the model's signal to onModelChanged, which updates m_filter and the text.
 * m_updating marks the first direction, so that the model's signal is not taken for a user's
 * change.
 */
#include "filter/tags_filterselector.h"

#include "filter/tags_filterpopup.h"

#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/edits/kelm_gui_wx_textedit.h"

#include <wx/textctrl.h>

#include <algorithm>

namespace tags {

namespace {

// Sets a flag for a scope and puts back what it was, also when an exception passes.
class FlagScope
{
public:
    explicit FlagScope(bool& flag) : m_flag(flag), m_previous(flag) { m_flag = true; }
    // Restoring the earlier value and not false keeps the flag set when scopes nest, until the
    // outermost one ends.
    ~FlagScope() { m_flag = m_previous; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& m_flag;
    bool m_previous;
};

} // namespace

int filterPopupHeight(int fontHeight, int rows)
{
    // With font height 16, 5 rows give 24 * 8 = 192. An empty list counts as 1 row, 24 * 4 = 96,
    // and 40 rows count as 16, 24 * 19 = 456.
    return (fontHeight + 8) * (std::clamp(rows, 1, 16) + 3);
}

TagsFilterSelector::TagsFilterSelector(wxWindow* parent) : ButtonEdit(parent, kelm::String(), kelm::String(L"..."), wxTE_READONLY)
{
    button->clicked.connect(this, [this] { showPopup(); });
    m_model.changed.connect(this, [this](const kelm::ModelSelection&, const kelm::Model*) { onModelChanged(); });
    updateText();
}

TagsFilterSelector::~TagsFilterSelector()
{
    // The popup shows m_model, a member of this class, so it is told to go before the members are
    // destroyed.
    if (TagsFilterPopup* popup = m_popup.get())
        popup->Destroy();
}

void TagsFilterSelector::setFilter(const TagFilter& filter)
{
    {
        // The scope closes before filterChanged is emitted, so a change that a slot makes to the
        // model is noticed again.
        const FlagScope updating(m_updating);
        m_filter = filter;
        m_model.applyFilter(m_filter);
        updateText();
    }
    filterChanged.emit();
}

void TagsFilterSelector::updateCounts(const TagFilterModel& counts)
{
    const FlagScope updating(m_updating);
    m_model.copyCountsFrom(counts);
    // Applied again after the copy, so that the list still states m_filter whatever the copy did
    // to it.
    m_model.applyFilter(m_filter);
}

void TagsFilterSelector::showPopup()
{
    if (!m_popup) {
        auto* popup = new TagsFilterPopup(this);
        popup->setModel(&m_model);
        // The popup is a child of the selector: focus moving between the two keeps it open.
        popup->setFocusScope(this);
        m_popup = popup;
    }
    // Worked out at each opening, since the number of choices may have changed while the popup was
    // closed.
    const int height = filterPopupHeight(kelm::gui::wx::defaultGuiFontHeight(), m_model.rowCount());
    m_popup->popupAt(height, GetScreenRect());
    m_popup->popup();
}

void TagsFilterSelector::onModelChanged()
{
    if (m_updating)
        return;
    const TagFilter current = m_model.filter();
    // The model also signals changes that leave the filter alone; those are not announced.
    if (!(current == m_filter)) {
        m_filter = current;
        // A slot may destroy the selector, so self is tested before the text is updated.
        const kelm::GuardedPtr<TagsFilterSelector> self(this);
        filterChanged.emit();
        if (!self)
            return;
    }
    updateText();
}

void TagsFilterSelector::updateText()
{
    edit->setValue(describeTagFilter(m_filter));
}

} // namespace tags
