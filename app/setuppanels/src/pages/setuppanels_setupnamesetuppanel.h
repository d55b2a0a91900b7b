// SetupNameSetupPanel: the setup page where the user names the setup. The name lives on the
// first screen page's item, and the display may send it out over CAN; the edit takes no more
// characters than the display stores.
#pragma once

#include "base/setuppanels_setuppanel.h"

#include "core/kelm_rcobject.h"

class SetupItemImpl;

namespace kelm::gui::wx {
class Label;
class LabelDivider;
class TextEdit;
} // namespace kelm::gui::wx

class SetupNameSetupPanel : public SetupPanel
{
public:
    explicit SetupNameSetupPanel(wxWindow* parent);
    ~SetupNameSetupPanel() override;

    void setSetup(std::shared_ptr<Setup> setup) override;
    void updateControls() override;
    // The edit's text as the setup's name, one step "Set setup name" when it differs.
    void onNameEdited();

    kelm::gui::wx::LabelDivider* heading() const noexcept { return m_heading; }
    kelm::gui::wx::Label* info() const noexcept { return m_info; }
    kelm::gui::wx::TextEdit* edit() const noexcept { return m_edit; }

private:
    void detachSetup();

    kelm::gui::wx::LabelDivider* m_heading = nullptr;
    kelm::gui::wx::Label* m_info = nullptr;
    kelm::gui::wx::TextEdit* m_edit = nullptr;
    // The first page's item the listener is registered with.
    kelm::RCPtr<SetupItemImpl> m_page;
};
