/*
 * Builds the print frame, carries out its commands and keeps two replaceable process-wide slots,
 * the print object and the save-file chooser. setHtml fills two texts: the view shows one, while
 * printing, preview, Copy HTML and saving use the other. Buttons and menu entries lead to the same
 * public methods a caller can use. The print object is shared, so each print command first makes
 * its own frame the parent.
 */
#include "gui/html/kelm_gui_wx_htmlprintframe.h"

#include "base/kelm_stringarg.h"
#include "core/kelm_guardedobject.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/html/kelm_gui_wx_htmlview.h"
#include "gui/commands/kelm_gui_wx_menu.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "system/kelm_atomicfile.h"
#include "system/kelm_winapiexception.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/filedlg.h>
#include <wx/html/htmprint.h>
#include <wx/sizer.h>

#include <cstring>
#include <string>
#include <utility>

namespace kelm::gui::wx {

namespace {

class EasyPrinting final : public HtmlPrinting
{
public:
    void setMargins(int millimetres) override
    {
        wxPageSetupDialogData* const setup = m_printing.GetPageSetupData();
        setup->SetMarginTopLeft(wxPoint(millimetres, millimetres));
        setup->SetMarginBottomRight(wxPoint(millimetres, millimetres));
    }
    void setParentWindow(wxWindow* parent) override { m_printing.SetParentWindow(parent); }
    void pageSetup() override { m_printing.PageSetup(); }
    void previewText(const String& html, const String& basePath) override { m_printing.PreviewText(html, basePath); }
    void printText(const String& html, const String& basePath) override { m_printing.PrintText(html, basePath); }

private:
    wxHtmlEasyPrinting m_printing{L"Printing", nullptr};
};

// A function-local static is made on the first call, so the slot is ready whenever it is asked
// for; the reference lets setHtmlPrinting swap its content.
std::unique_ptr<HtmlPrinting>& printingSlot()
{
    static std::unique_ptr<HtmlPrinting> printing;
    return printing;
}

HtmlPrintFrame::SaveFileChooser& chooserSlot()
{
    static HtmlPrintFrame::SaveFileChooser chooser;
    return chooser;
}

String askSaveFile()
{
    // An empty std::function counts as false, so without a chooser the toolkit's dialog is shown;
    // cancelling that gives an empty name.
    if (const HtmlPrintFrame::SaveFileChooser& chooser = chooserSlot())
        return chooser();
    return String(wxFileSelector(translate(L"Save HTML"), wxString(), wxString(), L".html", L"*.html|*.html", 0,
                                 nullptr));
}

// wxHTMLDataObject measures its UTF-8 without the terminating zero but copies it with one,
// one byte past the buffer the clipboard gave; this copies exactly what it measured.
class HtmlClipboardData final : public wxHTMLDataObject
{
public:
    explicit HtmlClipboardData(const String& html) : wxHTMLDataObject(html)
    {
        // length() leaves out the terminating zero. The text "né" measures 3 bytes, two of them
        // for the é, and GetDataHere copies just those 3.
        const wxScopedCharBuffer utf8 = html.utf8_str();
        m_utf8.assign(utf8.data(), utf8.length());
    }
    size_t GetDataSize() const override { return m_utf8.size(); }
    bool GetDataHere(void* buffer) const override
    {
        if (buffer == nullptr)
            return false;
        std::memcpy(buffer, m_utf8.data(), m_utf8.size());
        return true;
    }
    // The base's other overloads stay visible.
    using wxHTMLDataObject::GetDataHere;
    using wxHTMLDataObject::GetDataSize;

private:
    std::string m_utf8;
};

// A byte-order mark lets a browser read the file as UTF-8 without a declaration in it.
constexpr char Utf8Bom[] = "\xEF\xBB\xBF";

} // namespace

HtmlPrinting& htmlPrinting()
{
    std::unique_ptr<HtmlPrinting>& printing = printingSlot();
    if (!printing)
        printing = std::make_unique<EasyPrinting>();
    return *printing;
}

// The caller owns the object returned, and a reference taken from htmlPrinting() before the swap
// dies with it; the frame therefore asks anew for each command. Margins are set when a frame is
// constructed, so a replacement keeps its own until the next frame opens.
std::unique_ptr<HtmlPrinting> setHtmlPrinting(std::unique_ptr<HtmlPrinting> printing)
{
    std::unique_ptr<HtmlPrinting> previous = std::move(printingSlot());
    printingSlot() = std::move(printing);
    return previous;
}

HtmlPrintFrame::SaveFileChooser HtmlPrintFrame::setSaveFileChooser(SaveFileChooser chooser)
{
    SaveFileChooser previous = std::move(chooserSlot());
    chooserSlot() = std::move(chooser);
    return previous;
}

HtmlPrintFrame::HtmlPrintFrame(wxWindow* parent, const String& title)
    : Frame(parent, title, dpiScaleSize(parent, wxSize(800, 600)),
            wxDEFAULT_FRAME_STYLE | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT, String())
{
    SetBackgroundColour(systemColour(wxSYS_COLOUR_BTNFACE));

    auto* setupButton = new Button(this, translate(L"Page &Setup..."), 0, wxID_ANY);
    auto* previewButton = new Button(this, translate(L"Print Pre&view..."), 0, wxID_ANY);
    auto* printButton = new Button(this, translate(L"&Print..."), 0, wxID_ANY);
    auto* closeButton = new Button(this, translate(L"&Close"), 0, wxID_ANY);

    auto* mainSizer = new wxBoxSizer(wxVERTICAL);
    m_contentSizer = new wxBoxSizer(wxVERTICAL);
    mainSizer->Add(m_contentSizer, 1, wxALL | wxEXPAND, 5);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(setupButton, 0, wxEXPAND | wxRIGHT, 5);
    row->Add(previewButton, 0, wxEXPAND | wxRIGHT, 5);
    row->Add(printButton, 0, wxEXPAND | wxRIGHT, 5);
    row->AddStretchSpacer(1);
    row->Add(closeButton, 0, wxEXPAND, 0);
    mainSizer->Add(row, 0, wxALL | wxEXPAND, 5);
    SetSizer(mainSizer, true);

    setupButton->clicked.connect(this, &HtmlPrintFrame::pageSetup);
    previewButton->clicked.connect(this, &HtmlPrintFrame::preview);
    printButton->clicked.connect(this, &HtmlPrintFrame::print);
    closeButton->clicked.connect(this, &HtmlPrintFrame::closeFrame);

    // Freeze and Thaw are counted, so the Thaw at the end runs just when this constructor froze
    // the window.
    const bool froze = !IsFrozen();
    if (froze)
        Freeze();

    m_contentSizer->Clear(false);
    m_htmlView = new HtmlView(this, wxID_ANY, wxBORDER_THEME | wxHW_SCROLLBAR_AUTO, L"htmlWindow");
    m_htmlView->SetPage(m_displayHtml);
    m_htmlView->Show();
    m_contentSizer->Add(m_htmlView, 1, wxEXPAND, 0);
    Layout();
    Centre(wxBOTH);

    if (m_htmlView != nullptr) {
        // A context menu event climbs from child to parent, so the frame can catch it; a mouse
        // event does not, so its handler sits on the window that receives it. That is the scroll
        // target at this moment: a later setScrollTarget does not move the handler.
        Bind(wxEVT_CONTEXT_MENU, &HtmlPrintFrame::onFrameMenu, this);
        m_htmlView->scrollTarget()->Bind(wxEVT_RIGHT_UP, &HtmlPrintFrame::onViewMenu, this);
    }
    Bind(wxEVT_CLOSE_WINDOW, &HtmlPrintFrame::onClose, this);
    // Written to the shared print object, so opening a frame puts the margins back to 10 mm for
    // frames already open too.
    htmlPrinting().setMargins(MarginMillimetres);

    if (froze)
        Thaw();
}

HtmlPrintFrame::~HtmlPrintFrame() = default;

void HtmlPrintFrame::setHtml(const String& display, const String& print)
{
    m_displayHtml = display;
    m_printHtml = print.empty() ? display : print;
    // A base path belongs to one text. It is cleared, and the view's path reset, before SetPage,
    // because relative images are looked up while the page is parsed.
    m_basePath.clear();
    if (m_htmlView != nullptr) {
        m_htmlView->changePathTo(String(), false);
        m_htmlView->SetPage(m_displayHtml);
    }
}

void HtmlPrintFrame::pageSetup()
{
    // Another frame may have been the last to use the shared object, and the dialog would then
    // belong to that one.
    htmlPrinting().setParentWindow(this);
    htmlPrinting().pageSetup();
}

void HtmlPrintFrame::preview()
{
    htmlPrinting().setParentWindow(this);
    htmlPrinting().previewText(m_printHtml, m_basePath);
}

void HtmlPrintFrame::print()
{
    htmlPrinting().setParentWindow(this);
    htmlPrinting().printText(m_printHtml, m_basePath);
}

void HtmlPrintFrame::closeFrame()
{
    Close(false);
}

void HtmlPrintFrame::copySelection()
{
    if (m_htmlView == nullptr)
        return;
    // The selection lives in the view, so the command goes there rather than to the frame; it has
    // been handled by the time ProcessWindowEvent returns.
    wxCommandEvent copy(wxEVT_MENU, wxID_COPY);
    copy.SetEventObject(m_htmlView);
    m_htmlView->ProcessWindowEvent(copy);
}

void HtmlPrintFrame::copyHtml()
{
    if (!wxTheClipboard->Open())
        return;
    // The clipboard takes ownership of the object, so it is not deleted here.
    wxTheClipboard->SetData(new HtmlClipboardData(m_printHtml));
    wxTheClipboard->Close();
}

void HtmlPrintFrame::saveHtml()
{
    const String path = askSaveFile();
    if (path.empty())
        return;
    const wxScopedCharBuffer utf8 = m_printHtml.utf8_str();
    // The mark adds 3 bytes: a text of 10 bytes in UTF-8 gives a file of 13.
    std::string bytes(Utf8Bom);
    bytes.append(utf8.data(), utf8.length());
    const int error = writeFileAtomically(path, bytes.data(), bytes.size());
    if (error != 0)
        msgbox::showErrorBox(translate(L"Could not save %0:\n%1").arg(path).arg(SystemErrorText(error)), this);
}

void HtmlPrintFrame::onFrameMenu(wxContextMenuEvent&)
{
    const GuardedPtr<HtmlPrintFrame> self(this);
    MenuPopup menu;
    // The entry holds a guarded pointer instead of this, and does nothing when the frame is gone
    // by the time it runs.
    menu.append(translate(L"Copy"), [self] {
        if (HtmlPrintFrame* const frame = self.get())
            frame->copySelection();
    });
    PopupMenu(&menu);
}

// Over the text the menu offers the two HTML commands as well; the frame's own menu has just Copy.
void HtmlPrintFrame::onViewMenu(wxMouseEvent& event)
{
    event.Skip();
    const GuardedPtr<HtmlPrintFrame> self(this);
    MenuPopup menu;
    menu.append(translate(L"Copy"), [self] {
        if (HtmlPrintFrame* const frame = self.get())
            frame->copySelection();
    });
    menu.append(translate(L"Copy HTML"), [self] {
        if (HtmlPrintFrame* const frame = self.get())
            frame->copyHtml();
    });
    menu.append(translate(L"Save HTML"), [self] {
        if (HtmlPrintFrame* const frame = self.get())
            frame->saveHtml();
    });
    PopupMenu(&menu);
}

void HtmlPrintFrame::onClose(wxCloseEvent& event)
{
    Destroy();
    event.Skip();
}

} // namespace kelm::gui::wx
