// "Select Trigger": the modeless dialog behind a trigger selector's "configure..." link. Per
// page it edits which click kinds of which display buttons, and which trigger channels (alarm
// and on-change channels), make the selector's channel perform its effect kind. It works on a
// copy of each page shown and writes them all in one undo step on OK; Cancel drops them. On
// display type 8 it edits the "All Screens" page alone and has no screens list.
#pragma once

#include "events/setup_triggerconfiguration.h"

#include "channels/setup_channel.h"

#include "core/kelm_guardedobject.h"
#include "gui/dialogs/kelm_gui_wx_dialog.h"

#include <cstdint>
#include <memory>
#include <vector>

class ChannelModel;
class ScreensListGridUI;
class TriggerButtonSelectorUI;
class TriggerSelectorUI;

namespace kelm::gui::wx {
class Button;
class GenericModelEditor;
class LabelDivider;
class SplitterLayout;
} // namespace kelm::gui::wx

class TriggerSelectorDialog : public kelm::gui::wx::Dialog
{
public:
    static constexpr const wchar_t* MultiGeometryKey = L"TriggerSelectorDialog/multiScreen/geometry";
    static constexpr const wchar_t* MultiSplitterKey = L"TriggerSelectorDialog/multiScreen/splitter";
    static constexpr const wchar_t* MultiShowUnusedKey = L"TriggerSelectorDialog/multiScreen/showUnused";
    static constexpr const wchar_t* SingleGeometryKey = L"TriggerSelectorDialog/singleScreen/geometry";
    static constexpr long Style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER;
    static constexpr int Width = 640;
    static constexpr int Height = 480;
    static constexpr int SashPosition = 320;

    // The control's channel gives the setup, the triggered item and the effect kind.
    TriggerSelectorDialog(wxWindow* parent, TriggerSelectorUI& control);
    // Saves the settings of its form.
    ~TriggerSelectorDialog() override;

    // Reads the selected page unless it was read before, then shows it. std::logic_error
    // "multselect not implemented" for two or more selected pages. Nothing once the control
    // or its channel is gone.
    void reload();
    // Keeps what the previous pages showed, then shows the newly selected one (page 0 for none).
    void onScreensSelected();
    // The channel selection dialog over the trigger channels, modal; the chosen ones are added.
    void onAddTriggerChannels();
    // Appends each channel the list does not hold yet, in order.
    void addTriggerChannels(const std::vector<kelm::GuardedPtr<Channel>>& chosen);
    // What the dialog shows becomes the configuration of each selected page.
    void storeShownState();
    // Writes the configurations to the setup. An error is shown in a box and false returned.
    bool apply();
    // OK: applies, and ends the dialog only when that succeeded.
    void accept() override;

    bool isMultiScreen() const noexcept { return m_screens != nullptr; }
    ScreensListGridUI* screensList() const noexcept { return m_screens.get(); }
    const std::vector<std::unique_ptr<TriggerButtonSelectorUI>>& buttonRows() const noexcept { return m_rows; }
    ChannelModel& channelModel() const noexcept { return *m_channels; }
    kelm::gui::wx::GenericModelEditor& channelEditor() const noexcept { return *m_channelEditor; }
    const TriggerConfiguration& configuration() const noexcept { return m_configuration; }
    const std::vector<std::uint16_t>& selectedPages() const noexcept { return m_selectedPages; }
    // The selected pages, for the tests of a list that selects several.
    void setSelectedPages(std::vector<std::uint16_t> pages) { m_selectedPages = std::move(pages); }
    kelm::gui::wx::SplitterLayout* splitter() const noexcept { return m_splitter; }

private:
    class ChannelListEditor;

    std::vector<std::uint16_t> pagesFromList() const;
    void loadSettings();
    void saveSettings();

    TriggerConfiguration m_configuration;
    kelm::GuardedPtr<TriggerSelectorUI> m_control;
    kelm::gui::wx::SplitterLayout* m_splitter = nullptr;
    kelm::gui::wx::LabelDivider* m_screensHeading = nullptr;
    std::unique_ptr<ScreensListGridUI> m_screens;
    std::vector<std::uint16_t> m_selectedPages;
    kelm::gui::wx::LabelDivider* m_buttonsHeading = nullptr;
    std::vector<std::unique_ptr<TriggerButtonSelectorUI>> m_rows;
    kelm::gui::wx::LabelDivider* m_channelsHeading = nullptr;
    std::unique_ptr<ChannelModel> m_channels;
    std::unique_ptr<kelm::gui::wx::GenericModelEditor> m_channelEditor;
    kelm::gui::wx::Button* m_ok = nullptr;
    kelm::gui::wx::Button* m_cancel = nullptr;
};
