// ChannelSelectorPanel: a choice of channels as two sorted lists side by side, "Available" and
// "Selected", with two arrow buttons between them. The buttons, and a double click or Enter on
// a row, move the selected rows to the other list through the ChannelSelectorInterface the
// owner sets; without one nothing moves. The selection is handed over in the interface's own
// rows, an empty one as it is.
#pragma once

#include "gui/app/kelm_gui_wx_panel.h"
#include "model/kelm_modelproxysort.h"

class ChannelSelectorInterface;

namespace kelm::gui::wx {
class Button;
class Label;
class ModelGridAuto;
} // namespace kelm::gui::wx

class ChannelSelectorPanel : public kelm::gui::wx::Panel
{
public:
    explicit ChannelSelectorPanel(wxWindow* parent);
    ~ChannelSelectorPanel() override;

    // Not owned; it must outlive the panel or be replaced first. Null shows nothing.
    void setInterface(ChannelSelectorInterface* selector);
    ChannelSelectorInterface* selectorInterface() const noexcept { return m_interface; }

    // The arrow buttons' actions.
    void moveToSelected();
    void moveToAvailable();

    kelm::gui::wx::ModelGridAuto* availableGrid() const noexcept { return m_availableGrid; }
    kelm::gui::wx::ModelGridAuto* selectedGrid() const noexcept { return m_selectedGrid; }
    kelm::gui::wx::Button* moveToSelectedButton() const noexcept { return m_toSelected; }
    kelm::gui::wx::Button* moveToAvailableButton() const noexcept { return m_toAvailable; }
    kelm::gui::wx::Label* availableLabel() const noexcept { return m_availableLabel; }
    kelm::gui::wx::Label* selectedLabel() const noexcept { return m_selectedLabel; }

private:
    ChannelSelectorInterface* m_interface = nullptr;
    kelm::ModelProxySort m_availableSort;
    kelm::ModelProxySort m_selectedSort;
    kelm::gui::wx::Label* m_availableLabel = nullptr;
    kelm::gui::wx::Label* m_selectedLabel = nullptr;
    kelm::gui::wx::ModelGridAuto* m_availableGrid = nullptr;
    kelm::gui::wx::ModelGridAuto* m_selectedGrid = nullptr;
    kelm::gui::wx::Button* m_toSelected = nullptr;
    kelm::gui::wx::Button* m_toAvailable = nullptr;
};
