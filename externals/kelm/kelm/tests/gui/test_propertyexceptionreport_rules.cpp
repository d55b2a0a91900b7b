// The user's report of a failed property set, reached through HandlePropertyException as the
// property machinery calls it: an error box over the top window with the UTF-8 text decoded,
// the last error text instead while boxes are suppressed, and only the log line while there
// is no top window, suppressed or not.

#include "gui/messages/kelm_gui_wx_propertyexceptionreport.h"

#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "model/kelm_propertyexception.h"

#include "test_dialogsupport.h"
#include "test_gui_app.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>

#include <stdexcept>
#include <string>
#include <vector>

using kelm::String;
namespace msgbox = kelm::gui::wx::msgbox;

namespace {

// The GUI report installed for a scope; the reporter before comes back.
class ScopedGuiReport
{
public:
    ScopedGuiReport() : m_previous(kelm::setPropertyExceptionReporter(nullptr))
    {
        kelm::gui::wx::installPropertyExceptionReport();
    }
    ~ScopedGuiReport() { kelm::setPropertyExceptionReporter(m_previous); }
    ScopedGuiReport(const ScopedGuiReport&) = delete;
    ScopedGuiReport& operator=(const ScopedGuiReport&) = delete;

private:
    kelm::PropertyExceptionReporter m_previous;
};

struct SeenBox
{
    int count = 0;
    String message;
    long style = 0;
};

// The error lines of the log that the report's own line would be.
std::vector<std::string> reportLines(const testgui::LogRecorder& log)
{
    std::vector<std::string> out;
    for (const std::string& line : log.lines("Error"))
        if (line.find("HandlePropertyException:") != std::string::npos)
            out.push_back(line);
    return out;
}

} // namespace

class PropertyExceptionReportRules : public testing::Test
{
protected:
    PropertyExceptionReportRules()
        : m_presenter([this](wxDialog& dialog) {
              ++m_seen.count;
              if (auto* const box = dynamic_cast<wxMessageDialog*>(&dialog)) {
                  m_seen.message = String(box->GetMessage());
                  m_seen.style = box->GetMessageDialogStyle();
              }
              return wxID_OK;
          })
    {
    }

    // The light theme shows the native box, whose message and style can be read.
    testgui::ScopedTheme m_theme{0};
    ScopedGuiReport m_report;
    SeenBox m_seen;
    testgui::ScopedPresenter m_presenter;
};

TEST_F(PropertyExceptionReportRules, BoxOverTheTopWindowShowsTheDecodedText)
{
    testgui::Owned<wxFrame> top(new wxFrame(nullptr, wxID_ANY, L"top"));
    top->Show();
    wxWindow* const previousTop = wxTheApp->GetTopWindow();
    wxTheApp->SetTopWindow(top.get());
    const testgui::LogRecorder log;

    kelm::HandlePropertyException(std::runtime_error("\xC3\xA9t\xC3\xA9 \xE2\x82\xAC 5 refus\xC3\xA9"));
    wxTheApp->SetTopWindow(previousTop);

    EXPECT_EQ(m_seen.count, 1);
    EXPECT_EQ(m_seen.message, String(L"\u00E9t\u00E9 \u20AC 5 refus\u00E9"));
    EXPECT_EQ(m_seen.style & (wxOK | wxICON_ERROR), wxOK | wxICON_ERROR);
    EXPECT_EQ(m_seen.style & (wxYES | wxNO | wxCANCEL | wxICON_WARNING | wxICON_INFORMATION), 0);
    // The box is the report: no line of the fallback.
    EXPECT_TRUE(reportLines(log).empty());
}

TEST_F(PropertyExceptionReportRules, SuppressedBoxesLeaveTheTextAsTheLastError)
{
    testgui::Owned<wxFrame> top(new wxFrame(nullptr, wxID_ANY, L"top"));
    wxWindow* const previousTop = wxTheApp->GetTopWindow();
    wxTheApp->SetTopWindow(top.get());
    const testgui::LogRecorder log;
    {
        const msgbox::AutomationScope automation;
        kelm::HandlePropertyException(std::invalid_argument("Wert \xC3\xBC" "ber Grenze"));
        EXPECT_EQ(msgbox::lastErrorText(), String(L"Wert \u00FCber Grenze"));
    }
    wxTheApp->SetTopWindow(previousTop);
    EXPECT_EQ(m_seen.count, 0);
    EXPECT_TRUE(reportLines(log).empty());
}

TEST_F(PropertyExceptionReportRules, WithoutATopWindowOnlyTheLogLine)
{
    ASSERT_EQ(wxTheApp->GetTopWindow(), nullptr) << "a window of an earlier test is still open";
    for (const bool suppressed : {false, true}) {
        const testgui::LogRecorder log;
        msgbox::setLastErrorText(L"earlier");
        {
            const int before = msgbox::messageBoxSuppression();
            if (suppressed)
                ++msgbox::messageBoxSuppression();
            kelm::HandlePropertyException(std::runtime_error("before the first window \xC3\xA9"));
            msgbox::messageBoxSuppression() = before;
        }
        EXPECT_EQ(m_seen.count, 0) << "suppressed " << suppressed;
        EXPECT_EQ(msgbox::lastErrorText(), String(L"earlier")) << "suppressed " << suppressed;
        const std::vector<std::string> lines = reportLines(log);
        ASSERT_EQ(lines.size(), 1u) << "suppressed " << suppressed;
        // Whether a blank follows the colon is the landed log line's; the text follows it.
        const std::string text = String(L"before the first window \u00E9").toAnsi();
        EXPECT_NE(lines[0].find("HandlePropertyException:"), std::string::npos);
        EXPECT_EQ(lines[0].substr(lines[0].size() - text.size()), text) << lines[0];
        EXPECT_EQ(log.count(), 1u);
    }
}
