// Log files opened on small STF and ITLog files written in a scratch folder, a listener that
// records every event in order, and waits that pump the test run's event loop.
#pragma once

#include "logfiles/test_itlogfixture.h"
#include "logfiles/vlx_logfile.h"
#include "support/stfbuilder.h"

#include "storage_ids.h"

#include "core/kelm_eventhandler.h"
#include "core/kelm_guardedobject.h"

#include "testsupport_eventloop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace logfiletest {

// Every event of a log file as a word, in the order it arrived.
class Recorder : public kelm::GuardedObject,
                 public kelm::EventHandler<vlx::events::LogLoaded>,
                 public kelm::EventHandler<vlx::events::DistanceScaleChanged>,
                 public kelm::EventHandler<vlx::events::CursorData>,
                 public kelm::EventHandler<vlx::events::LapDataChanged>,
                 public kelm::EventHandler<vlx::events::ChannelChanged>,
                 public kelm::EventHandler<vlx::events::PeakDataChanged>,
                 public kelm::EventHandler<vlx::events::BaseUnitsChanged>,
                 public kelm::EventHandler<vlx::events::ChannelsChanged>,
                 public kelm::EventHandler<vlx::events::LimitsChanged>
{
public:
    void handle(const vlx::events::LogLoaded& event) override
    {
        events.push_back("LogLoaded");
        loaded = event;
        ++loadedCount;
    }
    void handle(const vlx::events::DistanceScaleChanged&) override { events.push_back("DistanceScaleChanged"); }
    void handle(const vlx::events::CursorData&) override { events.push_back("CursorData"); }
    void handle(const vlx::events::LapDataChanged&) override { events.push_back("LapDataChanged"); }
    void handle(const vlx::events::ChannelChanged&) override { events.push_back("ChannelChanged"); }
    void handle(const vlx::events::PeakDataChanged&) override { events.push_back("PeakDataChanged"); }
    void handle(const vlx::events::BaseUnitsChanged&) override { events.push_back("BaseUnitsChanged"); }
    void handle(const vlx::events::ChannelsChanged&) override { events.push_back("ChannelsChanged"); }
    void handle(const vlx::events::LimitsChanged&) override { events.push_back("LimitsChanged"); }

    int count(const std::string& word) const
    {
        int n = 0;
        for (const auto& e : events)
            n += e == word ? 1 : 0;
        return n;
    }

    std::vector<std::string> events;
    vlx::events::LogLoaded loaded;
    int loadedCount = 0;
};

// Records the same events through the signals.
inline void recordSignals(vlx::LogFile& file, std::vector<std::string>& out)
{
    file.logLoaded().connect([&out](bool, kelm::String, kelm::RCPtr<vlx::LogFile>) { out.push_back("LogLoaded"); });
    file.distanceScaleChanged().connect([&out](vlx::LogFile*) { out.push_back("DistanceScaleChanged"); });
    file.cursorData().connect([&out](vlx::LogFile*) { out.push_back("CursorData"); });
    file.lapDataChanged().connect([&out](vlx::LogFile*) { out.push_back("LapDataChanged"); });
    file.channelChanged().connect([&out](vlx::LogChannel*) { out.push_back("ChannelChanged"); });
    file.peakDataChanged().connect([&out](vlx::LogChannel*) { out.push_back("PeakDataChanged"); });
    file.baseUnitsChanged().connect([&out](vlx::LogFile*) { out.push_back("BaseUnitsChanged"); });
    file.channelsChanged().connect([&out](vlx::LogFile*) { out.push_back("ChannelsChanged"); });
    file.limitsChanged().connect([&out]() { out.push_back("LimitsChanged"); });
}

inline std::vector<std::uint8_t> counting(std::size_t n, std::uint8_t step)
{
    std::vector<std::uint8_t> out(n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<std::uint8_t>(i * step + 1);
    return out;
}

// A 10 ms log of 1 s: "Distance" rising 1, 3, 5, … and "Level" counting 1, 2, 3, …
inline stftest::StfBuilder smallLog()
{
    stftest::StfBuilder builder;
    builder.setRunTime(1000);
    OB5_Item distance = builder.addSource("Distance", 11, 10000);
    builder.addData("Distance", counting(100, 2));
    OB5_Item level = builder.addSource("Level", 11, 10000);
    builder.addData("Level", counting(100, 1));
    builder.addOutput("Distance", distance);
    builder.addOutput("Level", level);
    return builder;
}

// A lap mark of beacon 2, enabled (marks of codes below 3 are stored disabled by default).
inline void addLapMark(stftest::StfBuilder& builder, std::uint32_t runTimeMs)
{
    OB5_Item mark = builder.addLapMark(runTimeMs, 2);
    stftest::StfBuilder::set<std::uint8_t>(mark, VID_ENABLED, 1);
}

class LogFileTest : public itlogtest::ITLogTest
{
protected:
    void TearDown() override
    {
        for (auto& file : m_files)
            file = nullptr;
        m_files.clear();
        ITLogTest::TearDown();
    }

    kelm::String saveStf(const stftest::StfBuilder& builder, const std::string& name)
    {
        const auto path = pathOf(name);
        EXPECT_TRUE(builder.saveToFile(path));
        return text(path);
    }

    // A log file with a recorder attached before its first event can arrive.
    vlx::LogFile& open(const kelm::String& path, Recorder& recorder, vlx::LogFileOptions options = {})
    {
        auto& file = m_files.emplace_back(vlx::LogFile::create(path, std::move(options)));
        file->addListener(&recorder);
        return *file;
    }

    static bool waitLoaded(const Recorder& recorder)
    {
        return testsupport::runEventLoopUntil([&] { return recorder.loadedCount > 0; });
    }

    static bool waitFor(const Recorder& recorder, const std::string& word, int times = 1)
    {
        return testsupport::runEventLoopUntil([&] { return recorder.count(word) >= times; });
    }

    std::vector<kelm::RCPtr<vlx::LogFile>> m_files;
};

} // namespace logfiletest
