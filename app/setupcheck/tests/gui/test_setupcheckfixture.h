// What the window tests of the setup check share: a check model of their own whose messages a
// test owner posts, and whose Refresh posts what "the checks find now"; a frame to put the
// windows in, with the program's help texts and icons loaded.
#pragma once

#include "support/actions_testresources.h"

#include "document/setup_checkmodel.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/sizer.h>

#include <memory>
#include <utility>
#include <vector>

namespace setupcheck_test {

// The owner of what the tests post; it never runs.
class TestOwner final : public SetupCheckAlgorithm
{
public:
    void run() override {}
};

class FixtureModel final : public SetupCheckModel
{
public:
    struct Finding
    {
        int severity;
        kelm::String text;
        kelm::RCPtr<SetupItem> item;
    };

    // Posts in a scope of the test owner; a debug message, which no post makes, is filed as
    // built.
    void add(int severity, const kelm::String& text, const kelm::RCPtr<SetupItem>& item = {}, int sticky = 1)
    {
        SetupLocation location;
        location.item = item;
        if (severity == SetupCheckSeverity::Debug || severity > SetupCheckSeverity::Debug) {
            auto built = std::make_unique<SetupCheckItem>();
            built->severity = severity;
            built->text = text;
            built->location = location;
            built->sticky = 1;
            insertMessage(std::move(built));
            return;
        }
        SetupCheckScope scope(*this, algorithm<TestOwner>());
        if (severity == SetupCheckSeverity::Error)
            addError(text, location, sticky);
        else if (severity == SetupCheckSeverity::Warning)
            addWarning(text, location, sticky);
        else
            addInfo(text, location);
        scope.end();
    }

    // Refresh's checks: what the test put into findings, each posted again.
    void runEditChecks() override
    {
        ++editRuns;
        for (const Finding& finding : findings)
            add(finding.severity, finding.text, finding.item, 0);
    }

    std::vector<Finding> findings;
    int editRuns = 0;
};

class SetupCheckWindowTest : public testing::Test
{
protected:
    SetupCheckWindowTest()
    {
        actions_test::loadShippedHelp();
        actions_test::loadShippedIcons();
        frame = new wxFrame(nullptr, wxID_ANY, L"setup check", wxDefaultPosition, wxSize(640, 360));
        frame->SetSizer(new wxBoxSizer(wxVERTICAL));
    }
    ~SetupCheckWindowTest() override
    {
        frame->Destroy();
        testsupport::runPendingEvents();
    }

    void show()
    {
        frame->Layout();
        frame->Show();
        testsupport::runEventLoopUntil([this] { return frame->IsShownOnScreen(); });
    }

    wxFrame* frame = nullptr;   // destroys itself
    std::shared_ptr<SetupModel> setup = newSetupModel(1);
};

} // namespace setupcheck_test
