#include "filebrowser_addressbar.h"

#include "filebrowser_shellnode.h"

#include "base/kelm_logging.h"
#include "gui/app/kelm_gui_wx_app.h"
#include "gui/choosers/kelm_gui_wx_autocompletehandler.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/grid/kelm_gui_wx_modeltraitsrenderer.h"
#include "gui/popups/kelm_gui_wx_scrolledmenu.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "gui/edits/kelm_gui_wx_textedit.h"

#include <wx/dcbuffer.h>
#include <wx/image.h>
#include <wx/settings.h>
#include <wx/utils.h>

#include <algorithm>
#include <exception>

namespace kelm::gui::wx {

namespace {

constexpr int SystemColourWindow = 5;
constexpr int SystemColourWindowText = 8;
constexpr int MenuWidth = 268;
constexpr int MenuRows = 12;
constexpr int BestWidth = 150;
constexpr int EditX = 19;
constexpr int EditY = 2;

wxBitmap arrowBitmap(bool down)
{
    int width = 0;
    int height = 0;
    const std::vector<std::uint8_t> pixels = addressBarArrowPixels(down, isDarkTheme(), width, height);
    wxImage image(width, height);
    image.InitAlpha();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = &pixels[static_cast<std::size_t>((y * width + x) * 4)];
            image.SetRGB(x, y, p[0], p[1], p[2]);
            image.SetAlpha(x, y, p[3]);
        }
    }
    return wxBitmap(image, 32);
}

Rgb rgbOf(const wxColour& colour) { return {colour.Red(), colour.Green(), colour.Blue()}; }
wxColour colourOf(Rgb rgb) { return wxColour(rgb.r, rgb.g, rgb.b, 255); }

void logFailure(const char* what, const std::exception& e)
{
    if (const auto logger = logging::Logger::instance())
        logger->log(logging::Level::Error, "FileAddressBar: ", what, ": ", e.what());
}

bool isWithin(const wxWindow* window, const wxWindow* ancestor)
{
    for (; window != nullptr; window = window->GetParent()) {
        if (window == ancestor)
            return true;
    }
    return false;
}

AddressBarMouseKind mouseKind(const wxMouseEvent& event)
{
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_LEFT_DOWN)
        return AddressBarMouseKind::LeftDown;
    if (type == wxEVT_LEFT_UP)
        return AddressBarMouseKind::LeftUp;
    if (type == wxEVT_MOTION)
        return event.ButtonIsDown(wxMOUSE_BTN_ANY) ? AddressBarMouseKind::Dragging : AddressBarMouseKind::Motion;
    if (type == wxEVT_LEAVE_WINDOW)
        return AddressBarMouseKind::Leave;
    return AddressBarMouseKind::Other;
}

} // namespace

FileAddressBarSelectPath::FileAddressBarSelectPath(FileAddressBar* bar, ShellPath path)
    : m_bar(bar), m_path(std::move(path))
{
}

void FileAddressBarSelectPath::operator()() const
{
    if (FileAddressBar* const bar = m_bar.get())
        bar->selectPath(m_path);
}

FileAddressBarPrivate::FileAddressBarPrivate(FileAddressBar* owner)
    : bar(owner),
      completer(std::make_unique<AutoCompleteHandler>(owner->edit(), owner->edit())),
      current(IdList()),
      rightArrow(arrowBitmap(false)),
      downArrow(arrowBitmap(true))
{
    completer->setModel(&completionModel);
    completer->setRenderer(gridRendererOf(completionModel.cellRenderer()));
    dropThread.ready.connect(this, &FileAddressBarPrivate::onDropListReady);
    dropThread.start();
    completionThread.ready.connect(this, &FileAddressBarPrivate::onCompletionsReady);
    completionThread.start();
}

FileAddressBarPrivate::~FileAddressBarPrivate()
{
    dropThread.stopAndJoin();
    completionThread.stopAndJoin();
    dropWindow = nullptr;
    menu = nullptr;
}

