// The trace sender: the dialog plays a trace into a port and shows the line it reached; the
// command stops quietly when the file or the port is not chosen, and plays through the proxy of
// simulated bus 0 when both are.
#include "asc/simulator_ascfilesender.h"
#include "tab/simulator_simulatortab.h"

#include "support/test_simsupport.h"

#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/dialogs/kelm_gui_wx_filedialog.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"

#include "testsupport.h"
#include "testsupport_eventloop.h"

#include <wx/frame.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
namespace gui = kelm::gui::wx;

class AscFileSenderTest : public simtest::SimSetupTest
{
protected:
    AscFileSenderTest()
    {
        frame = new wxFrame(nullptr, wxID_ANY, L"Trace");
        frame->Show();
    }
    ~AscFileSenderTest() override
    {
        gui::setFileDialogRunner(nullptr);
        frame->Destroy();
        testsupport::runPendingEvents();
    }

    kelm::String trace(const std::string& name, const std::string& text)
    {
        const fs::path path = m_folder.path() / name;
        std::ofstream(path) << text;
        return kelm::String::fromUtf8(path.string());
    }

    std::unique_ptr<kelm::CanAscFile> reader(const kelm::String& path)
    {
        auto file = std::make_unique<kelm::CanAscFile>();
        file->open(path);
        return file;
    }

    static bool waitFor(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return done();
    }

    int senderDialogs() const
    {
        int count = 0;
        for (wxWindow* child : tab->GetChildren())
            count += dynamic_cast<AscFileSenderDialog*>(child) != nullptr ? 1 : 0;
        return count;
    }

    wxFrame* frame = nullptr;
    SimulatorTab* tab = nullptr;
    testsupport::TempDir m_folder;
};

TEST_F(AscFileSenderTest, TheDialogPlaysTheTraceAndShowsTheLineItReached)
{
    const kelm::String path = trace("two.asc", "date Sat\n 0.000000 1 123 Rx d 2 01 02\n 0.001000 1 124 Rx d 1 03\n");
    kelm::RefCountedGuardedPtr<simtest::FakeCanPort> port(new simtest::FakeCanPort);
    auto* dialog = new AscFileSenderDialog(frame, path, reader(path), port);
    EXPECT_EQ(dialog->fileLabel()->GetLabel(), L"File:" + path);
    EXPECT_EQ(dialog->GetTitle(), L"Send ASC File");
    ASSERT_TRUE(waitFor([&] { return port->written().size() == 2; }));
    ASSERT_TRUE(waitFor([&] { return !dialog->playback().isRunning(); }));
    dialog->onTick();
    EXPECT_EQ(dialog->lineNumber()->GetLabel(), L"3") << "the number of the trace's last line";
    EXPECT_EQ(port->written()[0].id, 0x123u);
    dialog->Destroy();
}

TEST_F(AscFileSenderTest, AFileWithoutFrameLinesEndsAtOnce)
{
    const struct
    {
        const char* text;
        const wchar_t* line;
    } cases[] = {{"", L"0"}, {"date Sat\nbase hex\nend\n", L"3"}};
    for (const auto& c : cases) {
        const kelm::String path = trace("none.asc", c.text);
        kelm::RefCountedGuardedPtr<simtest::FakeCanPort> port(new simtest::FakeCanPort);
        auto* dialog = new AscFileSenderDialog(frame, path, reader(path), port);
        ASSERT_TRUE(waitFor([&] { return !dialog->playback().isRunning(); }));
        dialog->onTick();
        EXPECT_EQ(dialog->lineNumber()->GetLabel(), c.line) << c.text;
        EXPECT_TRUE(port->written().empty());
        dialog->Destroy();
    }
}

TEST_F(AscFileSenderTest, TheCommandStopsWithoutAFileOrAPortAndPlaysWithBoth)
{
    tab = new SimulatorTab(frame);
    tab->setSetup(setupPointer());
    const kelm::String path = trace("one.asc", " 0.000000 1 321 Rx d 1 AA\n");
    bool accept = false;
    gui::setFileDialogRunner([&](gui::FileDialog&) {
        gui::FileDialogResult result;
        result.accepted = accept;
        if (accept)
            result.paths = {path};
        return result;
    });
    kelm::RefCountedGuardedPtr<simtest::FakeCanPort> port(new simtest::FakeCanPort);
    int chosen = 0;
    bool offerPort = false;
    tab->setPortChooser([&](wxWindow*) -> kelm::RefCountedGuardedPtr<kelm::CanPort> {
        ++chosen;
        return offerPort ? kelm::RefCountedGuardedPtr<kelm::CanPort>(port.get()) : nullptr;
    });
    const gui::msgbox::AutomationScope suppressed;

    tab->sendAscOnCanPort();
    EXPECT_EQ(chosen, 0) << "no file: no port asked for";
    accept = true;
    tab->sendAscOnCanPort();
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(senderDialogs(), 0) << "no port: nothing further";
    EXPECT_TRUE(gui::msgbox::lastErrorText().empty());

    offerPort = true;
    tab->sendAscOnCanPort();
    EXPECT_EQ(senderDialogs(), 1);
    EXPECT_EQ(port->opened.size(), 1u) << "opened at bus 0's rate";
    EXPECT_TRUE(waitFor([&] { return port->written().size() == 1; })) << "through the proxy to the adapter";
}

} // namespace
