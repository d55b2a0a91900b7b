// The custom font code page of a large setup: every stored text read and its characters
// collected, the base page chosen and the table built, as each export does.
#include "fonts/setup_fontcodepage.h"

#include "storage_ids.h"
#include "storage_session.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <iterator>
#include <string>

namespace {

constexpr std::int32_t TextValues = 20000;
constexpr std::int32_t ItemsPerGroup = 100;   // gauges under each screen

// Characters the texts mix in: Latin-1 letters, the euro sign, Cyrillic and Greek, so that no
// page holds all of them and characters go to free bytes.
const char* const Accents[] = {"\xC3\xA9", "\xC3\xBC", "\xC3\xB1", "\xE2\x82\xAC", "\xC2\xB0",
                               "\xD0\x96", "\xD0\xAF", "\xCE\xA9", "\xCE\xB1", "\xC4\x8C"};

OB5_Item appendChild(OB5_Item parent, std::uint16_t typeId)
{
    OB5_appendItems(parent, typeId, 1);
    return OB5_getItem(parent, typeId, OB5_getItemCount(parent, typeId) - 1);
}

// Screens of gauges, each gauge with a name text and a number beside it; one text in ten
// holds a non-ASCII character.
void fillTexts(const Obsidia5::Session& session)
{
    const OB5_Item setup = appendChild(OB5_getRoot(session.handle()), 23);
    OB5_Item screen = nullptr;
    for (std::int32_t i = 0; i < TextValues; ++i) {
        if (i % ItemsPerGroup == 0)
            screen = appendChild(setup, TID_SCREEN_PAGES);
        const OB5_Item gauge = appendChild(screen, TID_GAUGE);
        std::string name = "Gauge " + std::to_string(i) + " oil temperature";
        if (i % 10 == 0)
            name += Accents[(i / 10) % std::size(Accents)];
        OB5_setUtf8(gauge, VID_NAME, name.c_str());
        const std::uint32_t number = static_cast<std::uint32_t>(i);
        OB5_setValue(gauge, VID_FONT_ADDR, &number, sizeof number);
    }
}

void BuildSetupCodePage(benchmark::State& state)
{
    Obsidia5::Session session;
    fillTexts(session);
    FontCodePageTable table;
    table.codePage = -1;
    for (auto _ : state) {
        table = buildSetupCodePage(session);
        benchmark::DoNotOptimize(table);
    }
    if (table.codePage != 0)
        state.SkipWithError("the texts should need a table without a base page");
    state.SetItemsProcessed(state.iterations() * TextValues);
}
BENCHMARK(BuildSetupCodePage)->Unit(benchmark::kMillisecond);

} // namespace