void FileAddressBarPrivate::onDropListReady(int id)
{
    if (id != dropRequest)
        return;
    received.clear();
    if (!dropThread.takeResults(id, received))
        return;
    dropModel.replaceRows(received);
    // Again for the new height; a list closed before its rows came stays closed.
    if (const FileAddressBarDropWindow* const window = dropWindow.get(); window != nullptr && window->IsShown())
        bar->showDropWindow();
}

void FileAddressBarPrivate::onCompletionsReady(int id)
{
    if (id != completionRequest)
        return;
    received.clear();
    if (!completionThread.takeResults(id, received))
        return;
    completionModel.replaceRows(received);
    if (completer->isPopupShown()) {
        completer->refresh();
    } else if (bar->isEditing()) {
        // Nothing matched when the text came, so no list is open to refresh: open it now.
        completer->update(bar->edit()->value(), bar->GetScreenRect(), 0);
    }
}

void FileAddressBarPrivate::onMenuClosed(TransientFrame* closed)
{
    if (closed != nullptr && closed == static_cast<TransientFrame*>(menu.get()))
        setOpenState({});
}

void FileAddressBarPrivate::onDropRowChosen(ModelIndex index)
{
    if (!dropModel.isValidRow(index.row()))
        return;
    const ShellPath chosen = dropModel.rowAt(index.row()).pathForThread();
    bar->selectPath(chosen);
}

void FileAddressBarPrivate::setOpenState(AddressBarHit hit)
{
    if (layout.setOpenState(hit, openState, openIndex))
        bar->Refresh();
}

bool FileAddressBarPrivate::openMenu(int crumb)
{
    if (crumb < 0)
        return openMenuAt(FileAddressBarLayout::RootX, IdList());
    if (static_cast<std::size_t>(crumb) >= layout.crumbs.size())
        return false;
    const FileAddressBarCrumb& c = layout.crumbs[static_cast<std::size_t>(crumb)];
    const IdList folder = idListClone(c.path.node().getAbsoluteIdList());
    if (!openMenuAt(std::max(c.x, 0), folder))
        return false;
    openIndex = crumb;
    return true;
}

bool FileAddressBarPrivate::openMenuAt(int anchorX, const IdList& folder)
{
    // Owned by the bar as its child window; it destroys itself when it closes.
    auto* const created = new ScrolledMenu(bar);
    created->setDestroyOnClose();
    {
        const wxBusyCursor busy;
        FileAddressBarRequest request;
        request.pidl = idListClone(folder);
        FileAddressBarItems items;
        bool listed = false;
        try {
            listed = FileAddressBarThread::list(request, items);
        } catch (const std::exception& e) {
            logFailure("folder menu", e);
        }
        if (listed) {
            try {
                std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
                    return compareTextNoCase(a->displayName(), b->displayName()) < 0;
                });
                for (const auto& item : items) {
                    const ShellPath& path = item->pathForThread();
                    if (!path.isValid())
                        continue;
                    item->loadIcon();
                    created->addItem(item->displayName(), item->icon(), FileAddressBarSelectPath(bar, path));
                }
            } catch (const std::exception& e) {
                logFailure("folder menu", e);
            }
        }
    }
    created->closed.connect(this, &FileAddressBarPrivate::onMenuClosed);
    const GuardedPtr<ScrolledMenu> previous = menu;
    menu = created;
    // Its closing no longer matches menu: the bar stays in menu mode.
    if (ScrolledMenu* const old = previous.get())
        old->closeFrame();
    if (created->panel()->items().empty()) {
        created->Destroy();
        return false;
    }
    const wxPoint at = bar->ClientToScreen(wxPoint(anchorX, 0));
    created->popup(wxRect(at.x, at.y, dpiScale(bar, MenuWidth), bar->GetClientSize().y), MenuRows);
    created->Show();
    return true;
}

