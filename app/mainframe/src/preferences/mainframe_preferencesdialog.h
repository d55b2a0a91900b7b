// PreferencesDialog: the modeless window over the live user settings. Pages are listed on the
// left with an icon (one page, "General": the settings' preference properties in a property
// grid). Edits change the settings at once; Apply tells every window and saves them, Cancel
// puts back what they were when the dialog was last shown or applied. It destroys itself when
// closed.
#pragma once

#include "settings_usersettings.h"

#include "core/kelm_rcobject.h"
#include "gui/dialogs/kelm_gui_wx_dialog.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"

#include <memory>
#include <vector>

class wxImageList;
class wxListEvent;
class wxListView;
namespace kelm::gui::wx {
class Button;
class PageContainer;
class SettingsChangedEvent;
class SimplePropertyPanel;
}

class PreferencesDialog : public kelm::gui::wx::Dialog
{
public:
    static constexpr int Width = 640;
    static constexpr int Height = 640;

    // The page a new dialog shows first; nothing changes it.
    static int preferencesStartPage;

    PreferencesDialog(wxWindow* parent, const kelm::String& title);
    ~PreferencesDialog() override;

    // Selects that list entry and shows its page. A negative index, or one past the last
    // page, changes nothing: the dialog keeps one selected entry with its page shown.
    void selectPage(int index);
    // The page's entry, as selectPage does; nothing for a window that is no page.
    void selectPageWindow(wxWindow* page);
    // Appends an entry (title, image 0, the page as its data) and the page to the container.
    void addPage(wxWindow* page, const kelm::String& title);

    // Shown after being hidden: a fresh snapshot is taken first, the state Cancel returns to.
    bool Show(bool show = true) override;

    wxListView* pageList() const noexcept { return m_list; }
    kelm::gui::wx::PageContainer* pages() const noexcept { return m_pages; }
    kelm::gui::wx::SimplePropertyPanel* generalPage() const noexcept { return m_general; }
    kelm::gui::wx::Button* applyButton() const noexcept { return m_apply; }
    const SettingsMemento& memento() const { return *m_memento; }

    void onApply();

private:
    void onPageSelected(wxListEvent& event);
    void onSettingsChanged(kelm::gui::wx::SettingsChangedEvent& event);
    void onOk(wxCommandEvent& event);
    void onCancel(wxCommandEvent& event);
    void refreshGrid();

    std::vector<kelm::gui::wx::Icon> m_icons;
    std::unique_ptr<wxImageList> m_images;
    kelm::RCPtr<SettingsMemento> m_memento;
    // Child windows, owned by the toolkit.
    wxListView* m_list = nullptr;
    kelm::gui::wx::PageContainer* m_pages = nullptr;
    kelm::gui::wx::Button* m_ok = nullptr;
    kelm::gui::wx::Button* m_cancel = nullptr;
    kelm::gui::wx::Button* m_apply = nullptr;
    kelm::gui::wx::SimplePropertyPanel* m_general = nullptr;
};
