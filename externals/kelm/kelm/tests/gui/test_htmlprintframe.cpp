/*
 * Drives the HTML print frame through preview, print, page setup, copy, save and close. The
 * fixture installs a recording printer and a file chooser in place of the current ones and puts
 * those back at the end. A test sets m_chosen to steer the next save, then reads m_record, the
 * clipboard or the files in a temporary folder. The frame takes a screen text and a second text
 * for output; when the second is empty, the screen text serves for everything.
 */
#include "gui/html/kelm_gui_wx_htmlprintframe.h"

#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/html/kelm_gui_wx_htmlview.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "test_gui_app.h"
#include "test_gui_buttonsupport.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/frame.h>
#include <wx/time.h>
#include <wx/weakref.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using kelm::String;
using namespace kelm::gui::wx;
using namespace kelm::gui::wx::msgbox;
using testgui::Owned;
using testsupport::runPendingEvents;

namespace {

// What each operation handed the print object.
struct PrintCall
{
    std::string what;
    String html;
    String basePath;
    // The parent in force when the operation ran. The tests only compare this pointer, so it may
    // outlive the window.
    wxWindow* parent = nullptr;
};

// Held by shared pointer, because the printing object itself is given away to setHtmlPrinting and
// the fixture still needs to read what it noted.
struct PrintRecord
{
    std::vector<PrintCall> calls;
    std::vector<int> margins;
};

class RecordingPrinting final : public HtmlPrinting
{
public:
    explicit RecordingPrinting(std::shared_ptr<PrintRecord> record) : m_record(std::move(record)) {}
    void setMargins(int millimetres) override { m_record->margins.push_back(millimetres); }
    // Only remembered here; the next setup, preview or print stamps it into its record. A frame
    // that did not name itself before an operation would show up with the parent of an earlier
    // one.
    void setParentWindow(wxWindow* parent) override { m_parent = parent; }
    void pageSetup() override { m_record->calls.push_back({"setup", {}, {}, m_parent}); }
    void previewText(const String& html, const String& basePath) override
    {
        m_record->calls.push_back({"preview", html, basePath, m_parent});
    }
    void printText(const String& html, const String& basePath) override
    {
        m_record->calls.push_back({"print", html, basePath, m_parent});
    }

private:
    std::shared_ptr<PrintRecord> m_record;
    wxWindow* m_parent = nullptr;
};

// Binary mode keeps the bytes as they are on disk, including the three-byte mark at the start. A
// file that cannot be opened reads as an empty string.
std::string readAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class HtmlPrintFrameTest : public ::testing::Test
{
protected:
    HtmlPrintFrameTest()
    {
        // Must be in place before a frame is made, since constructing a frame already sets the
        // margins on the current printing object.
        m_previousPrinting = setHtmlPrinting(std::make_unique<RecordingPrinting>(m_record));
        // The chooser reads m_chosen when it is called, so a test can change the path after the
        // frame exists. It holds a pointer to this fixture, so the destructor has to take it out
        // again.
        m_previousChooser = HtmlPrintFrame::setSaveFileChooser([this] { return m_chosen; });
        m_owner->Show();
        std::filesystem::create_directories(m_folder);
    }
    ~HtmlPrintFrameTest() override
    {
        setHtmlPrinting(std::move(m_previousPrinting));
        HtmlPrintFrame::setSaveFileChooser(std::move(m_previousChooser));
        // The overload with an error code does not report a failed removal by throwing, which a
        // destructor must not do.
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    // The caller takes over the frame, either in an Owned or by closing it.
    HtmlPrintFrame* makeFrame()
    {
        auto* frame = new HtmlPrintFrame(m_owner.get(), L"Report");
        frame->Show();
        return frame;
    }

    // Gives an empty string both when the clipboard cannot be opened and when it holds no HTML.
    // Once opened, it is closed whether or not data was found, so that the next user can open it.
    static String clipboardHtml()
    {
        if (!wxTheClipboard->Open())
            return {};
        wxHTMLDataObject data;
        const bool got = wxTheClipboard->GetData(data);
        wxTheClipboard->Close();
        return got ? String(data.GetHTML()) : String();
    }

    std::shared_ptr<PrintRecord> m_record = std::make_shared<PrintRecord>();
    std::unique_ptr<HtmlPrinting> m_previousPrinting;
    HtmlPrintFrame::SaveFileChooser m_previousChooser;
    // The path the next save will get; empty stands for a cancelled dialog.
    String m_chosen;
    // The process id in the name keeps test programs that run at the same time out of each other's
    // folder.
    const std::filesystem::path m_folder =
        std::filesystem::temp_directory_path() / ("htmlprintframe-" + std::to_string(::getpid()));
    Owned<wxFrame> m_owner{new wxFrame(nullptr, wxID_ANY, L"owner", wxPoint(50, 50), wxSize(500, 400))};
};

TEST_F(HtmlPrintFrameTest, OneTextServesScreenPrintCopyAndSave)
{
    Owned<HtmlPrintFrame> frame(makeFrame());
    frame->setHtml(L"<p>Screen</p>", L"");
    EXPECT_EQ(frame->displayHtml(), L"<p>Screen</p>");
    // The second text was empty, so the print text falls back to the screen text.
    EXPECT_EQ(frame->printHtml(), L"<p>Screen</p>");

    frame->preview();
    frame->print();
    ASSERT_EQ(m_record->calls.size(), 2u);
    for (const PrintCall& call : m_record->calls) {
        EXPECT_EQ(call.html, L"<p>Screen</p>") << call.what;
        EXPECT_EQ(call.basePath, L"") << call.what;
        EXPECT_EQ(call.parent, frame.get()) << call.what;
    }

    frame->copyHtml();
    EXPECT_EQ(clipboardHtml(), L"<p>Screen</p>");

    m_chosen = String((m_folder / "one.html").wstring());
    frame->saveHtml();
    // The saved file starts with the UTF-8 byte order mark EF BB BF. The last escape in the
    // literal ends at "<" because that is no hex digit; a text starting with a letter from a to f
    // would be read as part of it.
    EXPECT_EQ(readAll(m_folder / "one.html"), "\xEF\xBB\xBF<p>Screen</p>");
}

TEST_F(HtmlPrintFrameTest, SecondTextIsPrintedCopiedAndSavedWhileTheScreenShowsTheFirst)
{
    Owned<HtmlPrintFrame> frame(makeFrame());
    frame->setHtml(L"<p>Screen words</p>", L"<p style='color:black'>Print</p>");
    runPendingEvents();
    ASSERT_NE(frame->htmlView(), nullptr);
    // Trim(false) strips white space on the left only, which the conversion to text may put before
    // the paragraph.
    EXPECT_EQ(frame->htmlView()->ToText().Trim(false), "Screen words");

    frame->preview();
    frame->print();
    for (const PrintCall& call : m_record->calls)
        EXPECT_EQ(call.html, L"<p style='color:black'>Print</p>") << call.what;

    frame->copyHtml();
    EXPECT_EQ(clipboardHtml(), L"<p style='color:black'>Print</p>");

    m_chosen = String((m_folder / "two.html").wstring());
    frame->saveHtml();
    EXPECT_EQ(readAll(m_folder / "two.html"), "\xEF\xBB\xBF<p style='color:black'>Print</p>");

    // "Copy" takes the screen's selection, not either whole text.
    frame->htmlView()->SelectAll();
    frame->copySelection();
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTextDataObject text;
    EXPECT_TRUE(wxTheClipboard->GetData(text));
    wxTheClipboard->Close();
    EXPECT_EQ(String(text.GetText()).Trim(false), L"Screen words");
}

TEST_F(HtmlPrintFrameTest, PrintingFromASecondFrameAfterTheFirstClosedUsesTheSecond)
{
    {
        Owned<HtmlPrintFrame> first(makeFrame());
        first->setHtml(L"a", L"");
        first->pageSetup();
        first->closeFrame();
        // A closed frame is deleted later, from the event loop, so the loop runs until the owner
        // sees its window gone.
        testsupport::runEventLoopUntil([&first] { return !first; });
        EXPECT_FALSE(first);
    }
    Owned<HtmlPrintFrame> second(makeFrame());
    second->setHtml(L"b", L"");
    second->print();
    ASSERT_EQ(m_record->calls.size(), 2u);
    // Entry 0 is the page setup of the first frame and entry 1 the print of the second. A parent
    // left over from the closed frame would fail here.
    EXPECT_EQ(m_record->calls[1].parent, second.get());
    EXPECT_EQ(m_record->calls[1].html, L"b");
    // Every construction sets the margins again, always 10 mm.
    EXPECT_EQ(m_record->margins, (std::vector<int>{10, 10}));
}

TEST_F(HtmlPrintFrameTest, LayoutAndTheCloseEvent)
{
    HtmlPrintFrame* raw = makeFrame();
    // Close deletes the frame, so the test holds it weakly instead of owning it. After the close
    // only the weak reference may be asked; the raw pointer then dangles.
    const wxWeakRef<HtmlPrintFrame> frame(raw);
    // Masks out the other style bits, so that both flags must be set while the rest may change
    // freely.
    EXPECT_EQ(raw->GetWindowStyleFlag() & (wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT),
              wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT);
    ASSERT_NE(raw->htmlView(), nullptr);
    EXPECT_EQ(raw->htmlView()->GetName(), "htmlWindow");
    EXPECT_NE(raw->contentSizer()->GetItem(raw->htmlView()), nullptr);
    raw->Close(true);
    testsupport::runEventLoopUntil([&frame] { return !frame; });
    EXPECT_FALSE(frame);
}

TEST_F(HtmlPrintFrameTest, SaveKeepsEveryCharacterAsUtf8)
{
    Owned<HtmlPrintFrame> frame(makeFrame());
    const String text = L"<p>\u20AC \u00E4\u00F6 \u6F22</p>";
    frame->setHtml(text, L"");
    m_chosen = String((m_folder / "chars.html").wstring());
    frame->saveHtml();
    const std::string bytes = readAll(m_folder / "chars.html");
    // Needed before the split, because substr(3) throws on a shorter string. The text takes 19
    // bytes: 7 for the tags, 2 for the blanks, 3 each for U+20AC and U+6F22, 2 each for the two
    // umlauts. With the mark the file has 22.
    ASSERT_GE(bytes.size(), 3u);
    EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_EQ(String(wxString::FromUTF8(bytes.substr(3))), text);
}

TEST_F(HtmlPrintFrameTest, SaveFailuresAndCancelling)
{
    Owned<HtmlPrintFrame> frame(makeFrame());
    frame->setHtml(L"<p>x</p>", L"");

    // Cancelled: nothing written.
    m_chosen.clear();
    frame->saveHtml();
    // The folder is created anew for the test, so a single file in it could only come from the
    // save.
    EXPECT_TRUE(std::filesystem::is_empty(m_folder));

    // A "folder" that is a file: the error box, no file and no temporary file left.
    { std::ofstream(m_folder / "plain") << "x"; }
    // "plain" is a regular file, so no file can be created beneath it and the save has to fail.
    m_chosen = String((m_folder / "plain" / "out.html").wstring());
    // Raised around the save so that the error box does not wait for a user, and lowered again for
    // the tests that follow.
    ++messageBoxSuppression();
    // Emptied first, so that the text read back belongs to this save. The message has to name the
    // chosen path.
    setLastErrorText(String());
    frame->saveHtml();
    --messageBoxSuppression();
    EXPECT_NE(lastErrorText().find(m_chosen), String::npos) << lastErrorText();
    std::vector<std::filesystem::path> left;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder))
        left.push_back(entry.path().filename());
    EXPECT_EQ(left, (std::vector<std::filesystem::path>{"plain"}));
}

