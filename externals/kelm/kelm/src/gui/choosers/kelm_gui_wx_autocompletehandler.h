// A completion list for a text field: on every text change the owner passes the text, the
// field's screen rectangle and a context value; the rows of a model that match are shown in a
// grid inside a transient popup below or above the field, the best match is highlighted, and
// the chosen row is emitted as a source index.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_signal.h"
#include "gui/grid/kelm_gui_wx_gridcellrenderer.h"
#include "model/kelm_model.h"
#include "model/kelm_modelproxyindexlist.h"
#include "model/kelm_modelproxysort.h"

#include <wx/event.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/weakref.h>

#include <cstdint>

namespace kelm::gui::wx {

class ModelGrid;
class TransientWindow;

class AutoCompleteHandler : public wxEvtHandler, public GuardedObject
{
public:
    // (context, source index) → true skips the row.
    using ExcludeFunction = bool (*)(void* context, const ModelIndex& index);
    // (context, query, source index) → true keeps the row.
    using MatchFunction = bool (*)(void* context, const String& text, const ModelIndex& index);

    static constexpr std::int32_t FilterByText = 0;       // an empty text hides the list
    static constexpr std::int32_t FilterShowAllWhenEmpty = 1;
    static constexpr std::int32_t FilterShowAll = 2;
    static constexpr std::int32_t DefaultMaxRows = 12;
    static constexpr int PageMove = 10;

    // popupParent owns the popup; null means the field.
    AutoCompleteHandler(wxWindow* field, wxWindow* popupParent = nullptr);
    ~AutoCompleteHandler() override;
    AutoCompleteHandler(const AutoCompleteHandler&) = delete;
    AutoCompleteHandler& operator=(const AutoCompleteHandler&) = delete;

    void setModel(Model* model);
    void setFilterMode(std::int32_t mode) noexcept { m_filterMode = mode; }
    void setNearestMatch() noexcept { m_selectMode = 1; }
    void setExcludeFilter(void* context, ExcludeFunction function) noexcept
    {
        m_excludeContext = context;
        m_excludeFilter = function;
    }
    void setMatcher(void* context, MatchFunction function) noexcept
    {
        m_matcherContext = context;
        m_matcher = function;
    }
    void setRenderer(const GridCellRendererPtr& renderer);
    void setMaxRows(std::int32_t rows) noexcept { m_maxRows = rows; }
    void setAutoSelect(bool on) noexcept { m_autoSelect = on; }

    void update(const String& text, const wxRect& anchor, std::intptr_t context);
    // update again with the last text, anchor and context while the list is shown.
    void refresh();
    // For the field's key-down events; keys the list does not take are skipped on.
    void onKeyDown(wxKeyEvent& event);

    bool isPopupShown() const noexcept { return m_popupShown; }
    // Inside update: the list is being filled and shown.
    bool isUpdating() const noexcept { return m_updating; }
    // The first selected index of the list grid; invalid when none.
    ModelIndex currentIndex();
    const ModelIndex& current() const noexcept { return m_current; }
    void hidePopup();
    ModelGrid* listGrid();
    TransientWindow* popup() const { return m_popup.get(); }
    std::intptr_t context() const noexcept { return m_context; }

    // The source index of the chosen row.
    Signal<const ModelIndex&> accepted;
    Signal<> currentChanged;

    static int mouseHook(void* context, wxEvent& event);

private:
    void createPopup();
    void filter();
    void selectBestMatch();
    void moveBy(int delta);
    void selectListRow(int row);
    int selectedListRow();
    void accept(const ModelIndex& index);
    ModelIndex toSource(const ModelIndex& listIndex) const;
    void setHook(bool on);
    int onHookEvent(wxEvent& event);
    static void onPopupDismissed(void* context);

    std::int32_t m_filterMode = FilterByText;
    std::int32_t m_selectMode = 0;
    std::int32_t m_maxRows = DefaultMaxRows;
    std::int32_t m_hoverRow = -1;
    bool m_updating = false;
    bool m_autoSelect = true;
    bool m_popupShown = false;
    wxWeakRef<TransientWindow> m_popup;
    wxWeakRef<ModelGrid> m_grid;
    GuardedPtr<Model> m_source;
    GridCellRendererPtr m_renderer;
    ModelProxyIndexList m_matches;
    ModelProxySort m_sorted;
    void* m_excludeContext = nullptr;
    ExcludeFunction m_excludeFilter = nullptr;
    void* m_matcherContext = nullptr;
    MatchFunction m_matcher = nullptr;
    String m_text;
    wxRect m_anchor;
    std::intptr_t m_context = 0;
    ModelIndex m_current;
    wxWeakRef<wxWindow> m_field;
    wxWeakRef<wxWindow> m_popupParent;
    wxFont m_font;
    bool m_hooked = false;
};

} // namespace kelm::gui::wx
