// The host's start-up document as any host may send it: the panel layout either raises the
// JSON reader's error or gives controls of one position at least, whose value in every
// position lies within their breakpoints.
#include "fuzz_support.h"

#include "session/simulator_panellayout.h"

#include "data/kelm_jsonexception.h"
#include "xml/kelm_jsonvalue.h"

#include <algorithm>
#include <string>

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {
        fuzz::bytesOf(R"({"layout":{"buttons":[{"name":"Mode","states":4,"rotary_breakpoints":[0,100,200]}]}})"),
        fuzz::bytesOf(R"({"layout":{"buttons":[{"x":"12","a2d":true},{}],"analogs":[{"id":"-3"}],"beacons":[]}})"),
        fuzz::bytesOf(R"({layout:{buttons:[],leds:[],panel_rect:{x:0,y:0,w:1280,h:720}}})"),
        fuzz::bytesOf(R"({"layout":{"buttons":[{"states":"9","rotary_breakpoints":["0x10",true,null,-5,70000]}]}})"),
    };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    kelm::JsonObject document;
    if (document.parse(text).code != 0)
        return 0;
    SimPanelLayout layout;
    try {
        readPanelLayout(document, layout);
    } catch (const kelm::JsonUnhandledType&) {
        return 0;
    }
    for (SimulatorButton button : layout.buttons) {
        FUZZ_CHECK(button.states >= 1, "a control without a position: " + fuzz::hex(text));
        const std::vector<double>& breakpoints = button.breakpoints();
        if (!button.isRotary() || breakpoints.empty())
            continue;
        const auto [low, high] = std::minmax_element(breakpoints.begin(), breakpoints.end());
        for (std::uint32_t state = 0; state < button.states; ++state) {
            button.state = static_cast<std::uint16_t>(state);
            const double value = button.value();
            FUZZ_CHECK(value >= *low && value <= *high, "a value outside the breakpoints: " + fuzz::hex(text));
        }
    }
    return 0;
}
