// The "key" text of a script's Keyboard call: any text is parsed as an accelerator or refused
// before a key is sent, never run. A parsed key sends each modifier at most once, Alt, Ctrl,
// Shift in that order, then the key; pressed in that order and released in reverse.
#include "fuzz_support.h"

#include "windowcontrol/automationserver_inputrequests.h"

#include "options/automation_optionsmap.h"

#include "system/kelm_dispatch.h"

#include <wx/init.h>

#include <algorithm>
#include <string>
#include <vector>

std::vector<fuzz::Bytes> fuzz::seeds()
{
    std::vector<fuzz::Bytes> out;
    for (const char* text : {"Ctrl+S", "Shift+Ctrl+Alt+F5", "F5", "Ctrl+Nonsense", "Return", "Alt+X", "Ctrl+",
                             "Hyper+S", "ctrl-shift-A", "$(rm -rf /)"})
        out.push_back(fuzz::bytesOf(text));
    return out;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const wxInitializer toolkit;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const kelm::String text = kelm::String::fromUtf8(bytes);

    auto* const map = new automation::ComOptionsMap;
    map->SetProperty(kelm::BSTR::fromString(L"key"), kelm::VARIANT::fromString(text));
    const kelm::VARIANT options = kelm::VARIANT::fromDispatch(map);
    map->Release();

    const std::optional<automation::KeyboardRequest> request = automation::readKeyboardRequest(options, nullptr);
    if (!request)
        return 0;
    const std::vector<int> keys = automation::keyList(*request);
    FUZZ_CHECK(!keys.empty(), fuzz::hex(bytes));
    const std::vector<int> modifiers(keys.begin(), keys.end() - 1);
    const std::vector<int> order = {automation::altKeyCode, automation::controlKeyCode, automation::shiftKeyCode};
    // The modifiers are a subsequence of Alt, Ctrl, Shift.
    auto next = order.begin();
    for (const int key : modifiers) {
        next = std::find(next, order.end(), key);
        FUZZ_CHECK(next != order.end(), fuzz::hex(bytes));
        ++next;
    }
    const std::vector<automation::KeyStep> steps = automation::keySteps(*request);
    FUZZ_CHECK(steps.size() == 2 * keys.size(), fuzz::hex(bytes));
    for (std::size_t i = 0; i < keys.size(); ++i) {
        FUZZ_CHECK((steps[i] == automation::KeyStep{keys[i], true}), fuzz::hex(bytes));
        FUZZ_CHECK((steps[keys.size() + i] == automation::KeyStep{keys[keys.size() - 1 - i], false}), fuzz::hex(bytes));
    }
    return 0;
}
