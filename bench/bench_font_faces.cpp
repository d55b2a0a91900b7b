// The font selector's lists of faces, on the display. Goals in a release build: filling the
// list of installed faces with the machine's faces and 500 registered ones under 150 ms (the
// first font row the user opens waits for it), next to the bare enumeration of the toolkit;
// the completion over 3 000 faces under 3 ms per keystroke.
#include "bench_toolkit.h"

#include "fonts/setuppanels_fontfacemodels.h"
#include "fonts/setuppanels_fontselectorrules.h"

#include "fonts/setup_fontregistrar.h"

#include "gui/choosers/kelm_gui_wx_autocompletehandler.h"
#include "gui/edits/kelm_gui_wx_textedit.h"
#include "model/kelm_modelproxysort.h"

#include <benchmark/benchmark.h>

#include <wx/frame.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Offers 500 faces of its own, as setups with many embedded files would.
class ManyFacesRegistrar final : public FontRegistrar
{
public:
    FontRegistration registerFont(std::span<const std::uint8_t> /*bytes*/) override { return {}; }
    void unregisterFont(FontRegistrationHandle /*handle*/) override {}
    std::vector<kelm::String> faceNames() const override
    {
        std::vector<kelm::String> names;
        for (int i = 0; i < 500; ++i)
            names.push_back(kelm::String::fromUtf8("Embedded Face " + std::to_string(i)));
        return names;
    }
};

void BM_BareFaceEnumeration(benchmark::State& state)
{
    if (!benchsupport::toolkitReadyOrSkip(state))
        return;
    std::size_t faces = 0;
    for (auto _ : state)
        faces = setuppanels::enumerateInstalledFaces().size();
    state.counters["faces"] = static_cast<double>(faces);
}
BENCHMARK(BM_BareFaceEnumeration)->Unit(benchmark::kMillisecond);

void BM_InstalledFacesRefresh(benchmark::State& state)
{
    if (!benchsupport::toolkitReadyOrSkip(state))
        return;
    const std::shared_ptr<FontRegistrar> saved = setFontRegistrar(std::make_shared<ManyFacesRegistrar>());
    GaugeFontFacesModel::setInstalledFaceSource({});
    GaugeFontFacesModel& faces = GaugeFontFacesModel::instance();
    for (auto _ : state) {
        faces.refresh();
        // The first look at the sorted list sorts it.
        benchmark::DoNotOptimize(faces.sorted().rowCount(kelm::ModelIndex::invalid()));
    }
    state.counters["faces"] = static_cast<double>(faces.faces().rowCount());
    setFontRegistrar(saved);
}
BENCHMARK(BM_InstalledFacesRefresh)->Unit(benchmark::kMillisecond);

bool matchFace(void* context, const kelm::String& text, const kelm::ModelIndex& index)
{
    const auto* faces = static_cast<const kelm::Model*>(context);
    return setuppanels::faceMatches(faces->displayText(index, kelm::ValueRole::DisplayText), text);
}

void BM_CompletionKeystroke(benchmark::State& state)
{
    if (!benchsupport::toolkitReadyOrSkip(state))
        return;
    kelm::gui::wx::FontFaceModel names;
    for (int i = 0; i < 3000; ++i)
        names.rows().push_back(kelm::String::fromUtf8(std::string(i % 2 == 0 ? "Arial " : "Courier ") + std::to_string(i)));
    kelm::ModelProxySort sorted;
    sorted.setSort(0, kelm::ModelSortMode::Ascending);
    sorted.setSortPolicy(&names);
    sorted.setSourceModel(&names);
    auto* const frame = new wxFrame(nullptr, wxID_ANY, L"faces");
    auto* const edit = new kelm::gui::wx::TextEdit(frame, kelm::String());
    frame->Show();
    {
        kelm::gui::wx::AutoCompleteHandler completion(edit);
        completion.setModel(&sorted);
        completion.setMatcher(&sorted, &matchFace);
        const kelm::String typed[] = {L"a", L"ar", L"ari", L"aria", L"arial 1"};
        std::size_t step = 0;
        for (auto _ : state) {
            completion.update(typed[step % std::size(typed)], edit->GetScreenRect(), 0);
            ++step;
        }
        completion.hidePopup();
    }
    frame->Destroy();
}
BENCHMARK(BM_CompletionKeystroke)->Unit(benchmark::kMillisecond);

} // namespace
