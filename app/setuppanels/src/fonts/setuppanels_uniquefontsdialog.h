// UniqueFontsDialog: "Unique Fonts", the distinct gauge fonts of a setup. The user changes a
// font everywhere at once, copies and pastes fonts between setups through the clipboard, finds
// a font's first use, lists its places and deletes every gauge that uses it. Modeless; the
// main frame keeps one at a time. It listens to the setup from construction to destruction and
// merges bursts of changes into one refresh.
#pragma once

#include "fonts/setuppanels_fontsinuse.h"

#include "document/setup_nodeevent.h"

#include "core/kelm_guardedobject.h"
#include "gui/dialogs/kelm_gui_wx_dialog.h"

#include <wx/weakref.h>

#include <functional>
#include <memory>
#include <optional>

class Setup;

namespace kelm::gui::wx {
class Button;
class MenuPopup;
class ModelGrid;
} // namespace kelm::gui::wx

class UniqueFontsDialog : public kelm::gui::wx::Dialog, public SetupNodeListener
{
public:
    UniqueFontsDialog(wxWindow* parent, std::shared_ptr<Setup> setup);
    ~UniqueFontsDialog() override;

    // The list again from the setup; unchanged when the fonts are the same.
    void refresh();
    void onSetupNodeEvent(const SetupNodeEvent& event) override;

    // The current row's font; an invalid one without a current row.
    kelm::GaugeFont selectedFont() const;
    int currentRow() const;
    void selectRow(int row);

    // Runs the installed gauge font editor (setuppanels_fonteditor.h) titled "Edit Font";
    // nothing without one.
    void editFont(int row);
    void copyFont();
    void pasteFont();
    // Whether a place was shown.
    bool findFont();
    void listAssociatedGauges();
    void deleteAssociatedGauges();

    // The right-click menu's two entries.
    std::unique_ptr<kelm::gui::wx::MenuPopup> contextMenu();

    GaugeFontModel& fonts() noexcept { return m_fonts; }
    const std::shared_ptr<Setup>& setup() const noexcept { return m_setup; }
    kelm::gui::wx::ModelGrid* grid() const noexcept { return m_grid; }
    kelm::gui::wx::Button* editButton() const noexcept { return m_edit; }
    kelm::gui::wx::Button* copyButton() const noexcept { return m_copy; }
    kelm::gui::wx::Button* pasteButton() const noexcept { return m_paste; }
    kelm::gui::wx::Button* findButton() const noexcept { return m_find; }
    bool refreshPending() const noexcept { return m_refreshPending; }
    // The location dialog the last list opened; null when none is open.
    wxWindow* locationDialog() const { return m_locationDialog.get(); }

private:
    void build();
    void onContextMenu(wxContextMenuEvent& event);
    void updateFonts(int row, const kelm::GaugeFont& font);

    std::shared_ptr<Setup> m_setup;
    GaugeFontModel m_fonts;
    kelm::gui::wx::ModelGrid* m_grid = nullptr;
    kelm::gui::wx::Button* m_edit = nullptr;
    kelm::gui::wx::Button* m_copy = nullptr;
    kelm::gui::wx::Button* m_paste = nullptr;
    kelm::gui::wx::Button* m_find = nullptr;
    kelm::RCPtr<SetupItem> m_listened;
    wxWeakRef<wxWindow> m_locationDialog;
    bool m_refreshPending = false;
};
