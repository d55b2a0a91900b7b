// The members that act on the designer's windows: focus, close, screenshots, clicks and keys.

#include "application/automationserver_application.h"
#include "application/automationserver_windowmember.h"
#include "windowcontrol/automationserver_inputrequests.h"
#include "windowcontrol/automationserver_inputsimulator.h"
#include "windowcontrol/automationserver_popupmenu.h"
#include "windowcontrol/automationserver_screencopy.h"
#include "windowcontrol/automationserver_screenshotmatte.h"
#include "windowcontrol/automationserver_targetwindow.h"

#include "frame/mainframe_appmainframe.h"
#include "panel/mainframe_apppanel.h"
#include "tab/mainframe_configuretab.h"

#include "docked/docking_dockedwindow.h"
#include "tree/docking_panel.h"

#include "core/kelm_messagedelegate.h"
#include "core/kelm_messagedelegateserver.h"
#include "data/kelm_variant.h"
#include "gui/dialogs/kelm_gui_wx_dialog.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "gui/paint/kelm_gui_wx_snapshot.h"
#include "system/kelm_dispatch.h"

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <gdk/gdk.h>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

namespace automation {

namespace {

// "code": text read as a decimal number (a number as it is), the dialog's OK code when not
// given; nothing when it does not read as a number.
std::optional<int> readCloseCode(kelm::IDispatch* options)
{
    const kelm::Variant value = kelm::readOption(L"code", options);
    if (value.kind() == kelm::VariantKind::Empty)
        return kelm::gui::wx::Dialog::OkId;
    bool ok = false;
    const int code = value.toInt32(&ok);
    return ok ? std::optional<int>(code) : std::nullopt;
}

// The dock node holding the panel, or else the one holding its nearest ancestor.
docking::DockComponent* dockNodeOf(wxWindow* panel)
{
    for (wxWindow* window = panel; window != nullptr; window = window->GetParent()) {
        if (docking::DockComponent* const node = docking::DockPanel::findDockComponent(window))
            return node;
    }
    return nullptr;
}

// The panel's own tab when its docked window has one, else the tab of the window the node
// shows; a panel in no docked window (a configure page, say) stays.
void closePanel(AppPanel& panel)
{
    docking::DockComponent* const node = dockNodeOf(&panel);
    docking::DockedWindow* const docked = node != nullptr ? node->asDockedWindow() : nullptr;
    if (docked == nullptr)
        return;
    wxWindow* const nodeWindow = node->window();
    for (const docking::DockedWindow::InfoPtr& info : docked->windowList().windows()) {
        wxWindow* const window = info->targetWindow();
        if (window == &panel) {
            docked->closeWindowOf(&panel);
            return;
        }
        if (window != nullptr && window == nodeWindow) {
            docked->closeWindow(info);
            return;
        }
    }
}

// Whether the window is of a kind that closes: a dialog, a panel, another top-level window.
bool closeWindow(wxWindow& window, int code)
{
    if (auto* const dialog = dynamic_cast<kelm::gui::wx::Dialog*>(&window)) {
        const int end = code == kelm::gui::wx::Dialog::OkId       ? dialog->okId()
                        : code == kelm::gui::wx::Dialog::CancelId ? dialog->cancelId()
                                                                  : code;
        dialog->endDialog(end);
        return true;
    }
    if (auto* const panel = dynamic_cast<AppPanel*>(&window)) {
        closePanel(*panel);
        return true;
    }
    if (window.IsTopLevel()) {
        window.Close(false);
        return true;
    }
    return false;
}

// --- screenshots ---

struct ScreenshotOptions
{
    wxString outputFile;
    bool print = false;
    bool clipboard = false;
    bool focus = true;
    bool cursor = false;
    bool menu = false;
    int expand = 0;
};

ScreenshotOptions readScreenshotOptions(kelm::IDispatch* object)
{
    ScreenshotOptions options;
    options.outputFile = kelm::readStringOption(L"outputFile", object);
    options.print = kelm::readBoolOption(L"print", object, false);
    options.clipboard = kelm::readBoolOption(L"clipboard", object, false);
    options.focus = kelm::readBoolOption(L"focus", object, true);
    options.cursor = kelm::readBoolOption(L"cursor", object, false);
    options.menu = kelm::readBoolOption(L"menu", object, false);
    options.expand = kelm::readOption(L"expand", object).toInt32();
    return options;
}

wxRect screenRect()
{
    return wxRect(wxPoint(0, 0), wxGetDisplaySize());
}

void processEvents()
{
    wxTheApp->Yield(true);
}

// A borderless frame behind the target over the captured rectangle: what shows through the
// target's see-through edges (rounded corners, shadows) is the matte's colour, so two copies
// over white and over black tell how see-through each edge pixel is. It paints itself and
// counts its paints: a copy is taken only once the colour it needs was drawn and reached the
// X server, which a busy machine does well after the frame was shown or refreshed.
class MatteFrame : public wxFrame
{
public:
    MatteFrame(wxWindow* parent, const wxRect& rect)
        : wxFrame(parent, wxID_ANY, L"matte", rect.GetPosition(), rect.GetSize(),
                  wxBORDER_NONE | wxCLIP_CHILDREN | (parent != nullptr ? wxFRAME_FLOAT_ON_PARENT : 0))
    {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxPaintDC dc(this);
            dc.SetBackground(wxBrush(m_colour));
            dc.Clear();
            if (m_colour == m_wanted)
                m_painted = true;
        });
    }

