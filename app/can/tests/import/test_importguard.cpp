// The import dialogs' exception guard: the text each kind of exception shows, and the failed
// action reported as the last error while boxes are suppressed.
#include "import/can_importguard.h"

#include "base/kelm_exception.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

namespace msgbox = kelm::gui::wx::msgbox;

TEST(ImportGuard, ShowsEachExceptionsTextAndCountsTheActionAsFailed)
{
    struct Case
    {
        const char* name;
        std::function<void()> action;
        const char* text;
    };
    const Case cases[] = {
        {"kelm", [] { throw kelm::Exception(kelm::String(L"Error opening file")); }, "Error opening file"},
        {"standard, UTF-8", [] { throw std::runtime_error("Gr\xC3\xB6\xC3\x9F" "e"); }, "Gr\xC3\xB6\xC3\x9F" "e"},
        {"anything else", [] { throw 42; }, "Unspecified Exception"},
    };
    const msgbox::AutomationScope automation;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        msgbox::setLastErrorText(kelm::String());
        EXPECT_FALSE(runImportGuarded(nullptr, c.action));
        EXPECT_EQ(msgbox::lastErrorText().toUtf8(), c.text);
    }
    msgbox::setLastErrorText(kelm::String());
    bool ran = false;
    EXPECT_TRUE(runImportGuarded(nullptr, [&ran] { ran = true; }));
    EXPECT_TRUE(ran);
    EXPECT_TRUE(msgbox::lastErrorText().empty());
}

} // namespace
