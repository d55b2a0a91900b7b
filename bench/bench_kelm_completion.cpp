// The grid aids' costs over big lists: the completion list filtering and ranking a 20 000-row
// model for every prefix a user types, and the reflow proxy's mapping of every cell of a
// 100 000-row list wrapped into 7 columns.

#include "bench_toolkit.h"
#include "gui/choosers/kelm_gui_wx_autocompletehandler.h"
#include "model/kelm_modelproxyreflow.h"
#include "model/kelm_standarditemmodel.h"

#include <benchmark/benchmark.h>

#include <wx/frame.h>
#include <wx/textctrl.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Appends rows whose words cycle through the six above their number, so row 5 is "status 5" and
// row 6 is "speed 6". The texts are distinct, and each word heads about a sixth of the list.
void fill(kelm::StandardItemModel& model, int rows)
{
    static const wchar_t* const words[] = {L"speed", L"start", L"stop", L"pressure", L"temperature", L"status"};
    for (int row = 0; row < rows; ++row) {
        const std::wstring text = std::wstring(words[row % 6]) + L" " + std::to_wstring(row);
        model.rows().push_back(kelm::makeRC<kelm::StandardModelItem>(text, 0x07));
    }
    // The rows were pushed straight into the container, so one reset at the end announces them
    // all.
    model.emitReset();
}

// 0: prefix mode; 1: nearest mode.
void BM_CompletionUpdateTypedPrefixes(benchmark::State& state)
{
    if (!benchsupport::toolkitReadyOrSkip(state))
        return;
    constexpr int Rows = 20'000;
    kelm::StandardItemModel model;
    fill(model, Rows);
    auto* const frame = new wxFrame(nullptr, wxID_ANY, L"completion", wxPoint(100, 100), wxSize(300, 200));
    auto* const field = new wxTextCtrl(frame, wxID_ANY);
    frame->Show();
    {
        // The inner block ends the handler's life before the frame is destroyed, since it was
        // given the field and the frame.
        kelm::gui::wx::AutoCompleteHandler handler(field, frame);
        handler.setModel(&model);
        if (state.range(0) == 1)
            handler.setNearestMatch();
        // Each prefix narrows the one before: "s" begins four of the six words, "st" three, "stat"
        // only "status". "status 1" fits rows such as 11, as 11 % 6 = 5 picks "status".
        const std::vector<std::wstring> typed = {L"s", L"st", L"sta", L"stat", L"statu", L"status", L"status 1"};
        const wxRect anchor(field->GetScreenPosition(), field->GetSize());
        for (auto _ : state) {
            for (const std::wstring& text : typed)
                handler.update(text, anchor, 0);
            // Inside the timed loop, so hiding the list is part of the cost and the next round
            // starts from a hidden one.
            handler.hidePopup();
        }
        // Counts rows offered, not rows matched: 7 prefixes x 20 000 rows make 140 000 items per
        // iteration.
        state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(typed.size()) * Rows);
        handler.setModel(nullptr);
    }
    frame->Destroy();
}
BENCHMARK(BM_CompletionUpdateTypedPrefixes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ReflowProxyMapsEveryCell(benchmark::State& state)
{
    constexpr int Rows = 100'000;
    kelm::StandardItemModel model;
    fill(model, Rows);
    kelm::ModelProxyReflow proxy;
    proxy.setSourceModel(&model);
    // 7 does not divide 100 000 (14 285 x 7 = 99 995), so a full rectangle of cells cannot match
    // the source rows one to one. The loop below therefore tests each source index for validity.
    proxy.setColumnCount(7);
    const kelm::ModelIndex root = kelm::ModelIndex::invalid();
    for (auto _ : state) {
        const int rows = proxy.rowCount(root);
        const int columns = proxy.columnCount(root);
        int valid = 0;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                const kelm::ModelIndex source = proxy.mapToSource(proxy.index(r, c, root));
                valid += source.isValid() ? 1 : 0;
                benchmark::DoNotOptimize(proxy.mapFromSource(source));
            }
        benchmark::DoNotOptimize(valid);
    }
    // The rate is per source row, while each cell costs a mapping in both directions.
    state.SetItemsProcessed(state.iterations() * Rows);
}
BENCHMARK(BM_ReflowProxyMapsEveryCell)->Unit(benchmark::kMillisecond);

} // namespace
