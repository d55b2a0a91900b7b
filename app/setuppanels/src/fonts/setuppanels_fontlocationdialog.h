// FontLocationDialog: the places of a font ("Associated Gauges / Screens"), one row each. It
// shares the location list with its creator and is not modal, so several may be open; a row
// activated shows its item, unless the item has left the setup meanwhile.
#pragma once

#include "fonts/setuppanels_fontsinuse.h"

#include "gui/dialogs/kelm_gui_wx_dialog.h"

#include <functional>
#include <memory>

namespace kelm::gui::wx {
class ModelGrid;
}

// How a chosen place is shown: the main frame's showSetupItem unless a test puts in another.
using SetupItemShower = std::function<bool(const kelm::RCPtr<SetupItem>& item)>;
// An empty one puts back the main frame's. Returns the one installed before.
SetupItemShower setSetupItemShower(SetupItemShower shower);
bool showSetupItemInFrame(const kelm::RCPtr<SetupItem>& item);

class FontLocationDialog : public kelm::gui::wx::Dialog
{
public:
    FontLocationDialog(wxWindow* parent, const kelm::String& title, std::shared_ptr<FontLocationModel> locations);
    ~FontLocationDialog() override;

    // The row's item shown, when it is still in the setup.
    void activateRow(int row);

    kelm::gui::wx::ModelGrid* grid() const noexcept { return m_grid; }
    const std::shared_ptr<FontLocationModel>& locations() const noexcept { return m_locations; }

private:
    std::shared_ptr<FontLocationModel> m_locations;
    kelm::gui::wx::ModelGrid* m_grid = nullptr;
};
