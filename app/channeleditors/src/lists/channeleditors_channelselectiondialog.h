// ChannelSelectionDialog: "Channel Selection", a sortable grid with type-to-find of the channels
// of one ChannelFilterModel, optionally after a "{None}" row, with single or multiple
// selection, "&Add..." for the logic lists, OK (enabled while something is selected) and
// Cancel. A double click or Enter on a row accepts with that row alone. Its size and place and
// the sort order are kept in the user settings when OK, Cancel or the close box end it; ending
// by a row's activation or by "&Add..." keeps nothing.
#pragma once

#include "channels/setup_channel.h"
#include "channels/setup_channelpickermodel.h"

#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"
#include "gui/dialogs/kelm_gui_wx_dialog.h"
#include "gui/grid/kelm_gui_wx_gridkbdfindcontroller.h"
#include "model/kelm_modelproxyhide.h"
#include "model/kelm_modelproxysort.h"

#include <wx/gdicmn.h>

#include <functional>
#include <memory>
#include <vector>

class ChannelFilterModel;
class Setup;

namespace kelm::gui::wx {
class Button;
class HeaderView;
class ModelGridAuto;
} // namespace kelm::gui::wx

class ChannelSelectionDialog : public kelm::gui::wx::Dialog
{
public:
    // Construction flags.
    static constexpr int NoneRow = 0x1;
    static constexpr int MultipleSelection = 0x2;

    static constexpr const wchar_t* GeometryKey = L"ChannelSelectionDialog/geometry";
    static constexpr const wchar_t* SortKey = L"ChannelSelectionDialog/sort";

    // What "&Add..." runs: a new channel of the type, made and named by the user in its own
    // dialog; null when the user cancelled. The add-channel dialog installs itself here; until
    // then every add is cancelled.
    using AddChannelHook =
        std::function<kelm::GuardedPtr<Channel>(wxWindow* parent, const std::shared_ptr<Setup>& setup, int channelType)>;
    // Null puts back the hook that adds nothing. Returns the hook installed before.
    static AddChannelHook setAddChannelHook(AddChannelHook hook);

    // Built, not shown.
    ChannelSelectionDialog(wxWindow* parent, const kelm::RefCountedGuardedPtr<ChannelFilterModel>& model, int flags);
    ~ChannelSelectionDialog() override;

    // The channel never listed (usually the one being edited); null lists every channel.
    void setExcludedChannel(const kelm::GuardedPtr<Channel>& channel);
    // Its row becomes the only selection, scrolled into view; a channel not listed clears the
    // selection.
    void selectChannel(const kelm::GuardedPtr<Channel>& channel);
    // The first selected row's channel; null for none selected or the "{None}" row first.
    kelm::GuardedPtr<Channel> selectedChannel() const;
    // Every selected row's channel in the order of selection, the "{None}" row left out.
    std::vector<kelm::GuardedPtr<Channel>> selectedChannels() const;
    void setMultipleSelection(bool multiple);
    // Centred on the screen point, kept on the display holding it; a point on no display
    // changes nothing.
    void centreOn(const wxPoint& screenPoint);
    // The channel type "&Add..." creates; 0 when the dialog offers none.
    int canAdd() const;
    // "&Add...": the new channel accepts the dialog with it selected; a cancelled add cancels
    // the dialog. std::bad_weak_ptr when the setup is gone (the dialog stays as it was).
    void addChannel();

    // The geometry and the sort order into the user settings, which are saved at once.
    void saveSettings();

    kelm::gui::wx::ModelGridAuto* grid() const noexcept { return m_grid; }
    kelm::gui::wx::HeaderView* header() const noexcept { return m_header; }
    kelm::gui::wx::Button* okButton() const noexcept { return m_ok; }
    kelm::gui::wx::Button* cancelButton() const noexcept { return m_cancel; }
    // Null unless the dialog offers "&Add...".
    kelm::gui::wx::Button* addButton() const noexcept { return m_add; }
    const ChannelPickerModel& listModel() const noexcept { return m_list; }
    kelm::ModelProxySort& sortProxy() noexcept { return m_sort; }
    int flags() const noexcept { return m_flags; }

protected:
    void onClose(wxCloseEvent& event) override;

private:
    void build();
    void restoreSettings();
    void onEndButton(wxCommandEvent& event);
    void onRowActivated(const kelm::ModelIndex& index);
    // The channel of a row of the grid; null for the none row.
    kelm::GuardedPtr<UnifiedChannel> channelOfGridIndex(const kelm::ModelIndex& index) const;

    kelm::RefCountedGuardedPtr<ChannelFilterModel> m_model;
    ChannelPickerModel m_list;
    kelm::ModelProxySort m_sort;
    kelm::ModelProxyHide m_hide;
    kelm::gui::wx::GridKbdFindController m_find;
    kelm::gui::wx::ModelGridAuto* m_grid = nullptr;
    kelm::gui::wx::HeaderView* m_header = nullptr;
    kelm::gui::wx::Button* m_add = nullptr;
    kelm::gui::wx::Button* m_ok = nullptr;
    kelm::gui::wx::Button* m_cancel = nullptr;
    int m_flags = 0;
    kelm::GuardedPtr<Channel> m_excluded;
};
