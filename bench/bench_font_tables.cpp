// The export's font step on a large setup: 40 screens of 60 gauges sharing 8 distinct fonts.
// Each build walks the pages, deduplicates the fonts, renders and compresses the 8 tables
// with a fresh font manager, and rewrites the code page, the tables and 2400 addresses.
#include "fonts/setup_fonttables.h"
#include "fonts/setup_gaugefontvalues.h"

#include "storage_ids.h"
#include "storage_items.h"
#include "storage_session.h"

#include "data/kelm_gaugefont.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

constexpr int Screens = 40;
constexpr int GaugesPerScreen = 60;
constexpr int DistinctFonts = 8;

kelm::GaugeFont fontOf(int gauge)
{
    const int kind = gauge % DistinctFonts;
    kelm::GaugeFont font(kind % 2 == 0 ? L"DejaVu Sans" : L"DejaVu Serif", static_cast<std::uint16_t>(12 + 4 * (kind / 2)));
    return font;
}

void fillSetup(OB5_Item displayRoot)
{
    for (int screen = 1; screen <= Screens; ++screen) {
        const OB5_Item page = Obsidia5::appendItem(displayRoot, TID_SCREEN_PAGES);
        const auto number = static_cast<std::uint16_t>(screen);
        OB5_setValue(page, VID_IDNUM, &number, sizeof number);
        for (int gauge = 0; gauge < GaugesPerScreen; ++gauge) {
            const OB5_Item item = Obsidia5::appendItem(page, TID_GAUGE);
            OB5_setUtf8(item, VID_NAME, "Speed \xC3\xA9");
            toStorageItem(fontOf(screen + gauge), item);
        }
    }
}

void FontTablesBuild(benchmark::State& state)
{
    Obsidia5::Session session;
    fillSetup(Obsidia5::appendItem(OB5_getRoot(session.handle()), EQUIP_PX76));
    std::uint64_t totalSize = 0;
    for (auto _ : state) {
        FontTableBuilder builder(session);
        const Display::Error status = builder.build();
        if (status.code != Display::Error::Succeeded || builder.fonts().size() != DistinctFonts) {
            state.SkipWithError("the font tables were not built");
            return;
        }
        totalSize = builder.totalSize();
    }
    state.counters["uncompressed_bytes"] = static_cast<double>(totalSize);
}
BENCHMARK(FontTablesBuild)->Unit(benchmark::kMillisecond);

} // namespace
