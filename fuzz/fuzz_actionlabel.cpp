// Action labels as the help texts give them: any text yields a plain label without a tab whose
// "&" are half of those before the tab, and an accelerator after the tab that parses writes
// back as a text that parses to the same keys. No App and no display.
#include "fuzz_support.h"

#include "base/kelm_string.h"
#include "gui/commands/kelm_gui_wx_action.h"

#include <wx/accel.h>

#include <algorithm>
#include <optional>
#include <string>

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {bytesOf("&Save && Exit\tCtrl+S"), bytesOf("&Copy\tCtrl-C"), bytesOf("&&&"), bytesOf("Trailing&"),
            bytesOf("Broken\tCtrl+NoSuchKey"), bytesOf("\tShift+Alt+F12"), bytesOf("a\tb\tc")};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const kelm::String label = kelm::String::fromUtf8(std::string(reinterpret_cast<const char*>(data), size));
    const kelm::String plain = kelm::gui::wx::plainLabelText(label);
    const wxString before = label.BeforeFirst(L'\t');
    FUZZ_CHECK(plain.find(L'\t') == wxString::npos, "a tab in the plain label of " + plain.toUtf8());
    const auto ampersands = [](const wxString& text) { return std::count(text.begin(), text.end(), wxUniChar(L'&')); };
    FUZZ_CHECK(ampersands(plain) == ampersands(before) / 2, "the \"&\" of " + label.toUtf8() + " gave " + plain.toUtf8());
    FUZZ_CHECK(plain.length() + static_cast<std::size_t>((ampersands(before) + 1) / 2) == before.length(),
               "characters lost from " + label.toUtf8());

    if (const std::optional<wxAcceleratorEntry> parsed = kelm::gui::wx::labelAccelerator(label)) {
        FUZZ_CHECK(label.find(L'\t') != wxString::npos, "an accelerator without a tab in " + label.toUtf8());
        wxAcceleratorEntry again;
        const wxString written = parsed->ToRawString();
        FUZZ_CHECK(again.FromString(written), "the accelerator text " + kelm::String(written).toUtf8() + " did not parse");
        FUZZ_CHECK(again.GetFlags() == parsed->GetFlags() && again.GetKeyCode() == parsed->GetKeyCode(),
                   "the accelerator text " + kelm::String(written).toUtf8() + " parsed to other keys");
    }
    return 0;
}