FileAddressBar::FileAddressBar(wxWindow* parent)
    : Panel(parent, String(L"panel"), wxTAB_TRAVERSAL | wxBORDER_SIMPLE)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_edit = new TextEdit(this, String(), wxBORDER_NONE);
    m_edit->Hide();
    m_edit->enterPressed.connect(this, [this](const String&) { navigateFromText(); });
    d = std::make_unique<FileAddressBarPrivate>(this);
    m_edit->textEdited.connect(this, [this](const String& text) { onTextChanged(text); });
    d->completer->accepted.connect(this, [this](const ModelIndex& index) { onCompletionAccepted(index); });
    m_edit->Bind(wxEVT_KEY_DOWN, &FileAddressBar::onEditKeyDown, this);
    Bind(wxEVT_KEY_DOWN, &FileAddressBar::onEditKeyDown, this);
    d->completer->currentChanged.connect(this, [this] { onCompletionHighlighted(); });

    setPaintHandler(this, &FileAddressBar::paintThunk);
    Bind(wxEVT_SIZE, &FileAddressBar::onSize, this);
    for (const wxEventType type :
         {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP, wxEVT_MIDDLE_DCLICK,
          wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_RIGHT_DCLICK, wxEVT_AUX1_DOWN, wxEVT_AUX1_UP, wxEVT_AUX1_DCLICK,
          wxEVT_AUX2_DOWN, wxEVT_AUX2_UP, wxEVT_AUX2_DCLICK, wxEVT_MOTION, wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW,
          wxEVT_MOUSEWHEEL, wxEVT_MAGNIFY})
        Bind(wxEventTypeTag<wxMouseEvent>(type), &FileAddressBar::onMouse, this);
}

FileAddressBar::~FileAddressBar()
{
    m_focusConnection.disconnect();
    // The threads stop and join before the bar's windows go.
    d.reset();
}

wxSize FileAddressBar::DoGetBestSize() const
{
    wxClientDC dc(const_cast<FileAddressBar*>(this));
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    return wxSize(dpiScale(this, BestWidth), dc.GetCharHeight() + 8);
}

void FileAddressBar::setPath(const ShellPath& path)
{
    m_path = path;
    d->current = FileAddressBarItem(path.getIdList());
    d->current.loadIcon();
    d->layout.setCrumbs(path);
    d->icon = d->current.icon();
    Refresh();
    endEdit();
}

void FileAddressBar::selectPath(const ShellPath& path)
{
    setPath(path);
    pathSelected.emit(ShellPath(m_path));
}

bool FileAddressBar::isEditing() const { return m_edit->IsShown(); }

void FileAddressBar::SetFocusFromKbd()
{
    beginEdit();
}

void FileAddressBar::beginEdit()
{
    m_edit->Show();
    m_edit->SetFocus();
    m_edit->setValue(m_path.isValid() ? m_path.getFileSystemPath() : String());
    m_edit->SetInsertionPointEnd();
    m_edit->SelectAll();
    m_focusConnection.disconnect();
    if (App* const app = App::instance())
        m_focusConnection = app->focusChanged.connect(d.get(), &FileAddressBarPrivate::onFocusChanged);
}

void FileAddressBar::endEdit()
{
    if (m_edit->IsShown()) {
        d->completer->hidePopup();
        m_edit->Hide();
        m_edit->focusParent();
        Refresh();
    }
    m_focusConnection.disconnect();
}

void FileAddressBarPrivate::onFocusChanged(wxWindow* /*lost*/, wxWindow* gained)
{
    if (!isWithin(gained, bar))
        bar->endEdit();
}

void FileAddressBar::onEditKeyDown(wxKeyEvent& event)
{
    d->completer->onKeyDown(event);
}

void FileAddressBar::onTextChanged(const String& text)
{
    try {
        if (text == getDisplayPathAddressBar(m_path))
            return;
    } catch (const ShellException&) {
        // A location deeper than the walk has no such text: the typed one differs.
    }
    d->completionRequest = d->completionThread.requestText(text);
    d->completer->update(text, GetScreenRect(), 0);
}

void FileAddressBar::onCompletionHighlighted()
{
    ModelGrid* const grid = d->completer->listGrid();
    const Model* const shown = grid != nullptr ? grid->model() : nullptr;
    if (shown == nullptr)
        return;
    const ModelIndex index = shown->mapToModel(d->completer->currentIndex(), &d->completionModel);
    if (!d->completionModel.isValidRow(index.row()))
        return;
    m_edit->setValue(d->completionModel.rowAt(index.row()).pathForThread().getFileSystemPath());
    m_edit->SetInsertionPointEnd();
}

