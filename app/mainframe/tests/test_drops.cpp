// Files dropped on the main frame: what is refused with the message, what passes silently,
// that only the first file counts, that a shortcut leads to its target and that nothing is
// taken while a modal loop runs.
#include "support/mainframe_framefixture.h"

#include "frame/mainframe_appdroptarget.h"
#include "frame/mainframe_appmainframe.h"

#include "catalogue/setup_displaytypes.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "gui/messages/kelm_gui_wx_msgbox.h"

#include "testsupport_eventloop.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using kelm::String;
using mainframe_test::FrameFixture;
namespace msgbox = kelm::gui::wx::msgbox;

namespace {

class DropTest : public FrameFixture
{
protected:
    DropTest() { m_frame = new AppMainFrame; }

    // The nesting depth the frame reads, raised for a scope.
    struct Depth
    {
        explicit Depth(int levels) : m_levels(levels)
        {
            for (int i = 0; i < m_levels; ++i)
                AppMainFrame::enterEventLoop(&m_loops[i]);
        }
        ~Depth()
        {
            for (int i = m_levels - 1; i >= 0; --i)
                AppMainFrame::leaveEventLoop(&m_loops[i]);
        }
        int m_levels;
        char m_loops[8] = {};   // one address per loop
    };

    AppMainFrame* m_frame = nullptr;
};

TEST_F(DropTest, RefusedKindsAreToldSilentOnesAreNot)
{
    const struct
    {
        std::vector<String> paths;
        int depth;
        std::vector<std::string> want;
    } cases[] = {
        {{L"/drop/notes.txt"}, 0, {"You can't drop files of type '.txt' onto KELM Screen Mill"}},
        {{L"/drop/notes.txt"}, 1, {"You can't drop files of type '.txt' onto KELM Screen Mill"}},
        {{L"/drop/dash.ksm.lnk"}, 1, {"You can't drop files of type '.lnk' onto KELM Screen Mill"}},
        {{L"/drop/one.KSMSCREEN"}, 1, {"You can't drop files of type '.KSMSCREEN' onto KELM Screen Mill"}},
        // Of two files only the first counts.
        {{L"/drop/a.txt", L"/drop/b.doc"}, 1, {"You can't drop files of type '.txt' onto KELM Screen Mill"}},
        {{L"/drop/README", L"/drop/b.txt"}, 1, {}},
        // No extension: nothing.
        {{L"/drop/README"}, 1, {}},
        // Under a modal loop: nothing at all.
        {{L"/drop/notes.txt"}, 2, {}},
        {{L"/drop/notes.txt"}, 4, {}},
        {{}, 1, {}},
        // The CAN database waits for the CAN page: quietly nothing.
        {{L"/drop/car.dbc"}, 1, {}},
    };
    for (const auto& c : cases) {
        m_log->lines.clear();
        m_presented.clear();
        {
            const Depth depth(c.depth);
            m_frame->dropFiles(0, 0, c.paths);
        }
        EXPECT_EQ(warnings(), c.want) << (c.paths.empty() ? std::string("(none)") : c.paths.front().ToStdString())
                                      << " at depth " << c.depth;
        EXPECT_EQ(m_presented.size(), c.want.size());
        EXPECT_EQ(m_frame->currentSetup(), nullptr);
    }
}

// A script driving the program gets the refusal as its last error, and no box.
TEST_F(DropTest, UnderAutomationTheRefusalIsTheLastError)
{
    const msgbox::AutomationScope scope;
    m_frame->dropFiles(0, 0, {L"/drop/notes.txt"});
    EXPECT_EQ(msgbox::lastErrorText(), String(L"You can't drop files of type '.txt' onto KELM Screen Mill"));
    EXPECT_TRUE(m_presented.empty());
}

// The drop target's delivery reaches the frame's routing after the drop has returned.
TEST_F(DropTest, TheDropTargetHandsTheDropToTheFrame)
{
    auto* const target = dynamic_cast<AppDropTarget*>(m_frame->GetDropTarget());
    ASSERT_NE(target, nullptr);
    wxArrayString names;
    names.Add(L"/drop/notes.txt");
    names.Add(L"/drop/more.txt");
    EXPECT_TRUE(target->OnDropFiles(5, 6, names));
    EXPECT_TRUE(warnings().empty());
    ASSERT_TRUE(testsupport::runEventLoopUntil([this] { return !warnings().empty(); }));
    testsupport::runPendingEvents();
    EXPECT_THAT(warnings(), testing::ElementsAre("You can't drop files of type '.txt' onto KELM Screen Mill"));
}

TEST_F(DropTest, ADroppedSetupBecomesCurrentAndOnlyTheFirst)
{
    const std::uint16_t type = m_frame->displayTypeForNew();
    const String first = String::fromUtf8((m_dir / "first").string()) + L"." + setupExtension(type);
    const String second = String::fromUtf8((m_dir / "second").string()) + L"." + setupExtension(type);
    for (const String& path : {first, second})
        ASSERT_TRUE(newSetupModel(type)->saveAs(path));

    m_frame->dropFiles(0, 0, {first, second});
    const auto* const model = dynamic_cast<const SetupModel*>(m_frame->currentSetup().get());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->filePath(), first);
    EXPECT_TRUE(warnings().empty());
}

// A shortcut is followed to the setup it leads to, which opens under its own name.
TEST_F(DropTest, ADroppedShortcutOpensItsTarget)
{
    const std::uint16_t type = m_frame->displayTypeForNew();
    const std::filesystem::path target = m_dir / ("target." + setupExtension(type).toUtf8());
    ASSERT_TRUE(newSetupModel(type)->saveAs(String::fromUtf8(target.string())));
    const std::filesystem::path shortcut = m_dir / "dash.lnk";
    std::filesystem::create_symlink(target, shortcut);

    m_frame->dropFiles(0, 0, {String::fromUtf8(shortcut.string())});
    const auto* const model = dynamic_cast<const SetupModel*>(m_frame->currentSetup().get());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->filePath(), String::fromUtf8(std::filesystem::canonical(target).string()));
    EXPECT_TRUE(warnings().empty());
}

// A drop handed over after the close went through finds nothing to open into.
TEST_F(DropTest, ADropAfterTheCloseIsIgnored)
{
    const std::uint16_t type = m_frame->displayTypeForNew();
    const String path = String::fromUtf8((m_dir / "late").string()) + L"." + setupExtension(type);
    ASSERT_TRUE(newSetupModel(type)->saveAs(path));
    ASSERT_TRUE(m_frame->Close(true));
    ASSERT_TRUE(m_frame->closedForGood());
    for (const String& dropped : {path, String(L"/no/such/file.txt")})
        m_frame->dropFiles(0, 0, {dropped});
    EXPECT_EQ(m_frame->currentSetup(), nullptr);
    EXPECT_TRUE(warnings().empty());
}

} // namespace
