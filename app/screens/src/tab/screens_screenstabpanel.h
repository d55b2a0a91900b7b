// ScreensTabPanel: the Design page of the configure tab, where screens are designed. A strip
// at the top holds the layout-lock banner and the palette of gauge kinds; below it the gauge
// tree of the shown page sits at the left, the screen editor in the middle and the property
// form of the canvas's selection at the right. The tab keeps them on one page, passes the
// main window's edit and screen commands to the canvas, and keeps its two splitter positions
// as user settings.
#pragma once

#include "panel/mainframe_apppanel.h"

#include "core/kelm_signal.h"
#include "xml/kelm_settingsproperty.h"

#include <wx/weakref.h>

#include <cstdint>
#include <memory>

class GaugeListPanel;
class GaugeTreePanel;
class LayoutLockedWarning;
class MultiProperties;
class ScreenEditor;
class ScreenPanel;
class wxSizeEvent;

namespace kelm::gui::wx {
class PropertyForm;
class SplitterLayout;
} // namespace kelm::gui::wx

class ScreensTabPanel : public AppPanel
{
public:
    // The starting width of the tree and of the property form, at 96 DPI.
    static constexpr int SideWidth = 250;
    static constexpr int Border = 5;
    static constexpr const wchar_t* MainSplitterKey = L"ScreensTabPanel/splitter/main";
    static constexpr const wchar_t* LeftSplitterKey = L"ScreensTabPanel/splitter/left";

    explicit ScreensTabPanel(wxWindow* parent);
    // Saves the splitter positions.
    ~ScreensTabPanel() override;
    ScreensTabPanel(const ScreensTabPanel&) = delete;
    ScreensTabPanel& operator=(const ScreensTabPanel&) = delete;

    // The canvas shows the page and the tree follows.
    void switchPage(std::uint16_t number);
    // Banner and palette placed; the strip's height follows the palette's rows.
    void relayoutTopStrip();
    void bindPropertyForm();
    void refreshPropertyForm();
    // The canvas places the palette's kind while the palette is shown, else nothing.
    void armCanvas();
    // The palette is shown exactly while the layout is unlocked.
    void syncLayoutLock();

    ScreenEditor& editor() const noexcept { return *m_editor; }
    ScreenPanel& canvas() const;
    MultiProperties* canvasProperties() const;
    kelm::String currentPageTitle() const;
    kelm::gui::wx::SplitterLayout& leftSplitter() const noexcept { return *m_leftSplitter; }
    kelm::gui::wx::SplitterLayout& mainSplitter() const noexcept { return *m_mainSplitter; }
    kelm::gui::wx::PropertyForm& propertyForm() const noexcept { return *m_propertyForm; }
    LayoutLockedWarning& lockedBanner() const noexcept { return *m_lockedBanner; }
    GaugeListPanel& gaugeList() const noexcept { return *m_gaugeList; }
    GaugeTreePanel& gaugeTree() const noexcept { return *m_gaugeTree; }
    kelm::gui::wx::Panel& topStrip() const noexcept { return *m_topStrip; }

    // ---- AppPanel ----
    void setSetup(std::shared_ptr<Setup> setup) override;
    // A gauge: its page shown and the gauge selected (whether it was); a page: shown with
    // nothing selected (true); anything else or page 0: false, nothing changed.
    bool showSetupItem(const kelm::RCPtr<SetupItem>& item) override;
    // The screen list comes with the screen library; nothing yet.
    void selectScreen() override;
    // With the focus in the property form: the focus goes back to the editor.
    void selectNone() override;
    bool canSelectNone() override;

    void selectAll() override;
    void cut() override;
    void copy() override;
    void paste() override;
    bool deleteSelection() override;
    void group() override;
    void ungroup() override;
    void raise() override;
    void lower() override;
    void raiseToTop() override;
    void lowerToBottom() override;
    void selectPrevious() override;
    void selectNext() override;
    void clearScreen() override;
    void moveScreen() override;
    void duplicateScreen() override;
    void importScreen() override;
    void exportScreen() override;
    void enableScreen() override;
    bool canCut() override;
    bool canCopy() override;
    bool canPaste() override;
    bool canDelete() override;
    bool canSelectAll() override;
    bool canGroup() override;
    bool canUngroup() override;
    bool canRaise() override;
    bool canLower() override;
    bool canRaiseToTop() override;
    bool canLowerToBottom() override;
    bool canSelectPreviousNext() override;
    bool canClearScreen() override { return true; }
    bool canMoveScreen() override;
    bool canDuplicateScreen() override;
    bool canImportScreen() override { return true; }
    bool canExportScreen() override { return true; }
    bool canEnableScreen() override;

    // The keyboard focus is in the property form or one of its children.
    bool focusInPropertyForm() const;

private:
    void onTopStripSize(wxSizeEvent& event);

    // Declared in the order the tab's state is described.
    kelm::gui::wx::SplitterLayout* m_leftSplitter = nullptr;
    kelm::gui::wx::SplitterLayout* m_mainSplitter = nullptr;
    ScreenEditor* m_editor = nullptr;
    kelm::gui::wx::PropertyForm* m_propertyForm = nullptr;
    LayoutLockedWarning* m_lockedBanner = nullptr;
    GaugeListPanel* m_gaugeList = nullptr;
    GaugeTreePanel* m_gaugeTree = nullptr;
    wxWeakRef<wxWindow> m_screenListPopup;
    kelm::gui::wx::Panel* m_topStrip = nullptr;
    kelm::SignalConnection m_pagesConnection;
    kelm::SignalConnection m_lockConnection;
    kelm::SettingsProperties m_settings;
    bool m_switching = false;
};