TEST_F(HtmlPrintFrameTest, CopyHtmlReadsBackEveryCharacter)
{
    Owned<HtmlPrintFrame> frame(makeFrame());
    // The last text has 100001 characters but 100002 bytes in UTF-8, so a length counted in
    // characters would cut it short.
    const String texts[] = {
        L"<p>\u20AC \u00E4\u00F6 \u6F22</p>",
        L"\u6F22",                                          // one character of three bytes
        String(100000, L'x') + L"\u00E4",
    };
    for (const String& text : texts) {
        // The screen text differs from the second one, so the clipboard can match only if the
        // second was copied.
        frame->setHtml(L"<p>screen</p>", text);
        frame->copyHtml();
        EXPECT_EQ(clipboardHtml(), text) << text.size();
    }
}

TEST_F(HtmlPrintFrameTest, WithoutParent)
{
    Owned<HtmlPrintFrame> frame(new HtmlPrintFrame(nullptr, L"Loose"));
    frame->Show();
    // With no parent to go by, the frame opens at 800 by 600 scaled for a null window.
    EXPECT_EQ(frame->GetSize(), dpiScaleSize(nullptr, wxSize(800, 600)));
    frame->setHtml(L"<p>a</p>", L"<p>b</p>");
    frame->print();
    ASSERT_FALSE(m_record->calls.empty());
    EXPECT_EQ(m_record->calls.back().parent, frame.get());
    EXPECT_EQ(m_record->calls.back().html, L"<p>b</p>");
}

