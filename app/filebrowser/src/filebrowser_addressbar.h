// The file browser's address bar: the location as a row of crumbs, each with a menu of its
// subfolders, a text edit for typing a path with completions, and a drop-down list of the
// location's neighbourhood. Completions and the drop-down list are listed on worker threads;
// crumb menus list their folder at once.
#pragma once

#include "filebrowser_addressbarlayout.h"
#include "filebrowser_addressbarlists.h"
#include "filebrowser_addressbarthread.h"
#include "filebrowser_shellpath.h"

#include "core/kelm_guardedobject.h"
#include "core/kelm_signal.h"
#include "gui/app/kelm_gui_wx_panel.h"

#include <wx/bitmap.h>

#include <memory>

class wxDC;

namespace kelm::gui::wx {

class AutoCompleteHandler;
class FileAddressBar;
class FileAddressBarDropWindow;
class ScrolledMenu;
class TextEdit;
class TransientFrame;

// A crumb menu entry's action.
class FileAddressBarSelectPath
{
public:
    FileAddressBarSelectPath(FileAddressBar* bar, ShellPath path);
    void operator()() const;

private:
    GuardedPtr<FileAddressBar> m_bar;
    ShellPath m_path;
};

class FileAddressBarPrivate : public GuardedObject
{
public:
    explicit FileAddressBarPrivate(FileAddressBar* bar);
    // Stops and joins both threads before anything they report to goes.
    ~FileAddressBarPrivate() override;
    FileAddressBarPrivate(const FileAddressBarPrivate&) = delete;
    FileAddressBarPrivate& operator=(const FileAddressBarPrivate&) = delete;

    void onDropListReady(int id);
    void onCompletionsReady(int id);
    void onMenuClosed(TransientFrame* closed);
    void onDropRowChosen(ModelIndex index);
    // Connected only while editing: a focus outside the bar ends it. Not the panel's own
    // focus hook, which is connected for the panel's whole life.
    void onFocusChanged(wxWindow* lost, wxWindow* gained);
    void setOpenState(AddressBarHit hit);
    // The root's folders (crumb -1) or crumb i's; true when the menu opened.
    bool openMenu(int crumb);

    FileAddressBar* bar;
    FileAddressBarDropModel dropModel;
    FileAddressBarCompletionModel completionModel;
    std::unique_ptr<AutoCompleteHandler> completer;
    int dropRequest = -1;
    FileAddressBarThread dropThread;
    int completionRequest = -1;
    FileAddressBarThread completionThread;
    FileAddressBarItems received;
    FileAddressBarItem current;
    FileAddressBarLayout layout;
    // The layout's pictures: the current folder's icon and the two arrows.
    wxBitmap icon, rightArrow, downArrow;
    GuardedPtr<ScrolledMenu> menu;
    int openIndex = -1;
    AddressBarHit openState;
    GuardedPtr<FileAddressBarDropWindow> dropWindow;

private:
    bool openMenuAt(int anchorX, const IdList& folder);
};

class FileAddressBar : public Panel
{
public:
    explicit FileAddressBar(wxWindow* parent);
    ~FileAddressBar() override;

    // Shows a location without emitting anything; editing ends.
    void setPath(const ShellPath& path);
    // setPath, then pathSelected.
    void selectPath(const ShellPath& path);
    const ShellPath& path() const noexcept { return m_path; }

    void beginEdit();
    void endEdit();
    bool isEditing() const;
    void showDropWindow();
    void requestDropList();

    // The typed text: a valid row of the completions goes there, else the text is parsed.
    void onCompletionAccepted(const ModelIndex& index);
    void onCompletionHighlighted();
    void onTextChanged(const String& text);
    void navigateFromText();
    void navigateTo(const ShellPath& target);
    void onMouse(wxMouseEvent& event);

    TextEdit* edit() const noexcept { return m_edit; }
    FileAddressBarPrivate& internals() noexcept { return *d; }

    // Keyboard navigation into the bar starts typing.
    void SetFocusFromKbd() override;

    Signal<ShellPath> pathSelected;

protected:
    // The whole window's, border included.
    wxSize DoGetBestSize() const override;

private:
    static void paintThunk(void* context, wxDC& dc);
    void paint(wxDC& dc);
    void relayout(wxDC& dc);
    void highlight(wxDC& dc, const wxRect& rect, double hover, double open) const;
    void onSize(wxSizeEvent& event);
    void onEditKeyDown(wxKeyEvent& event);

    std::unique_ptr<FileAddressBarPrivate> d;
    ShellPath m_path;
    TextEdit* m_edit;
    SignalConnection m_focusConnection;
};

} // namespace kelm::gui::wx
