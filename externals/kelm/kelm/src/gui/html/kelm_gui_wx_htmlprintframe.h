// A tool frame that shows an HTML text and prints, previews, copies and saves it. A second
// text may stand in for the first everywhere but on screen (a version in print colours).
// Every frame prints through one process-wide print object.
#pragma once

#include "base/kelm_string.h"
#include "gui/app/kelm_gui_wx_frame.h"

#include <functional>
#include <memory>

class wxBoxSizer;
class wxWindow;

namespace kelm::gui::wx {

class HtmlView;

// What the frame asks of the process-wide print object; tests replace it to see what each
// operation passes without printing.
class HtmlPrinting
{
public:
    virtual ~HtmlPrinting() = default;
    // Top-left and bottom-right, in millimetres.
    virtual void setMargins(int millimetres) = 0;
    // The dialogs and the preview belong to parent.
    virtual void setParentWindow(wxWindow* parent) = 0;
    virtual void pageSetup() = 0;
    virtual void previewText(const String& html, const String& basePath) = 0;
    virtual void printText(const String& html, const String& basePath) = 0;
};

// The one print object ("Printing", made on first use and kept to the end of the process).
HtmlPrinting& htmlPrinting();
// Replaces it; returns the previous one. Null puts back the toolkit's.
std::unique_ptr<HtmlPrinting> setHtmlPrinting(std::unique_ptr<HtmlPrinting> printing);

class HtmlPrintFrame : public Frame
{
public:
    static constexpr int MarginMillimetres = 10;

    // The file name the user chose to save into; empty when cancelled.
    using SaveFileChooser = std::function<String()>;

    HtmlPrintFrame(wxWindow* parent, const String& title);
    ~HtmlPrintFrame() override;

    // An empty print text means the screen text.
    void setHtml(const String& display, const String& print);

    void pageSetup();
    void preview();
    void print();
    void closeFrame();
    // The screen's selection, through the view's own copy command.
    void copySelection();
    // The print text as HTML; a clipboard held elsewhere leaves it as it was.
    void copyHtml();
    // The print text as UTF-8 with a byte-order mark, written whole or not at all; a failure
    // is shown with the path and the reason.
    void saveHtml();

    // Replaces the file selector saveHtml asks (tests); returns the previous one. Empty puts
    // back the toolkit's.
    static SaveFileChooser setSaveFileChooser(SaveFileChooser chooser);

    HtmlView* htmlView() const noexcept { return m_htmlView; }
    wxBoxSizer* contentSizer() const noexcept { return m_contentSizer; }
    const String& displayHtml() const noexcept { return m_displayHtml; }
    const String& printHtml() const noexcept { return m_printHtml; }
    const String& basePath() const noexcept { return m_basePath; }

private:
    void onFrameMenu(wxContextMenuEvent& event);
    void onViewMenu(wxMouseEvent& event);
    void onClose(wxCloseEvent& event);

    wxBoxSizer* m_contentSizer = nullptr;
    HtmlView* m_htmlView = nullptr;
    String m_displayHtml;
    String m_basePath;
    String m_printHtml;
};

} // namespace kelm::gui::wx
