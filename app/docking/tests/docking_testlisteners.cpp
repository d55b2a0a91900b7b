// Checks every docking test program makes after each test (not part of the shared support,
// which the workspace fuzz harness compiles too).
#include "gui/dragdrop/kelm_gui_wx_dragdrop.h"

#include <gtest/gtest.h>

namespace {

// A drag left running by one test refuses the next test's drag: fail the test that leaves it
// and end it, so each test starts with the drag handler idle.
class NoDragLeftRunning : public testing::EmptyTestEventListener
{
    void OnTestEnd(const testing::TestInfo& /*info*/) override
    {
        auto& drags = kelm::gui::wx::DragEventHandler::instance();
        if (drags.handler() == nullptr)
            return;
        ADD_FAILURE() << "the test left a drag running";
        drags.finishDrag(true);
    }
};

const bool g_noDragLeftRunning = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new NoDragLeftRunning);
    return true;
}();

} // namespace
