// Loading the gauge trees of a large setup, as opening it does: 40 pages, each of 60 gauges in
// 6 groups of 10, every page's gauge model reloaded. Goal: under 100 ms for all 40 pages
// (release build, one core). The kinds built so far are loaded as themselves, the rest as
// unknown gauges, so the figure grows with the kinds registered.
#include "document/setup_node.h"
#include "gauges/setup_gaugegroup.h"
#include "gauges/setup_gaugemodel.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"
#include "screens/setup_screenpage.h"

#include "storage_ids.h"

#include "data/kelm_uuid.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int Pages = 40;
constexpr int GroupsPerPage = 6;
constexpr int GaugesPerGroup = 10;
// The kinds the members cycle through.
constexpr std::uint16_t MemberCodes[] = {6, 7, 1, 12, 25, 14};

struct LargeSetup
{
    std::shared_ptr<SetupModel> model = newSetupModel(23);
    std::vector<std::unique_ptr<ScreenPage>> pages;
    std::vector<std::unique_ptr<GaugeModel>> gauges;

    LargeSetup()
    {
        for (int p = 0; p < Pages; ++p) {
            kelm::RCPtr<SetupItemImpl> page = model->setupItem()->appendChild(TID_SCREEN_PAGES);
            page->insertValueT(VID_IDNUM, static_cast<std::uint16_t>(p + 1));
            for (int g = 0; g < GroupsPerPage; ++g) {
                kelm::RCPtr<SetupItemImpl> group = page->appendChild(TID_GAUGE);
                group->insertValueT(VID_GAUGE, GaugeGroup::TypeCode);
                group->setString(VID_NAME, kelm::String::fromUtf8(("Group " + std::to_string(g)).c_str()));
                group->setUuid(kelm::Uuid(kelm::Uuid::Create));
                for (int m = 0; m < GaugesPerGroup; ++m) {
                    kelm::RCPtr<SetupItemImpl> gauge = page->appendChild(TID_GAUGE);
                    const int n = g * GaugesPerGroup + m;
                    gauge->insertValueT(VID_GAUGE, MemberCodes[n % std::size(MemberCodes)]);
                    gauge->setString(VID_NAME, kelm::String::fromUtf8(("Gauge " + std::to_string(n)).c_str()));
                    gauge->insertValueT(VID_POSX, static_cast<std::int16_t>((n % 10) * 30));
                    gauge->insertValueT(VID_POSY, static_cast<std::int16_t>((n / 10) * 30));
                    gauge->insertValueT(VID_SIZEX, std::int16_t{28});
                    gauge->insertValueT(VID_SIZEY, std::int16_t{28});
                    gauge->setXrefReference(Gauge::GroupReference, VID_UUID_STR, *group);
                }
            }
            pages.push_back(std::make_unique<ScreenPage>(*model, page));
            gauges.push_back(std::make_unique<GaugeModel>(*pages.back()));
            pages.back()->setGaugeModel(gauges.back().get());
        }
    }
};

void ReloadGaugesOfLargeSetup(benchmark::State& state)
{
    LargeSetup setup;
    for (auto _ : state) {
        for (const std::unique_ptr<GaugeModel>& page : setup.gauges)
            page->reload();
    }
    const GaugeRoot& first = setup.gauges.front()->root();
    state.counters["groups"] = first.childCount();
    state.counters["members"] = first.childCount() > 0 ? first.childAt(0)->childCount() : 0;
}
BENCHMARK(ReloadGaugesOfLargeSetup)->Unit(benchmark::kMillisecond);

} // namespace
