// ChannelListPanel: the searchable, sortable list of a setup's channels that the channels,
// logic, notifications, timers and image-selector tabs show beside their editors. It holds no
// channels: it asks the setup for the ChannelFilterModel of its filter (predefined channels
// left out until "Show Predefined" is ticked) and shows it through an optional owner's proxy,
// the search's row-hiding proxy and the header's sorting proxy. Add and remove go through the
// filter model, each one undo step; the context menu copies the selected names and, for a CAN
// source, shows the channel in the CAN tab. "No Channels" (or the owner's text) is shown while
// the filter model has no rows.
#pragma once

#include "channels/setup_channel.h"

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"
#include "core/kelm_signal.h"
#include "gui/grid/kelm_gui_wx_gridcellrenderer.h"
#include "gui/grid/kelm_gui_wx_gridkbdfindcontroller.h"
#include "gui/app/kelm_gui_wx_panel.h"
#include "model/kelm_modelproxyhide.h"
#include "model/kelm_modelproxysort.h"
#include "model/kelm_modelselection.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

class ChannelFilterModel;
class Setup;
class SetupItem;

namespace kelm {
class ModelProxy;
}

namespace kelm::gui::wx {
class Button;
class CheckBox;
class HeaderView;
class IconLabel;
class ImageWidget;
class MenuPopup;
class ModelEditorFactory;
class ModelGridAuto;
class TextEdit;
} // namespace kelm::gui::wx

class ChannelListPanel : public kelm::gui::wx::Panel
{
public:
    // What "Show in CAN tab" asks of the main window: show the item on the CAN page. The CAN
    // tab installs it; until then the item is shown nowhere.
    using ShowInCanTab = std::function<void(const kelm::RCPtr<SetupItem>& item)>;
    // How a context menu is shown; the default pops it up at the mouse. Tests replace it.
    using MenuPresenter = std::function<void(wxWindow& owner, kelm::gui::wx::MenuPopup& menu)>;
    // Each returns the one installed before; null puts back the default.
    static ShowInCanTab setShowInCanTabHook(ShowInCanTab hook);
    static MenuPresenter setMenuPresenter(MenuPresenter presenter);

    // filter 0 lists the general channels.
    ChannelListPanel(wxWindow* parent, ChannelFilterFlags filter);
    ~ChannelListPanel() override;

    // After every rebuild: the filter model now shown, null without a setup.
    kelm::Signal<kelm::RefCountedGuardedPtr<ChannelFilterModel>> filterModelChanged;
    // The selection, in rows of the filter model, whenever it changes.
    kelm::Signal<const kelm::ModelSelection&> selectionChanged;

    // The kind of channel Add creates (a channel type number); the setup's display sets it
    // on setSetup, and owners set their own after that.
    int newChannelKind = 7;

    // Lists the setup's channels (null: none), keeping the selected channels it still lists.
    void setSetup(std::shared_ptr<Setup> setup);
    const std::shared_ptr<Setup>& setup() const noexcept { return m_setup; }
    ChannelFilterModel* filterModel() const noexcept { return m_filterModel; }
    ChannelFilterFlags filterFlags() const noexcept { return m_filter; }

    // Selects the row of the item's channel alone and shows it; false, changing nothing, when
    // the list does not hold it.
    bool showSetupItem(const kelm::RCPtr<SetupItem>& item);
    // The selected channel when exactly one row is selected, else null.
    kelm::GuardedPtr<Channel> currentChannel() const;
    // The selected rows' channels in the selection's order.
    std::vector<kelm::GuardedPtr<Channel>> selectedChannels() const;
    // Selects the rows of those channels the list holds and shows the first.
    void selectChannels(const std::vector<kelm::GuardedPtr<Channel>>& channels);

