// The progress page of the display task dialogs: 2000 task lines written on one tick in one
// frozen batch (target: under 50 ms) against the same lines appended one at a time, each
// redrawn on its own (target: the batch at least 5 times faster; the ratio is printed as the
// counter "ratio"). Needs the display.
#include "bench_toolkit.h"

#include "progress/displaytasks_taskprogresspage.h"

#include "document/setup_job.h"

#include "gui/edits/kelm_gui_wx_richtextedit.h"

#include <benchmark/benchmark.h>

#include <wx/frame.h>
#include <wx/sizer.h>

#include <chrono>
#include <memory>
#include <string>

namespace {

constexpr int Lines = 2000;

// A job that only keeps the page's ticks running.
class IdleJob final : public Job
{
public:
    double progress() override { return 0.5; }
    void cancel() override {}
    kelm::String errorText() override { return {}; }
    bool wait() override { return true; }
    bool cancelAndWait() override { return true; }
};

struct Page
{
    wxFrame* frame = nullptr;
    displaytasks::TaskProgressPage* page = nullptr;
};

// One page shown at a task dialog's size, made once per run.
Page& shownPage()
{
    static Page made = [] {
        Page p;
        p.frame = new wxFrame(nullptr, wxID_ANY, L"Progress", wxDefaultPosition, wxSize(380, 320));
        p.page = new displaytasks::TaskProgressPage(p.frame);
        auto* const sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(p.page, 1, wxEXPAND);
        p.frame->SetSizer(sizer);
        p.frame->Show();
        return p;
    }();
    return made;
}

kelm::String line(int i)
{
    return kelm::String(L"Programming block " + std::to_wstring(i) + L" of " + std::to_wstring(Lines));
}

int levelOf(int i)
{
    return i % 50 == 0 ? 2 : 3;
}

// The batch a tick writes: the lines queued while the job runs, written by one flush.
double batchSeconds(displaytasks::TaskProgressPage& page)
{
    page.setTask(std::make_shared<IdleJob>(), L"Bench");
    for (int i = 0; i < Lines; ++i)
        page.addMessage(levelOf(i), line(i));
    const auto start = std::chrono::steady_clock::now();
    page.flushMessages();
    const auto end = std::chrono::steady_clock::now();
    page.finish(Job::Succeeded, L"Bench");
    return std::chrono::duration<double>(end - start).count();
}

// The same lines without the ticks: each written as it comes.
double singleSeconds(displaytasks::TaskProgressPage& page)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < Lines; ++i)
        page.addMessage(levelOf(i), line(i));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool ready(benchmark::State& state)
{
    if (!benchsupport::toolkitReady()) {
        state.SkipWithError("skipped: no display");
        return false;
    }
    return true;
}

void BM_ProgressPageOneTickOf2000Lines(benchmark::State& state)
{
    if (!ready(state))
        return;
    displaytasks::TaskProgressPage& page = *shownPage().page;
    for (auto _ : state) {
        page.logView()->Clear();
        state.SetIterationTime(batchSeconds(page));
    }
    state.SetItemsProcessed(state.iterations() * Lines);
}
BENCHMARK(BM_ProgressPageOneTickOf2000Lines)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ProgressPage2000SingleAppends(benchmark::State& state)
{
    if (!ready(state))
        return;
    displaytasks::TaskProgressPage& page = *shownPage().page;
    double batch = 0;
    double single = 0;
    for (auto _ : state) {
        page.logView()->Clear();
        batch += batchSeconds(page);
        page.logView()->Clear();
        const double seconds = singleSeconds(page);
        single += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["ratio"] = batch > 0 ? single / batch : 0;
    state.SetItemsProcessed(state.iterations() * Lines);
}
BENCHMARK(BM_ProgressPage2000SingleAppends)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
