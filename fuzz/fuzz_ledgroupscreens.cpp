// Any text as an LED group's screens JSON, through the screens it names and their tooltip.
// Neither throws; every screen number comes from one element of the "pages" array (a
// boolean, a number of that value, or a text that reads as it); the tooltip lists them in
// order after "Screens: ", 0 as "All Screens".
#include "fuzz_support.h"

#include "leds/setup_ledrulesmodel.h"

#include "base/kelm_string.h"
#include "text/kelm_stringconvert.h"
#include "xml/kelm_jsonvalue.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Tells whether one element of the array accounts for the screen. The screen is widened for each
// comparison and the element is not cast down to 16 bits, so 65536 does not pass for 0, nor -1 for
// 65535.
bool named(const kelm::JsonValue& element, std::uint16_t screen)
{
    switch (element.kind()) {
    case kelm::JsonValue::Kind::Boolean:
        return (element.asBool() ? 1 : 0) == screen;
    case kelm::JsonValue::Kind::Number: {
        const kelm::JsonNumber& number = element.asNumber();
        switch (number.kind()) {
        case kelm::JsonNumber::Signed:
            return number.asSigned() == screen;
        case kelm::JsonNumber::Unsigned:
            return number.asUnsigned() == screen;
        default:
            // Equality is exact, as a double holds every 16-bit value: 4.0 names screen 4, 1.5
            // names none.
            return number.asDouble() == static_cast<double>(screen);
        }
    }
    case kelm::JsonValue::Kind::String: {
        bool ok = false;
        const std::int64_t value = kelm::StringToInt64(kelm::String::fromUtf8(element.asString()), &ok);
        // The value alone cannot tell a text that failed to convert from one that reads as that
        // number.
        return ok && value == screen;
    }
    // Null and nested arrays or objects name no screen; their contents are not searched.
    default:
        return false;
    }
}

// Builds the tooltip independently of screensText. The set is ascending and free of duplicates, so
// pages [3,1,3] give "Screens: 1, 3"; an empty set leaves the bare prefix.
std::string expectedText(const std::set<std::uint16_t>& screens)
{
    std::string text = "Screens: ";
    bool first = true;
    for (const std::uint16_t screen : screens) {
        text += first ? "" : ", ";
        text += screen == 0 ? std::string("All Screens") : std::to_string(screen);
        first = false;
    }
    return text;
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {bytesOf("{pages:[0]}"), bytesOf("{\"pages\":[3,1,3]}"),
            bytesOf("{pages:[true,\"0x10\",\"b101\",4.0,-1,65536,1.5,null,[2],{pages:[9]}]}"),
            bytesOf("{screens:[1]}"), bytesOf("{pages:\"1\"}"), bytesOf("[{pages:[1]}]")};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::set<std::uint16_t> screens;
    std::string tooltip;
    try {
        screens = LEDRulesModel::screensOfJson(text);
        tooltip = LEDRulesModel::screensText(screens).toUtf8();
    } catch (const std::exception& e) {
        FUZZ_CHECK(false, std::string("reading the screens threw: ") + e.what());
    }
    // Compared before the return below, so the text for no screens is checked too.
    FUZZ_CHECK(tooltip == expectedText(screens), "the tooltip does not list the screens: " + tooltip);
    // No screens is an accepted answer for any text, even a malformed one. Past this point the
    // text has yielded a screen, so it must parse again: the parse below stands outside the try.
    if (screens.empty())
        return 0;

    kelm::JsonValue document;
    document.parse(text);
    FUZZ_CHECK(document.kind() == kelm::JsonValue::Kind::Object, "screens from a text that is no object");
    const kelm::JsonValue* pages = document.asObject().find("pages");
    FUZZ_CHECK(pages != nullptr && pages->kind() == kelm::JsonValue::Kind::Array, "screens without a pages array");
    // The check runs one way: a screen without an element fails, an element that gave no screen
    // goes unreported.
    for (const std::uint16_t screen : screens) {
        bool found = false;
        for (const kelm::JsonValue& element : pages->asArray())
            found = found || named(element, screen);
        FUZZ_CHECK(found, "screen " + std::to_string(screen) + " names no element of the array");
    }
    return 0;
}
