// A booted firmware on a setup image of screen pages and channels, a gauge list of the test's
// own, and the recording gauge kind under free codes (registered after the boot, so the
// firmware's own screen load makes none): 100 to 103 with static orders 0 to 3, 104 ticking
// with static order 0.
#pragma once

#include "firmware_fixture.h"
#include "vzve9_recordinggauge.h"
#include "vzve9_setupimage.h"

#include "system/vzve9_firmware.h"
#include "system/vzve9_gaugelist.h"
#include "system/vzve9_setupreader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace gaugelisttest {

using setupimage::Image;
using setupimage::Section;

constexpr std::uint16_t Pages = 105;
constexpr std::uint16_t Outputs = 107;
constexpr std::uint16_t GaugeRecord = 1019;
constexpr std::int16_t Dynamic = gaugetest::RecorderCode;   // static order 0
constexpr std::int16_t Order1 = Dynamic + 1;
constexpr std::int16_t Order2 = Dynamic + 2;
constexpr std::int16_t Order3 = Dynamic + 3;
constexpr std::int16_t Ticking = Dynamic + 4;

// A gauge block whose first record carries the type code.
inline Section block(std::int16_t code)
{
    Section section;
    section.value(GaugeRecord, static_cast<std::uint16_t>(code));
    return section;
}

// A gauge input reference in full: name, channel index, RID, rate code.
inline Section& input(Section& section, std::uint16_t index, std::uint16_t rid, std::uint8_t rate = 3,
                      std::string_view name = "ch")
{
    section.text(1039, name).value(8000, index).value(1052, rid).value(1014, rate);
    return section;
}

inline Section page(std::uint16_t screen, const std::vector<Section>& gauges)
{
    Section section;
    section.value(1029, screen).type(109, static_cast<std::uint16_t>(gauges.size()));
    for (const Section& gauge : gauges)
        section.sub(gauge);
    return section;
}

// A scalar channel; with a source it passes on what its RID 1 input gets.
inline Section scalar(int sourceIndex = -1)
{
    Section section = setupimage::channel(1);
    if (sourceIndex >= 0)
        section.reference(static_cast<std::uint16_t>(sourceIndex), 1);
    return section;
}

class GaugeListTest : public FirmwareTest
{
protected:
    void SetUp() override
    {
        FirmwareTest::SetUp();
        gaugetest::clearJournal();
    }

    void TearDown() override
    {
        list.destroyAll();
        gaugetest::clearRecorderKinds();
        gaugetest::clearJournal();
        FirmwareTest::TearDown();
    }

    // Places the pages and the channels, boots on them, then registers the recorder codes, so
    // that only the test's own list holds recorders.
    void boot(const std::vector<Section>& pages, const std::vector<Section>& channels = {})
    {
        Image image;
        image.count(Pages, static_cast<std::uint16_t>(pages.size()))
            .count(Outputs, static_cast<std::uint16_t>(channels.size()));
        for (const Section& section : pages)
            image.section(section);
        for (const Section& section : channels)
            image.section(section);
        image.place(fake);
        ASSERT_TRUE(start());
        gaugetest::clearJournal();
        ASSERT_TRUE(gaugetest::registerRecorderKind(Dynamic, 0));
        ASSERT_TRUE(gaugetest::registerRecorderKind(Order1, 1));
        ASSERT_TRUE(gaugetest::registerRecorderKind(Order2, 2));
        ASSERT_TRUE(gaugetest::registerRecorderKind(Order3, 3));
        ASSERT_TRUE(gaugetest::registerRecorderKind(Ticking, 0, true));
    }

    // The gauge blocks of a screen, as the screen loader reads them: one result per block
    // read, the last one the failure when the load stopped.
    std::vector<vzve9::GaugeLoadResult> loadScreen(std::uint16_t screen)
    {
        std::vector<vzve9::GaugeLoadResult> results;
        vzve9::SetupFileReader reader;
        if (!reader.checkHeader() || !reader.openScreenSection(screen) || !reader.openGaugeSections())
            return results;
        do {
            results.push_back(list.loadGauge(reader, vzve9::firmwareOutputMgr(), static_cast<std::int16_t>(screen)));
        } while (results.back().ok() && reader.nextSection());
        return results;
    }

    gaugetest::RecorderGauge* recorder(std::int16_t position) const
    {
        return dynamic_cast<gaugetest::RecorderGauge*>(list.gaugeAt(position));
    }

    // The serials of the gauges in list order.
    std::vector<int> order() const
    {
        std::vector<int> out;
        for (std::int16_t i = 0; i < list.count(); ++i)
            out.push_back(recorder(i)->serial);
        return out;
    }

    // The serials the journal shows for one event, in order.
    static std::vector<int> serialsOf(gaugetest::Event event, std::uint8_t* layer = nullptr)
    {
        std::vector<int> out;
        for (const gaugetest::Entry& entry : gaugetest::journal()) {
            if (entry.event != event)
                continue;
            out.push_back(entry.serial);
            if (layer)
                *layer = entry.layer;
        }
        return out;
    }

    vzve9::GaugeList list;
};

}   // namespace gaugelisttest