    // Paints the colour and waits, within a limit, until it has been drawn.
    void paint(const wxColour& colour)
    {
        m_colour = m_wanted = colour;
        m_painted = false;
        Refresh(true);
        Update();
        for (int round = 0; round < maxPaintRounds && !m_painted; ++round) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            processEvents();
        }
        if (GdkDisplay* const display = gdk_display_get_default())
            gdk_display_sync(display);
    }

private:
    // Half a second at most: a matte that never paints still gives a shot.
    static constexpr int maxPaintRounds = 250;

    wxColour m_colour = *wxWHITE;
    wxColour m_wanted = *wxWHITE;
    bool m_painted = false;
};

struct DestroyWindow
{
    void operator()(wxWindow* window) const { window->Destroy(); }
};
using MatteWindow = std::unique_ptr<MatteFrame, DestroyWindow>;

MatteWindow showMatte(wxWindow& target, const wxRect& rect)
{
    MatteWindow matte(new MatteFrame(target.GetParent(), rect));
    matte->Show();
    matte->Raise();
    target.Raise();
    target.SetFocus();
    processEvents();
    // The X server restacks the windows and draws them a little later.
    for (int i = 0; i < 10; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        processEvents();
    }
    matte->paint(*wxWHITE);
    return matte;
}

// The target's screen copy; a top-level target gets its see-through edges from the matte.
wxImage copyWindow(wxWindow& target, const wxRect& rect)
{
    if (!target.IsTopLevel())
        return copyScreen(rect);
    const MatteWindow matte = showMatte(target, rect);
    wxImage overWhite = copyScreen(rect);
    matte->paint(*wxBLACK);
    const wxImage overBlack = copyScreen(rect);
    wxRect client(target.ClientToScreen(wxPoint(0, 0)), target.GetClientSize());
    client.Offset(-rect.GetPosition());
    applyMatte(overWhite, overBlack, client);
    return overWhite;
}

const wchar_t* const noScreenCopyText =
    L"This display server gives programs no copy of the screen (Wayland); only a screenshot with "
    L"the \"print\" option can be taken here.";

// The screenshot of the open pop-up menu, or of the target window; nothing with the call's
// answer when it cannot be taken.
struct Shot
{
    wxImage image;
    HRESULT refusal = kelm::S_OK;
};

Shot refuse(HRESULT code)
{
    return Shot{wxImage(), code};
}

Shot refuseScreenCopy()
{
    kelm::gui::wx::msgbox::setLastErrorText(kelm::String(noScreenCopyText));
    return refuse(kelm::E_FAIL);
}

Shot shootMenu(AppMainFrame& main, const ScreenshotOptions& options)
{
    const std::optional<wxRect> menu = popupMenuScreenRect();
    if (!menu || menu->width < 1 || menu->height < 1)
        return refuse(kelm::E_INVALIDARG);
    if (!screenCopyAvailable())
        return refuseScreenCopy();
    const wxRect rect = expandedCaptureRect(*menu, kelm::gui::wx::dpiScale(&main, options.expand), screenRect());
    return Shot{copyScreen(rect)};
}

Shot shootWindow(wxWindow& window, const ScreenshotOptions& options)
{
    if (options.focus) {
        window.SetFocus();
        window.Raise();
        processEvents();
    }
    window.Refresh();
    window.Update();
    processEvents();
    window.Update();
    if (options.print) {
        wxBitmap bitmap;
        kelm::gui::wx::renderWindowToBitmap(&window, bitmap, 24);
        return Shot{bitmap.IsOk() ? bitmap.ConvertToImage() : wxImage()};
    }
    if (!screenCopyAvailable())
        return refuseScreenCopy();
    const wxRect rect =
        expandedCaptureRect(window.GetScreenRect(), kelm::gui::wx::dpiScale(&window, options.expand), screenRect());
    if (rect.IsEmpty())
        return Shot{};
    Shot shot{copyWindow(window, rect)};
    if (options.cursor)
        drawMouseCursor(shot.image, rect);
    return shot;
}