TEST_F(HtmlPrintFrameTest, EmptyAndBrokenTexts)
{
    Owned<HtmlPrintFrame> frame(makeFrame());
    // The printer must get each text unrepaired, down to the "&amp" without its semicolon. The
    // empty text is printed too, as an empty string.
    const String texts[] = {L"", L"<p><b>unclosed", L"</table></td><<>>&amp", L"<img src='missing.png'>"};
    for (const String& text : texts) {
        frame->setHtml(text, L"");
        runPendingEvents();
        frame->print();
        EXPECT_EQ(m_record->calls.back().html, text);
        // The clipboard is not compared here; the step only has to get through with such texts.
        frame->copyHtml();
    }
}

TEST_F(HtmlPrintFrameTest, ScreenshotsInBothThemes)
{
    for (const bool dark : {false, true}) {
        // Colours and theme are set before the frame is built and, being declared earlier, are
        // undone after it is destroyed. The frame thus lives wholly within one theme.
        const testgui::ScopedDesktopColours colours(dark);
        const testgui::ScopedTheme theme(dark ? 1 : 0);
        Owned<HtmlPrintFrame> frame(makeFrame());
        frame->SetSize(wxSize(640, 420));
        frame->setHtml(L"<h2>Session report</h2><p>Laps: <b>24</b>, best <i>1:42.381</i>.</p>"
                       L"<table border=1><tr><th>Lap</th><th>Time</th></tr><tr><td>1</td><td>1:44.020</td></tr>"
                       L"<tr><td>2</td><td>1:42.381</td></tr></table>",
                       L"");
        // Runs the event loop for 300 ms, which gives layout and painting time to finish before
        // the picture is taken. The pictures are saved and not compared with anything.
        const wxLongLong until = wxGetLocalTimeMillis() + 300;
        testsupport::runEventLoopUntil([&] { return wxGetLocalTimeMillis() > until; });
        runPendingEvents();
        testsupport::saveScreenshot(frame.get(), dark ? "htmlprintframe_dark" : "htmlprintframe_light");
    }
}

} // namespace
