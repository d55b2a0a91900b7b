// Typed CAN identifier numbers as the identifier edit takes them over: a refused text leaves
// the identifier alone, an accepted number reads back from its own hexadecimal and decimal
// texts, the identifier's shown text takes over again as the same identifier, and the two top
// flags survive typing.
#include "fuzz_support.h"
#include "fuzz_text.h"

#include "base/kelm_string.h"
#include "gui/edits/kelm_gui_canidlogic.h"

#include <cstdint>
#include <string>

using kelm::CanId;
using kelm::gui::wx::CanIdEditState;

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {fuzz::selectedSeed(0, "0x7FF"), fuzz::selectedSeed(2, "2048"),   fuzz::selectedSeed(1, "FFE0"),
            fuzz::selectedSeed(6, ""),      fuzz::selectedSeed(0, "0x12G"),  fuzz::selectedSeed(2, "-5"),
            fuzz::selectedSeed(3, "$1F"),   fuzz::selectedSeed(0, "b101"),   fuzz::selectedSeed(0, "10h"),
            fuzz::selectedSeed(8, "20000005"), fuzz::selectedSeed(16, " 0x800 "), fuzz::selectedSeed(0x68, "5"), fuzz::selectedSeed(0x40, "800")};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint8_t selector = data[0];
    const unsigned flags = selector & 3u;
    const bool clearable = (selector & 4u) != 0;
    const bool standardOnly = (selector & 16u) != 0;
    const std::optional<std::wstring> wide =
        fuzz::strictUtf8(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    if (!wide)
        return 0;
    const kelm::String text(*wide);

    const std::optional<std::uint32_t> value = kelm::gui::wx::parseCanIdNumber(text, flags);
    if (value) {
        // The number's own texts read back as the number in either display.
        for (const unsigned display : {0u, unsigned(kelm::gui::wx::CanIdDecimal)}) {
            const kelm::String hexText = L"0x" + kelm::String::number(static_cast<unsigned long>(*value), 16);
            FUZZ_CHECK(kelm::gui::wx::parseCanIdNumber(hexText, display) == value, "hexadecimal text reads back wrong");
        }
        const kelm::String decimal = kelm::String::number(static_cast<unsigned long>(*value));
        FUZZ_CHECK(kelm::gui::wx::parseCanIdNumber(decimal, kelm::gui::wx::CanIdDecimal) == value,
                   "decimal text reads back wrong");
    }

    // Bits 5 and 6 of the selector give the start identifier's two top flags, which the edit keeps.
    const std::uint32_t topFlags = std::uint32_t(selector & 0x60u) << 25;
    const CanId start(((selector & 8u) != 0 ? 0x20000000u | 0x123u : 0x123u) | topFlags);
    CanIdEditState state(start, flags);
    if (clearable)
        state.setClearable();
    if (standardOnly)
        state.setStandardOnly();
    const CanId before = state.canId();
    const bool changed = state.parseText(text);
    FUZZ_CHECK(changed == (state.canId() != before), "the change report does not match the identifier");
    if (!value && !(clearable && text.Strip(wxString::both).empty()))
        FUZZ_CHECK(!changed, "a text that is no number changed the identifier: " + fuzz::hex(*wide));
    if (standardOnly)
        FUZZ_CHECK(state.canId().isStandard() || (clearable && state.canId().isNone()),
                   "a standard-only field took an extended identifier");

    // What the field shows takes over as the same identifier.
    CanIdEditState again(state.canId(), flags);
    if (clearable)
        again.setClearable();
    if (standardOnly)
        again.setStandardOnly();
    const bool retaken = again.parseText(state.displayText());
    FUZZ_CHECK(!retaken && again.canId() == state.canId(),
               "the shown text " + state.displayText().toUtf8() + " takes over as another identifier");
    if (value && changed && !state.canId().isNone())
        FUZZ_CHECK((state.canId().value() & 0xC0000000u) == topFlags,
                   "a typed identifier lost the top flags");
    return 0;
}