HRESULT deliverScreenshot(const wxImage& image, const ScreenshotOptions& options)
{
    if (options.clipboard) {
        if (image.IsOk()) {
            wxClipboardLocker locker;
            if (!!locker)
                wxTheClipboard->SetData(new wxBitmapDataObject(wxBitmap(image)));   // the clipboard owns it
        }
        return kelm::S_OK;
    }
    if (options.outputFile.empty())
        return kelm::E_INVALIDARG;
    if (!image.IsOk())
        return kelm::S_FALSE;
    // A file the toolkit cannot write (a missing folder, an unknown ending) is no failure of
    // the call: the script learns of it from S_FALSE. The toolkit would create the file before
    // finding that no writer takes the type; the check first leaves no empty file behind.
    const wxBitmapType type = screenshotFileType(options.outputFile);
    if (type == wxBITMAP_TYPE_ANY || wxImage::FindHandler(type) == nullptr)
        return kelm::S_FALSE;
    const wxLogNull quiet;
    return image.SaveFile(options.outputFile, type) ? kelm::S_OK : kelm::S_FALSE;
}

// --- clicks and keys ---

// Run now, or posted to run once the call has returned (its failures then reach no one).
// Either way the display server must take injected input when the request needs it.
template <typename Request, typename Run>
HRESULT runInputRequest(const kelm::VARIANT& options, Request request, Run run)
{
    if (needsInjectedInput(request) && !inputSimulator().available()) {
        kelm::gui::wx::msgbox::setLastErrorText(kelm::String(noInputText));
        return kelm::E_FAIL;
    }
    if (!kelm::readBoolOption(L"deferred", kelm::optionsObject(options), false)) {
        run(request, inputSimulator());
        return kelm::S_OK;
    }
    // The simulator is looked up when the request runs: a test may have put another in place.
    kelm::MessageDelegateServer::instance().post(
        kelm::makeMessageDelegate([request = std::move(request), run] { run(request, inputSimulator()); }));
    return kelm::S_OK;
}

} // namespace

HRESULT ComApplication::FocusWindow(const kelm::VARIANT& options)
{
    return runWindowMember(options, [&](AppMainFrame& main) {
        wxWindow* const window = findTargetWindow(options, &main);
        if (window == nullptr)
            return kelm::E_INVALIDARG;
        // A window on a configure page that is not shown cannot take the focus.
        if (ConfigureTab* const tab = main.configureTab())
            tab->showPageOf(window);
        // The page is laid out before the focus moves. The pass disables the other windows
        // against input meanwhile, and a window disabled drops its focus: the target's own
        // window is spared, and nothing runs between the focus and the return.
        wxSafeYield(wxGetTopLevelParent(window), true);
        window->SetFocus();
        window->Raise();
        return kelm::S_OK;
    });
}

HRESULT ComApplication::CloseWindow(const kelm::VARIANT& options, kelm::VARIANT* result)
{
    return runWindowMember(options, [&](AppMainFrame&) {
        kelm::IDispatch* const object = kelm::optionsObject(options);
        if (kelm::readBoolOption(L"menu", object, false))
            return dismissPopupMenu() ? kelm::S_OK : kelm::E_INVALIDARG;
        wxWindow* const window = findTargetWindow(options, nullptr);
        const std::optional<int> code = readCloseCode(object);
        if (window == nullptr || !code)
            return kelm::E_INVALIDARG;
        const bool closable = closeWindow(*window, *code);
        if (result != nullptr)
            *result = kelm::VARIANT::fromBool(closable);
        return kelm::S_OK;
    });
}

HRESULT ComApplication::TakeScreenShot(const kelm::VARIANT& options, kelm::VARIANT* /*result*/)
{
    return runWindowMember(options, [&](AppMainFrame& main) {
        const ScreenshotOptions shot = readScreenshotOptions(kelm::optionsObject(options));
        Shot taken;
        if (shot.menu) {
            taken = shootMenu(main, shot);
        } else {
            wxWindow* const window = findTargetWindow(options, &main);
            if (window == nullptr)
                return kelm::E_INVALIDARG;
            taken = shootWindow(*window, shot);
        }
        if (taken.refusal != kelm::S_OK)
            return taken.refusal;
        return deliverScreenshot(taken.image, shot);
    });
}

HRESULT ComApplication::Click(const kelm::VARIANT& options)
{
    return runWindowMember(options, [&](AppMainFrame&) {
        wxWindow* const window = findTargetWindow(options, nullptr);
        if (window == nullptr)
            return kelm::E_INVALIDARG;
        return runInputRequest(options, readClickRequest(options, window), &runClickRequest);
    });
}

HRESULT ComApplication::Keyboard(const kelm::VARIANT& options)
{
    return runWindowMember(options, [&](AppMainFrame&) {
        wxWindow* const window = findTargetWindow(options, nullptr);
        if (window == nullptr)
            return kelm::E_INVALIDARG;
        // A key text that does not parse is refused before any key goes down.
        std::optional<KeyboardRequest> request = readKeyboardRequest(options, window);
        if (!request)
            return kelm::E_INVALIDARG;
        return runInputRequest(options, std::move(*request), &runKeyboardRequest);
    });
}

} // namespace automation
