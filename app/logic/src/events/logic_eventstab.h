// The configure tab's Events page: the screens of the setup ("All Screens" first, unused
// screens hidden unless asked for), the actions of the display and of the alarm and
// on-change channels, and the effects of the selected action on the selected screen, which
// Add (through the Add Effect dialog), Remove, Up and Down edit, each command one undo step.
#pragma once

#include "panel/mainframe_apppanel.h"

#include "events/setup_eventeffects.h"

#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"
#include "core/kelm_signal.h"
#include "model/kelm_modelproxyhide.h"

#include <functional>
#include <memory>
#include <vector>

class AddEffectDialog;
class EventActionModel;
class EventEffectModel;
class EventEffectSelectedModel;
class ScreenLibraryModel;
class ScreenLibraryModelRenderer;
class SetupItem;

namespace kelm::gui::wx {
class AbstractModelGrid;
class CheckBox;
class GenericModelEditor;
class ModelGridAuto;
class SplitterLayout;
}

// The hide rule of the tab's screens while unused screens are hidden: row 0 never; a row
// without entry, or whose page holds only its default number text, always.
bool eventsTabHidesScreenRow(const ScreenLibraryModel* model, int row);

class EventsTab : public AppPanel
{
public:
    static constexpr const wchar_t* PanelName = L"EventsTab";
    static constexpr const wchar_t* MainSplitterKey = L"EventsTab/splitter/main";
    static constexpr const wchar_t* EffectsSplitterKey = L"EventsTab/splitter/effects";
    static constexpr const wchar_t* ActionsSplitterKey = L"EventsTab/splitter/actions";
    static constexpr const wchar_t* ShowUnusedKey = L"EventsTab/show_unused_screens";
    // The effects editor: Add, Remove, Up, Down, a column header, and only the tab's moves.
    static constexpr int EffectsOptions = 0x402F;
    static constexpr int ScreenRowHeight = 40;

    explicit EventsTab(wxWindow* parent);
    // Saves the settings, then lets the models go.
    ~EventsTab() override;

    void setSetup(std::shared_ptr<Setup> setup) override;

    // ---- reactions, driven by the controls and by tests
    void onScreensSelectionChanged();
    // Rows above 0 ask for their page's item to be shown.
    void onScreenActivated(int row);
    void onActionsSelectionChanged();
    void onShowUnusedToggled();
    // The dialog, modal; its OK adds the chosen effects. An error of the adding is shown in an
    // error box.
    void onAdd();
    // One undo step "Add event effect" adding the rows in order; nothing without a setup,
    // an action or rows. An error ends the step with what was added kept.
    void addEffects(const std::vector<EffectRow>& rows);
    void onRemove();
    void onMove(int step);

    // Shows a setup item in the tab that holds it; the main frame's by default.
    std::function<bool(const kelm::RCPtr<SetupItem>&)> showSetupItemHandler;

    kelm::gui::wx::ModelGridAuto* screensGrid() const { return m_screensGrid; }
    kelm::gui::wx::ModelGridAuto* actionsGrid() const { return m_actionsGrid; }
    kelm::gui::wx::AbstractModelGrid* effectsGrid() const;
    kelm::gui::wx::CheckBox* showUnused() const { return m_showUnused; }
    kelm::gui::wx::GenericModelEditor& effectsEditor();
    kelm::gui::wx::SplitterLayout* mainSplitter() const { return m_mainSplitter; }
    kelm::gui::wx::SplitterLayout* effectsSplitter() const { return m_effectsSplitter; }
    kelm::gui::wx::SplitterLayout* actionsSplitter() const { return m_actionsSplitter; }
    ScreenLibraryModel* screensModel() const { return m_screensModel.get(); }
    kelm::ModelProxyHide& screensProxy() { return m_screensProxy; }
    EventActionModel& actionModel() const { return *m_actions; }
    EventEffectModel& offeredModel() const { return *m_offered; }
    EventEffectSelectedModel& selectedModel() const { return *m_selected; }
    // The Add Effect dialog while it is open.
    AddEffectDialog* openDialog() const { return m_dialog.get(); }

private:
    class EffectsEditor;

    void updateAddEnabled();
    int firstSelectedRow(kelm::gui::wx::AbstractModelGrid& grid) const;

    kelm::gui::wx::SplitterLayout* m_mainSplitter = nullptr;
    kelm::gui::wx::SplitterLayout* m_effectsSplitter = nullptr;
    kelm::gui::wx::SplitterLayout* m_actionsSplitter = nullptr;
    kelm::gui::wx::ModelGridAuto* m_screensGrid = nullptr;
    kelm::gui::wx::CheckBox* m_showUnused = nullptr;
    kelm::gui::wx::ModelGridAuto* m_actionsGrid = nullptr;
    std::unique_ptr<EffectsEditor> m_effects;
    std::unique_ptr<EventActionModel> m_actions;
    std::unique_ptr<EventEffectModel> m_offered;
    std::unique_ptr<EventEffectSelectedModel> m_selected;
    std::unique_ptr<ScreenLibraryModel> m_screensModel;
    kelm::ModelProxyHide m_screensProxy;
    kelm::SignalConnection m_screenConnection;
    kelm::GuardedPtr<AddEffectDialog> m_dialog;
};
