// What the tests of the setup commands share: real setup files made in a test's own folder
// (ordinary, screen package, locked, damaged), a file no one may read, and a main frame made
// and destroyed around each test.
#pragma once

#include "frame/mainframe_appmainframe.h"

#include "catalogue/setup_displaytypes.h"
#include "export/setup_lockedsetup.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"


#include "base/kelm_string.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "system/kelm_path.h"
#include "system/kelm_shutdownchecker.h"

#include "testsupport.h"
#include "testsupport_logging.h"

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace mainframetest {

// The first display type a new setup is offered with.
inline std::uint16_t offeredType()
{
    return static_cast<std::uint16_t>(offeredDisplayTypes(false).front());
}

inline kelm::String pathOf(const std::filesystem::path& path)
{
    return kelm::String(path.wstring());
}

// The name with the setup extension of the display type ("name.px76.ksm").
inline std::string setupFileName(const std::string& stem, std::uint16_t type = offeredType())
{
    return stem + "." + setupExtension(type).toUtf8();
}

// A new setup of the display type, written there.
inline std::shared_ptr<SetupModel> savedSetup(const std::filesystem::path& path, std::uint16_t type = offeredType())
{
    auto model = newSetupModel(type);
    EXPECT_TRUE(model->saveAs(pathOf(path))) << path;
    return model;
}

// A new setup cut down to one screen page: a screen package.
inline std::shared_ptr<SetupModel> screenPackage(std::uint16_t type = offeredType())
{
    auto model = newSetupModel(type);
    for (int number = 1; number < 256; ++number) {
        if (model->page(number)) {
            model->reduceToScreenPage(number);
            break;
        }
    }
    EXPECT_EQ(model->setupKind(), 1);
    return model;
}

inline kelm::String writeScreenPackage(const std::filesystem::path& path)
{
    EXPECT_TRUE(screenPackage()->saveAs(pathOf(path))) << path;
    return pathOf(path);
}

inline kelm::String writeLockedSetup(const std::filesystem::path& path, std::uint16_t type = offeredType())
{
    LockedSetup locked;
    locked.create();
    locked.setDisplayType(type);
    EXPECT_EQ(locked.save(pathOf(path)), 0) << path;
    return pathOf(path);
}

// While it lives this thread reads files as their permission bits say, root included: root
// keeps its rights to override them only in its permitted set. Elsewhere it does nothing.
class FilePermissionsHonoured
{
public:
    FilePermissionsHonoured()
    {
        if (::syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_changed = ::syscall(SYS_capset, &m_header, reduced) == 0;
    }
    ~FilePermissionsHonoured()
    {
        if (m_changed)
            ::syscall(SYS_capset, &m_header, m_saved);
    }
    FilePermissionsHonoured(const FilePermissionsHonoured&) = delete;
    FilePermissionsHonoured& operator=(const FilePermissionsHonoured&) = delete;

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
    bool m_changed = false;
};

// Boxes become the automation error text while it lives.
class SuppressedBoxes
{
public:
    SuppressedBoxes()
    {
        ++kelm::gui::wx::msgbox::messageBoxSuppression();
        kelm::gui::wx::msgbox::setLastErrorText({});
    }
    ~SuppressedBoxes() { --kelm::gui::wx::msgbox::messageBoxSuppression(); }
    SuppressedBoxes(const SuppressedBoxes&) = delete;
    SuppressedBoxes& operator=(const SuppressedBoxes&) = delete;

    kelm::String text() const { return kelm::gui::wx::msgbox::lastErrorText(); }
};

// A main frame for each test, destroyed at its end; the clean-exit mark goes to the test's
// folder.
class FrameTest : public testing::Test
{
protected:
    FrameTest() : m_logger(testsupport::recordingLogger(m_log))
    {
        kelm::ShutdownChecker::resetForTests();
        kelm::ShutdownChecker::setFilePath(pathOf(m_dir / "shutdown_check.txt"));
        m_frame = new AppMainFrame;   // a top-level window: destroyed below
    }
    ~FrameTest() override
    {
        if (AppMainFrame* const frame = AppMainFrame::instance())
            delete frame;
        kelm::ShutdownChecker::resetForTests();
    }

    bool logged(const std::string& text) const
    {
        for (const std::string& line : m_log->lines) {
            if (line.find(text) != std::string::npos)
                return true;
        }
        return false;
    }

    SetupModel* current() const { return dynamic_cast<SetupModel*>(m_frame->currentSetup().get()); }

    testsupport::TempDir m_dir;
    std::shared_ptr<testsupport::RecordedLog> m_log = std::make_shared<testsupport::RecordedLog>();
    testsupport::ScopedLogger m_logger;
    AppMainFrame* m_frame = nullptr;
};

} // namespace mainframetest
