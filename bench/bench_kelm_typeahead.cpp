// Type-ahead in a read-only combo box: every typed key compares the buffer with every row
// by edit distance, so a long list of long rows is the case that matters (10 000 rows of
// 200 characters), with the short buffers people type and with a whole row typed.

#include "gui/edits/kelm_gui_choicelogic.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int Rows = 10'000;
constexpr int RowLength = 200;

std::vector<std::wstring> makeRows()
{
    std::vector<std::wstring> rows;
    rows.reserve(Rows);
    for (int row = 0; row < Rows; ++row) {
        std::wstring text = L"Channel " + std::to_wstring(row) + L" ";
        while (text.size() < RowLength)
            text.push_back(static_cast<wchar_t>(L'a' + (text.size() * 7 + static_cast<std::size_t>(row)) % 26));
        rows.push_back(text.substr(0, RowLength));
    }
    return rows;
}

void BM_TypeAheadBestMatch(benchmark::State& state)
{
    const std::vector<std::wstring> rows = makeRows();
    const kelm::gui::wx::RowText text = [&rows](int row) { return rows[static_cast<std::size_t>(row)]; };
    // Neither buffer is any row exactly, so every row is compared.
    std::wstring typed = state.range(0) == 0 ? std::wstring(L"Chanel 7777x") : rows[4321];
    if (state.range(0) != 0)
        typed.back() = L'#';
    for (auto _ : state)
        benchmark::DoNotOptimize(kelm::gui::wx::findBestMatch(Rows, text, typed));
    state.SetItemsProcessed(state.iterations() * Rows);
}
// 0: a two-word buffer; 1: a whole 200-character row (thirty-odd words) typed.
BENCHMARK(BM_TypeAheadBestMatch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_TypeAheadFirstCharacter(benchmark::State& state)
{
    const std::vector<std::wstring> rows = makeRows();
    const kelm::gui::wx::RowText text = [&rows](int row) { return rows[static_cast<std::size_t>(row)]; };
    for (auto _ : state)
        benchmark::DoNotOptimize(kelm::gui::wx::findByFirstChar(Rows, text, 5000, L'Z'));   // no row starts with it
    state.SetItemsProcessed(state.iterations() * Rows);
}
BENCHMARK(BM_TypeAheadFirstCharacter)->Unit(benchmark::kMillisecond);

} // namespace