    // The text shown while there is nothing to list, translated by the caller.
    void setEmptyText(const kelm::String& text);
    // A proxy of the owner's between the filter model and the search (not owned); null
    // removes it.
    void setExtraProxy(kelm::ModelProxy* proxy);
    // Used for the grid's in-place editors instead of the channel model's name editor.
    void setCellEditorProvider(kelm::gui::wx::ModelEditorFactory* provider);
    // Reaches the grid at the next rebuild.
    void setCellRenderer(const kelm::gui::wx::GridCellRendererPtr& renderer);
    void setColumnWidths(const std::vector<float>& widths);
    void setColumnWidths(const float* widths, std::size_t count);
    // The box is hidden; the filter keeps the state it has.
    void hidePredefinedToggle();

    // The panel's actions, as its buttons, field and menu run them.
    void setSearchText(const kelm::String& text);
    void clearSearch();
    void rebuild();
    void addChannel();
    void removeChannels();
    // Each selected live channel's name and a line feed, as text on the clipboard.
    void copyNames();
    // The context menu for the row (a filter model index, invalid for none).
    std::unique_ptr<kelm::gui::wx::MenuPopup> makeContextMenu(const kelm::ModelIndex& row);
    void onGridContextMenu(const kelm::ModelIndex& row);

    const std::vector<kelm::String>& searchPatterns() const noexcept { return m_patterns; }
    kelm::gui::wx::TextEdit* searchField() const noexcept { return m_search; }
    kelm::gui::wx::Button* clearButton() const noexcept { return m_clear; }
    kelm::gui::wx::ModelGridAuto* grid() const noexcept { return m_grid; }
    kelm::gui::wx::HeaderView* header() const noexcept { return m_header; }
    kelm::gui::wx::CheckBox* showPredefinedBox() const noexcept { return m_showPredefined; }
    kelm::gui::wx::Button* addButton() const noexcept { return m_add; }
    kelm::gui::wx::Button* removeButton() const noexcept { return m_remove; }
    kelm::gui::wx::IconLabel* emptyLabel() const noexcept { return m_empty; }
    kelm::Model& shownModel() noexcept { return m_sort; }

private:
    void build();
    void updateControls();
    void onSelectionChanged(const kelm::ModelSelection& selection);
    void refilter();
    void placeEmptyLabel();
    // The grid's selection as whole rows of the filter model.
    kelm::ModelSelection selectionInFilterModel() const;
    // Whole rows of the filter model selected in the grid (replacing its selection); the first
    // brought into view.
    void selectFilterRows(const kelm::ModelSelection& rows);
    // Runs an edit of the channels; a refusal is shown and the panel stays as it was.
    void guarded(const std::function<void()>& edit);
    kelm::GuardedPtr<Channel> channelOfRow(int row) const;

    std::shared_ptr<Setup> m_setup;
    ChannelFilterModel* m_filterModel = nullptr;
    ChannelFilterFlags m_filter;
    kelm::ModelProxy* m_extraProxy = nullptr;
    kelm::gui::wx::ModelEditorFactory* m_cellEditorProvider = nullptr;
    kelm::gui::wx::GridCellRendererPtr m_cellRenderer;
    std::vector<kelm::String> m_patterns;
    kelm::ModelProxyHide m_hide;
    kelm::ModelProxySort m_sort;
    kelm::gui::wx::GridKbdFindController m_find;
    kelm::Signal<> m_deferredRefresh;

    kelm::gui::wx::ImageWidget* m_searchIcon = nullptr;
    kelm::gui::wx::TextEdit* m_search = nullptr;
    kelm::gui::wx::Button* m_clear = nullptr;
    kelm::gui::wx::ModelGridAuto* m_grid = nullptr;
    kelm::gui::wx::HeaderView* m_header = nullptr;
    kelm::gui::wx::Panel* m_bottom = nullptr;
    kelm::gui::wx::CheckBox* m_showPredefined = nullptr;
    kelm::gui::wx::Button* m_add = nullptr;
    kelm::gui::wx::Button* m_remove = nullptr;
    kelm::gui::wx::IconLabel* m_empty = nullptr;
};
