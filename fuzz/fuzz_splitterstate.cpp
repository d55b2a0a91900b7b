// Splitter state texts from the user settings: any text applies without throwing, leaves the
// positions unchanged when it stores nothing, and the positions it stores write back as a
// text that reads to the same positions. The split arithmetic then never gives a pane less
// than its minimum while both fit, nor more than the available extent.
#include "fuzz_support.h"

#include "base/kelm_string.h"
#include "gui/layout/kelm_gui_wx_splitter.h"

#include <string>

using kelm::gui::wx::SplitModel;

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {bytesOf(""),        bytesOf("300"),   bytesOf("-1,-1"),         bytesOf("-1,200"),
            bytesOf("120,80"),  bytesOf("a,b"),   bytesOf("1,2,3"),         bytesOf("99999999999,5"),
            bytesOf(","),       bytesOf("0,0"),   bytesOf("-2147483648,2147483647"), bytesOf(" 12 ,+5")};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const kelm::String text = kelm::String::fromUtf8(bytes);

    SplitModel model;
    model.firstPosition = 7;
    model.secondPosition = 8;
    const bool stored = model.applyStateText(text);
    if (!stored)
        FUZZ_CHECK(model.firstPosition == 7 && model.secondPosition == 8, "a refused text changed the positions");
    else
    {
        FUZZ_CHECK(model.firstPosition != -1 || model.secondPosition != -1, "stored a pair of -1");
        SplitModel back;
        FUZZ_CHECK(back.applyStateText(model.stateText()), "the written text of stored positions was refused");
        FUZZ_CHECK(back.firstPosition == model.firstPosition && back.secondPosition == model.secondPosition,
                   "the written text reads to other positions: " + model.stateText().ToStdString());
    }

    for (const int available : {2, 47, 500, 3000})
    {
        model.available = available;
        const auto [size1, size2] = model.paneSizes(0, 0);
        if (available > 2 * model.minimumPaneSize)
        {
            FUZZ_CHECK(size1 >= model.minimumPaneSize && size2 >= model.minimumPaneSize, "a pane under its minimum");
            FUZZ_CHECK(size1 + size2 == available, "the panes do not fill the extent");
        }
        else
            FUZZ_CHECK(size1 == model.minimumPaneSize && size2 == model.minimumPaneSize, "too small, yet not the minima");
    }
    return 0;
}