void FileAddressBar::onCompletionAccepted(const ModelIndex& index)
{
    if (d->completionModel.isValidRow(index.row())) {
        const ShellPath target = d->completionModel.rowAt(index.row()).pathForThread();
        navigateTo(target);
        return;
    }
    navigateFromText();
}

void FileAddressBar::navigateFromText()
{
    ShellPath target;
    try {
        target = ShellPath::fromParsingName(m_edit->value());
    } catch (const std::exception& e) {
        logFailure("typed path", e);
    }
    navigateTo(target);
}

void FileAddressBar::navigateTo(const ShellPath& target)
{
    const String wanted = target.isValid() ? target.getFileSystemPath() : String();
    const String here = m_path.getFileSystemPath();
    // Virtual folders have no file-system path to tell them apart: those compare themselves.
    const bool virtualFolder = wanted.empty() || here.empty();
    const bool elsewhere = target.isValid() && (virtualFolder ? !(target == m_path) : wanted != here);
    if (elsewhere) {
        ShellPath rebased;
        try {
            if (m_path.isValid())
                rebased = target.rebase(m_path);
        } catch (const ShellException&) {
            // The target lies deeper than a walk goes: taken as it is.
        }
        if (rebased.isValid()) {
            selectPath(rebased);
        } else {
            // A virtual folder has no file-system path to compare: only the target itself.
            ShellPath chosen = target;
            if (!wanted.empty() && m_path.isValid()) {
                ShellPath ancestor = m_path.getParent();
                for (int step = 0; step < ShellPath::MaxWalkSteps && ancestor.isValid() && !ancestor.isRoot(); ++step) {
                    if (ancestor.getFileSystemPath() == wanted) {
                        chosen = ancestor;
                        break;
                    }
                    ancestor = ancestor.getParent();
                }
            }
            selectPath(chosen);
        }
    }
    endEdit();
}

void FileAddressBar::showDropWindow()
{
    d->setOpenState({});
    if (!d->dropWindow) {
        auto* const window = new FileAddressBarDropWindow(this);
        window->setModel(&d->dropModel);
        window->grid()->setCellRenderer(gridRendererOf(d->dropModel.cellRenderer()));
        window->rowChosen.connect(d.get(), &FileAddressBarPrivate::onDropRowChosen);
        d->dropWindow = window;
    }
    FileAddressBarDropWindow* const window = d->dropWindow.get();
    window->popupAt(window->listHeight(), GetScreenRect());
    window->Show();
}

void FileAddressBar::requestDropList()
{
    d->dropRequest = d->dropThread.requestList(m_path.getIdList());
}

void FileAddressBar::relayout(wxDC& dc)
{
    d->layout.layout(GetClientSize().x, [&dc](const String& text) { return dc.GetTextExtent(text).x; });
}

void FileAddressBar::onMouse(wxMouseEvent& event)
{
    {
        // The crumbs where the last paint put them, also before the first one.
        wxClientDC dc(this);
        dc.SetFont(GetFont());
        relayout(dc);
    }
    const AddressBarHit hit = d->layout.hitTest(event.GetPosition().x, GetClientSize().x);
    const AddressBarMouseAction action = d->layout.mouse(mouseKind(event), hit, d->openState, d->openIndex);
    const GuardedPtr<FileAddressBar> self(this);
    using A = AddressBarMouseAction;
    switch (action.kind) {
    case A::Nothing: break;
    case A::BeginEdit:
        beginEdit();
        d->setOpenState({});
        break;
    case A::OpenRootMenu:
        if (d->openMenu(-1))
            d->setOpenState(hit);
        break;
    case A::OpenCrumbMenu:
        if (d->openMenu(action.index))
            d->setOpenState(hit);
        break;
    case A::SelectCrumb: {
        const ShellPath target = d->layout.crumbs[static_cast<std::size_t>(action.index)].path;
        selectPath(target);
        break;
    }
    case A::ShowDropList:
        showDropWindow();
        requestDropList();
        break;
    }
    if (self)
        Refresh();
    event.Skip();
}

