// A real setup saved to a file of the test's own folder, for the side exports and the
// automatic saver; a sink that several threads may report to; pipeline parts that throw or
// wait.
#pragma once

#include "export/setup_exportpipeline.h"
#include "export/test_lockedfixture.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"
#include "document/setup_companions.h"
#include "screens/setup_screen.h"
#include "screens/setup_screengraphics.h"

#include "base/kelm_exception.h"
#include "cache/kelm_pngfile.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace jobstest {

// Every access to the lines goes through m_mutex, so worker threads may report while the test
// thread reads.
class LockedSink : public ExportMessageSink
{
public:
    void report(kelm::logging::Level level, const kelm::String& message) override
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.emplace_back(level, message.toUtf8());
    }
    // Returns a copy made under the lock, so the caller can go through it while other threads add
    // lines.
    std::vector<std::pair<kelm::logging::Level, std::string>> lines() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }
    // Takes no lock of its own: lines() takes it, and locking the same std::mutex twice in one
    // thread is undefined.
    std::vector<std::string> errors() const
    {
        std::vector<std::string> texts;
        for (const auto& line : lines())
            if (line.first == kelm::logging::Level::Error)
                texts.push_back(line.second);
        return texts;
    }
    bool has(kelm::logging::Level level, const std::string& text) const
    {
        const auto all = lines();
        return std::any_of(all.begin(), all.end(), [&](const auto& l) { return l.first == level && l.second == text; });
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::pair<kelm::logging::Level, std::string>> m_lines;
};

// A record table step that fails by throwing.
class ThrowingRecordTable final : public Display::RecordTableBuilder
{
public:
    bool available() const override { return true; }
    Display::Error build(Obsidia5::Session&, bool) override
    {
        throw kelm::Exception(kelm::String(L"record table exploded"));
    }
};

// A record table step that waits until released, so a build stays under way.
class WaitingRecordTable final : public Display::RecordTableBuilder
{
public:
    bool available() const override { return true; }
    // Counts itself in and wakes waitEntered, then gives up the mutex while it waits, so that
    // release can take it. Once released it stays so, and later builds pass straight through.
    Display::Error build(Obsidia5::Session&, bool) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_entered;
        // Both waits share one condition variable, so all waiters are woken and each checks its
        // own condition.
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_released; });
        return {};
    }
    void waitEntered(int count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_entered >= count; });
    }
    // Has to be called in each test that starts a build with this step, or the building thread
    // waits for ever.
    void release()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_entered = 0;
    bool m_released = false;
};

class SavedSetupFixture : public ::testing::Test
{
protected:
    static constexpr std::uint16_t DisplayType = 9;

    // The factories are copied in the initialiser, before the body installs its own, so the
    // destructor can put back the former state for later tests.
    SavedSetupFixture()
        : m_savedCompanions(setupCompanionFactories())
    {
        kelm::EnsureImageHandlers();
        // Pages need the screen and its graphics, as the application registers them.
        installScreenGraphicsCompanion();
        installScreenCompanion();
        m_model = newSetupModel(DisplayType);
        m_model->setSetupName("Test Car");
        EXPECT_TRUE(m_model->saveAs(kelm::String(m_setupPath.wstring())));
    }

    ~SavedSetupFixture() override
    {
        // The model goes first, while the companions it was made with are still registered and the
        // folder still exists.
        m_model.reset();
        setupCompanionFactories() = m_savedCompanions;
    }

    kelm::String setupPath() const { return kelm::String(m_setupPath.wstring()); }
    kelm::String pathOf(const std::string& name) const { return kelm::String((m_folder / name).wstring()); }

    SetupCompanionFactories m_savedCompanions;
    testsupport::TempDir m_folder;
    // Built from m_folder, so it has to be declared after it.
    std::filesystem::path m_setupPath = m_folder / "car.px87.ksm";
    std::shared_ptr<SetupModel> m_model;
    LockedSink m_sink;
};

} // namespace jobstest
