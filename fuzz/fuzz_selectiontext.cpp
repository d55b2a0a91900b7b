// The selection text a script hands a grid's "selection": any text is read as a selection of a
// five-row, three-column model or refused with a reason and the selection left as it was. A
// selection read lies inside the model, and the grid's own text for it reads back the same.
#include "fuzz_support.h"

#include "windowcontrol/automationserver_selectiontext.h"

#include "model/kelm_modelselection.h"
#include "model/kelm_standarditemmodel.h"

#include <string>
#include <vector>

namespace {

using kelm::ModelIndex;

const kelm::StandardItemModel& model()
{
    static const kelm::StandardItemModel built = [] {
        kelm::StandardItemModel m;
        m.setColumnTitles({L"a", L"b", L"c"});
        for (int row = 0; row < 5; ++row)
            m.rows().push_back(kelm::makeRC<kelm::StandardModelItem>(L"row", 0x07));
        m.emitReset();
        return m;
    }();
    return built;
}

std::vector<ModelIndex> entries(const kelm::ModelSelection& selection)
{
    return std::vector<ModelIndex>(selection.begin(), selection.end());
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    std::vector<fuzz::Bytes> out;
    for (const char* text : {R"([[1,2],[0,0]])", R"({"indices": [[1,2]]})", R"({"indices": [[3]]})",
                             R"({"range": [[1,1],[2,2]], "indices": [[4,0]]})", R"({"indices": [[[2,0]]]})",
                             R"({"other": {"x": [1, 2]}, "indices": [[0,1]]})", R"({"indices": [[5,0]]})", "3.0"})
        out.push_back(fuzz::bytesOf(text));
    kelm::ModelSelection written;
    written.select(model().index(2, 1, ModelIndex()));
    written.select(ModelIndex(3, ModelIndex::AllColumns));
    out.push_back(fuzz::bytesOf(written.toJsonText(model())));
    return out;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const ModelIndex before(4, 2);

    // Without a model the numbers stand as given, bounded by the grid's extent when there is
    // one: anything read must not fail, and no range adds cells without end (the time limit
    // catches one that does).
    kelm::ModelSelection loose;
    static_cast<void>(automation::readSelectionText(nullptr, text, loose));
    kelm::ModelSelection bounded;
    if (automation::readSelectionText(nullptr, text, bounded, automation::SelectionExtent{5, 3}).ok) {
        for (const ModelIndex& index : bounded)
            FUZZ_CHECK(index.row() >= 0 && index.row() < 5 && index.column() < 3, fuzz::hex(text));
    }

    kelm::ModelSelection selection;
    selection.select(before);
    const automation::SelectionTextResult result = automation::readSelectionText(&model(), text, selection);
    if (!result.ok) {
        FUZZ_CHECK(!result.error.empty(), fuzz::hex(text));
        FUZZ_CHECK(entries(selection) == std::vector<ModelIndex>{before}, fuzz::hex(text));
        return 0;
    }
    for (const ModelIndex& index : selection) {
        FUZZ_CHECK(index.row() >= 0 && index.row() < 5, fuzz::hex(text));
        FUZZ_CHECK(index.isWholeRow() || (index.column() >= 0 && index.column() < 3), fuzz::hex(text));
    }
    const std::string again = selection.toJsonText(model());
    kelm::ModelSelection reread;
    const automation::SelectionTextResult second = automation::readSelectionText(&model(), again, reread);
    FUZZ_CHECK(second.ok, again);
    FUZZ_CHECK(entries(reread) == entries(selection), again);
    return 0;
}
