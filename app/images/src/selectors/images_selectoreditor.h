// The editor of one graphic selector: its name, input channel, self test and number of
// graphics above the grid of its entries. Every edit is one named undo step; the editor polls
// the setup's revision on idle events, so undo and redo from anywhere show at the next idle
// moment.
#pragma once

#include "graphics/setup_graphicselectormodel.h"
#include "graphics/setup_graphicsource.h"

#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"
#include "gui/app/kelm_gui_wx_panel.h"

#include <cstdint>
#include <memory>

class Channel;
class Setup;
class SetupItem;
class ChannelPicker;
class wxIdleEvent;
class wxSizeEvent;

namespace kelm::gui::wx {
class Label;
class ModelGrid;
class SpinBox;
class SpinBoxDouble;
class TextEdit;
} // namespace kelm::gui::wx

namespace images {

class GraphicSelectorEditor : public kelm::gui::wx::Panel
{
public:
    explicit GraphicSelectorEditor(wxWindow* parent);
    ~GraphicSelectorEditor() override;

    void setSetup(std::shared_ptr<Setup> setup);
    // The channel's selector, when its source is one, goes to the grid; then the controls.
    void setChannel(const kelm::GuardedPtr<Channel>& channel);
    void showMultipleSelection();
    void refreshControls();
    // The width left beside the other columns goes to the graphic columns.
    void resizeGraphicColumns();
    // The idle pass: the revision check and the closing of a stale cell editor.
    void followSetup();

    // ---- the change handlers, as the controls run them
    void onNameChanged(const kelm::String& name);
    void onInputChanged(const kelm::GuardedPtr<Channel>& input);
    void onSelfTestDelayChanged(double delay);
    void onSelfTestIconChanged(int icon);
    void onCountChanged(int count);

    const std::shared_ptr<Setup>& setup() const { return m_setup; }
    kelm::GuardedPtr<Channel> channel() const { return m_channel; }
    kelm::GuardedPtr<GraphicSourceInput> selector() const { return m_selector; }
    GraphicSelectorModel& model() { return m_model; }
    bool updating() const { return m_updating; }

    kelm::gui::wx::TextEdit* nameEdit() const { return m_nameEdit; }
    ChannelPicker* inputPicker() const { return m_inputPicker; }
    kelm::gui::wx::SpinBoxDouble* selfTestDelayBox() const { return m_selfTestDelay; }
    kelm::gui::wx::SpinBox* selfTestIconBox() const { return m_selfTestIcon; }
    kelm::gui::wx::SpinBox* countBox() const { return m_count; }
    kelm::gui::wx::ModelGrid* grid() const { return m_grid; }

private:
    void buildGrid();
    void fillColumnSlots(GraphicSelectorModelTraits& traits);
    void giveModel(const kelm::GuardedPtr<GraphicSourceInput>& selector);
    // Runs write inside the named step on the channel's setup, then gives the model the
    // selector again when the channel got its own copy of the selector item.
    void editSelector(const wchar_t* step, const std::function<void(GraphicSourceInput&)>& write);
    void onIdle(wxIdleEvent& event);
    void onGridSize(wxSizeEvent& event);

    std::shared_ptr<Setup> m_setup;
    kelm::GuardedPtr<Channel> m_channel;
    kelm::GuardedPtr<GraphicSourceInput> m_selector;
    GraphicSelectorModel m_model;
    bool m_updating = false;
    bool m_modelChanged = false;
    std::int64_t m_lastRevision = -1;
    // The selector item the grid shows, compared by address only.
    const void* m_shownSelectorItem = nullptr;

    kelm::gui::wx::Label* m_nameLabel = nullptr;
    kelm::gui::wx::TextEdit* m_nameEdit = nullptr;
    kelm::gui::wx::Label* m_inputLabel = nullptr;
    ChannelPicker* m_inputPicker = nullptr;
    kelm::gui::wx::Label* m_selfTestDelayLabel = nullptr;
    kelm::gui::wx::SpinBoxDouble* m_selfTestDelay = nullptr;
    kelm::gui::wx::Label* m_selfTestDelayUnits = nullptr;
    kelm::gui::wx::Label* m_selfTestIconLabel = nullptr;
    kelm::gui::wx::SpinBox* m_selfTestIcon = nullptr;
    kelm::gui::wx::Label* m_countLabel = nullptr;
    kelm::gui::wx::SpinBox* m_count = nullptr;
    kelm::gui::wx::ModelGrid* m_grid = nullptr;
};

} // namespace images