void FileAddressBar::onSize(wxSizeEvent& event)
{
    Refresh();
    const wxSize size = GetClientSize();
    const int x = dpiScale(this, EditX);
    const int y = dpiScale(this, EditY);
    m_edit->SetSize(x, y, std::max(size.x - dpiScale(this, FileAddressBarLayout::DropButtonWidth) - x, 1),
                    std::max(size.y - y, 1));
    event.Skip();
}

void FileAddressBar::paintThunk(void* context, wxDC& dc)
{
    static_cast<FileAddressBar*>(context)->paint(dc);
}

void FileAddressBar::highlight(wxDC& dc, const wxRect& rect, double hover, double open) const
{
    HighlightPalette c;
    if (!blendedHighlight(highlightPalette(isDarkTheme()), rgbOf(dc.GetBackground().GetColour()), hover, open, c))
        return;
    dc.SetPen(wxPen(colourOf(c.border), 1, wxPENSTYLE_SOLID));
    dc.DrawLine(rect.x, 0, rect.x, rect.height + 1);
    dc.DrawLine(rect.x + rect.width - 1, 0, rect.x + rect.width - 1, rect.height + 1);
    wxRect r = rect;
    r.Deflate(1, 0);
    const int half = r.height / 2;
    wxRect upper(r.x, r.y, r.width, half);
    wxRect lower(r.x, r.y + half, r.width, r.height - half);
    dc.GradientFillLinear(upper, colourOf(c.upperOuter.bottom), colourOf(c.upperOuter.top), wxNORTH);
    dc.GradientFillLinear(lower, colourOf(c.lowerOuter.bottom), colourOf(c.lowerOuter.top), wxNORTH);
    upper.Deflate(1, 0);
    lower.Deflate(1, 0);
    upper.y += 1;
    upper.height -= 1;
    lower.height -= 1;
    dc.GradientFillLinear(upper, colourOf(c.upperInner.bottom), colourOf(c.upperInner.top), wxNORTH);
    dc.GradientFillLinear(lower, colourOf(c.lowerInner.bottom), colourOf(c.lowerInner.top), wxNORTH);
}

void FileAddressBar::paint(wxDC& target)
{
    const wxSize size = GetClientSize();
    wxBufferedDC dc(&target, size);
    const int w = size.x;
    const int h = size.y;
    dc.SetFont(GetFont());
    dc.SetBackground(wxBrush(systemColour(SystemColourWindow)));
    dc.SetTextForeground(systemColour(SystemColourWindowText));
    dc.Clear();
    FileAddressBarLayout& layout = d->layout;
    relayout(dc);
    const int ty = (h - dc.GetTextExtent(L"0").y) / 2;
    if (d->icon.IsOk())
        dc.DrawBitmap(d->icon, 1, (h - d->icon.GetHeight()) / 2, true);
    layout.updateHover();
    highlight(dc, wxRect(w - FileAddressBarLayout::DropButtonWidth, 0, FileAddressBarLayout::DropButtonWidth, h),
              layout.dropButtonHover, layout.dropButtonOpen);
    dc.DrawBitmap(d->downArrow, w - 11, (h - 4) / 2, true);
    highlight(dc, wxRect(FileAddressBarLayout::RootX, 0, FileAddressBarLayout::RootArrowWidth, h),
              layout.rootButtonHover, layout.rootButtonOpen);
    dc.DrawBitmap(d->rightArrow, FileAddressBarLayout::RootX + 4, (h - 7) / 2, true);
    if (isEditing())
        return;
    for (const FileAddressBarCrumb& crumb : layout.crumbs) {
        if (!crumb.visible)
            continue;
        highlight(dc, wxRect(crumb.x, 0, crumb.textWidth + 8, h), crumb.labelHover, crumb.labelOpen);
        highlight(dc, wxRect(crumb.x + crumb.textWidth + 7, 0, 13, h), crumb.arrowHover, crumb.arrowOpen);
        dc.DrawText(crumb.name, crumb.x + 4, ty);
        dc.DrawBitmap(d->rightArrow, crumb.x + crumb.textWidth + 12, (h - 7) / 2, true);
    }
}

} // namespace kelm::gui::wx
