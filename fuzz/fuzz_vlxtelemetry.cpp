// Any bytes as the body of the data-analysis program's message 0, read through the simulator
// link's record into the telemetry link's handler. A body that holds its zero byte and whose
// text parses as an object stores exactly the well-formed "cd" entries (the last of a name
// wins) and reports them only when there was one; the only errors are the record's read error
// for a body without its zero byte and the number kind the JSON reader never gives.
#include "fuzz_support.h"

#include "telemetry/simulator_vlxtelemetry.h"

#include "simlink_protocol.h"

#include "xml/kelm_jsonvalue.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <span>
#include <stdexcept>
#include <string>

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {
        fuzz::bytesOf(std::string(R"({"bcn":true,"cd":[{"n":"RPM","v":3000},{"n":"Gear","v":2.5}]})") + '\0'),
        fuzz::bytesOf(std::string(R"({"cd":[{"n":"RPM"},{"v":1},[],{"n":"A","v":-9223372036854775808}]})") + '\0'),
        fuzz::bytesOf(std::string(R"({"bcn":"yes","cd":{}})") + '\0'),
        fuzz::bytesOf(R"({"cd":[]})"),
    };
}

namespace {

std::map<kelm::String, double> expectedEntries(const std::string& text, bool& parsed)
{
    std::map<kelm::String, double> entries;
    kelm::JsonObject root;
    parsed = root.parse(text).code == kelm::parsers::errors::None;
    if (!parsed)
        return entries;
    const kelm::JsonValue* data = root.find("cd");
    if (!data || data->kind() != kelm::JsonValue::Kind::Array)
        return entries;
    for (const kelm::JsonValue& element : data->asArray()) {
        if (element.kind() != kelm::JsonValue::Kind::Object)
            continue;
        const kelm::JsonValue* name = element.asObject().find("n");
        const kelm::JsonValue* value = element.asObject().find("v");
        if (!name || !value || name->kind() != kelm::JsonValue::Kind::String ||
            value->kind() != kelm::JsonValue::Kind::Number)
            continue;
        const kelm::JsonNumber& number = value->asNumber();
        const double x = number.kind() == kelm::JsonNumber::Double   ? number.asDouble()
                         : number.kind() == kelm::JsonNumber::Signed ? static_cast<double>(number.asSigned())
                                                                      : static_cast<double>(number.asUnsigned());
        entries[kelm::String::fromUtf8(name->asString())] = x;
    }
    return entries;
}

bool sameValue(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    VlxTelemetry telemetry("fuzz-unused");
    int signals = 0;
    telemetry.valuesReceived.connect([&](std::shared_ptr<const VlxChannelValues>) { ++signals; });
    const std::span<const std::uint8_t> body(data, size);
    Message::Record record(0, body);
    const std::uint8_t* zero = std::find(data, data + size, std::uint8_t{0});
    try {
        telemetry.handle(record);
    } catch (const Message::RecordExceptionRead&) {
        FUZZ_CHECK(zero == data + size, "a read error for a body with its zero byte: " + fuzz::hex(body));
        return 0;
    } catch (const std::logic_error& error) {
        FUZZ_CHECK(std::strcmp(error.what(), "JsonNumber: Unhandled type") == 0,
                   std::string("an unexpected error: ") + error.what() + " " + fuzz::hex(body));
        return 0;
    }
    FUZZ_CHECK(zero != data + size, "a body without its zero byte was read: " + fuzz::hex(body));
    bool parsed = false;
    const std::map<kelm::String, double> expected =
        expectedEntries(std::string(reinterpret_cast<const char*>(data), static_cast<std::size_t>(zero - data)), parsed);
    const std::map<kelm::String, double>& stored = telemetry.values().values;
    FUZZ_CHECK(stored.size() == expected.size(), "stored entries differ: " + fuzz::hex(body));
    for (const auto& [name, value] : expected) {
        const auto it = stored.find(name);
        FUZZ_CHECK(it != stored.end() && sameValue(it->second, value), "an entry differs: " + fuzz::hex(body));
    }
    FUZZ_CHECK(signals == (expected.empty() ? 0 : 1), "the report does not follow the stored entries: " + fuzz::hex(body));
    if (!parsed)
        FUZZ_CHECK(!telemetry.values().beacon, "the beacon set by a text that is no object: " + fuzz::hex(body));
    return 0;
}
