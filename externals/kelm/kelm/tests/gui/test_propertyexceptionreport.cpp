// The report of a failed property set to the user: an error box with the decoded text over
// the top window, the last error text while boxes are suppressed, and only the log line while
// there is no window to put a box over.
#include "gui/messages/kelm_gui_wx_propertyexceptionreport.h"

#include "test_dialogsupport.h"
#include "test_gui_app.h"

#include "base/kelm_exception.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "model/kelm_propertyexception.h"

#include <wx/frame.h>
#include <wx/msgdlg.h>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using kelm::String;
using namespace kelm::gui::wx;

namespace {

// The level tag and the text must stand in the same line: an error with another text, or the text
// logged at another level, does not count.
bool hasErrorLine(const testsupport::RecordedLog& log, const std::string& text)
{
    for (const std::string& line : log.lines) {
        if (line.find("<Error>") != std::string::npos && line.find(text) != std::string::npos)
            return true;
    }
    return false;
}

class PropertyExceptionReportTest : public testing::Test
{
protected:
    // setPropertyExceptionReporter returns the reporter it replaces, so the initializer keeps the
    // earlier one before the body installs the GUI report. The destructor hands it back, so the
    // report does not stay installed for later tests.
    PropertyExceptionReportTest() : m_previous(kelm::setPropertyExceptionReporter({})) { installPropertyExceptionReport(); }
    ~PropertyExceptionReportTest() override { kelm::setPropertyExceptionReporter(std::move(m_previous)); }

    // Every box the scope shows: its message and style, answered with OK.
    struct Box
    {
        String message;
        long style = 0;
    };
    testgui::ScopedPresenter recordBoxes()
    {
        // The lambda writes into the fixture's boxes, so the presenter must not outlive the
        // fixture; the tests hold it as a local. A dialog that is no wxMessageDialog still adds an
        // entry, with an empty message and style 0, so it counts as a box but fails the comparison
        // of the text.
        return testgui::ScopedPresenter([this](wxDialog& dialog) {
            Box box;
            if (auto* const native = dynamic_cast<wxMessageDialog*>(&dialog)) {
                box.message = native->GetMessage();
                box.style = native->GetMessageDialogStyle();
            }
            boxes.push_back(box);
            return wxID_OK;
        });
    }

    // Must stay declared before logger, whose initializer reads it: members are initialized in
    // order of declaration.
    std::shared_ptr<testsupport::RecordedLog> log = std::make_shared<testsupport::RecordedLog>();
    testsupport::ScopedLogger logger{testsupport::recordingLogger(log)};
    std::vector<Box> boxes;

private:
    kelm::PropertyExceptionReporter m_previous;
};

// A shown frame as the application's top window for the test.
class TopWindow
{
public:
    TopWindow() : m_frame(new wxFrame(nullptr, wxID_ANY, L"top")), m_previous(wxTheApp->GetTopWindow())
    {
        m_frame->Show();   // a modal box takes only a shown parent
        wxTheApp->SetTopWindow(m_frame.get());
    }
    ~TopWindow() { wxTheApp->SetTopWindow(m_previous); }

private:
    testgui::Owned<wxFrame> m_frame;
    wxWindow* m_previous;
};

TEST_F(PropertyExceptionReportTest, WithATopWindowTheDecodedTextIsShownInAnErrorBox)
{
    const testgui::ScopedTheme theme(0);
    const TopWindow top;
    const auto presenter = recordBoxes();
    struct Case
    {
        const char* what;
        std::unique_ptr<std::exception> error;
        String shown;
    };
    std::vector<Case> cases;
    // The literal is split after \xBC because a hex escape takes all hex digits that follow, and
    // the b and e of "ber" are such digits. The bytes C3 BC decode to U+00FC, and E2 82 AC to
    // U+20AC.
    cases.push_back({"UTF-8 what()", std::make_unique<std::runtime_error>("Drehzahl \xC3\xBC" "ber 9000 \xE2\x82\xAC"),
                     String(L"Drehzahl \u00FCber 9000 \u20AC")});
    cases.push_back({"our own exception", std::make_unique<kelm::InternalException>(L"Grenze \u00E9t\u00E9"),
                     String(L"Grenze \u00E9t\u00E9")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        kelm::HandlePropertyException(*c.error);
        // Fatal, since the lines below index boxes[0], which does not exist when no box came up.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].message, c.shown);
        // The mask leaves just button and icon bits in the comparison, so other style bits are
        // free, while an added Cancel or Yes/No pair fails.
        EXPECT_EQ(boxes[0].style & (wxOK | wxCANCEL | wxYES_NO | wxICON_ERROR), wxOK | wxICON_ERROR);
    }
    EXPECT_FALSE(hasErrorLine(*log, "HandlePropertyException"));
}

TEST_F(PropertyExceptionReportTest, WhileBoxesAreSuppressedTheTextBecomesTheLastError)
{
    const TopWindow top;
    const auto presenter = recordBoxes();
    // The presenter stays installed beside the suppression, so a box that came up anyway would be
    // recorded and answered instead of waiting for a user.
    const msgbox::AutomationScope automation;
    kelm::HandlePropertyException(std::runtime_error("Wert \xC3\xA4ndert sich nicht"));
    EXPECT_EQ(msgbox::lastErrorText(), String(L"Wert \u00E4ndert sich nicht"));
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(hasErrorLine(*log, "HandlePropertyException"));
}

TEST_F(PropertyExceptionReportTest, WithoutATopWindowOnlyTheLogLineIsWritten)
{
    // Top-level windows closed by an earlier test are deleted from the event loop, so the loop
    // gets a turn before the check that no top window is left.
    testsupport::runPendingEvents();
    ASSERT_EQ(wxTheApp->GetTopWindow(), nullptr) << "an earlier test left a window";
    const auto presenter = recordBoxes();
    kelm::HandlePropertyException(std::runtime_error("before the first window"));
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(hasErrorLine(*log, "HandlePropertyException: before the first window"));
}

} // namespace
