// The drag texts a canvas is offered (any text another window of the application drags): the
// reader names a gauge type code only for a parsed root element "sm:create_gauge" whose "type"
// attribute is written as decimal digits of a value below 65536, and the text written for that
// code reads back as the same code.
#include "fuzz_support.h"

#include "view/screens_canvasediting.h"

#include "base/kelm_exception.h"
#include "xml/kelm_xmldoc.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

namespace {

// The code the text names, found the long way round: every digit's value summed in 64 bits
// once the length is known to be small enough.
std::optional<std::uint16_t> expectedCode(const std::string& text)
{
    kelm::XmlDoc document;
    try {
        if (!document.parseBytes(text.data(), text.data() + text.size()).ok)
            return std::nullopt;
    } catch (const kelm::Exception&) {
        return std::nullopt;
    }
    kelm::XmlNodeIndex root = 0;
    for (kelm::XmlNodeIndex node = document.firstChild(0); node != 0; node = document.nextSibling(node)) {
        if (document.kind(node) == kelm::XmlNodeKind::Element) {
            root = node;
            break;
        }
    }
    if (root == 0 || document.spanBytes(document.nameSpan(root)) != "sm:create_gauge")
        return std::nullopt;
    const kelm::XmlNodeIndex type = document.findAttribute(root, "type");
    if (type == 0)
        return std::nullopt;
    std::string digits = document.spanBytes(document.attributeValueSpan(type));
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
    if (digits.size() > 5 || std::stoul(digits) > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(std::stoul(digits));
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {
        bytesOf(R"(<sm:create_gauge type="6"/>)"),
        bytesOf(R"(<?xml version="1.0"?><sm:create_gauge type="00065535"></sm:create_gauge>)"),
        bytesOf(R"(<sm:create_gauge type="65536"/>)"),
        bytesOf(R"(<sm:create_gauge type="&#54;" type="7"/>)"),
        bytesOf(R"(<!DOCTYPE x [<!ENTITY a "6">]><sm:create_gauge type="&a;"/>)"),
        bytesOf(R"(<other type="6"/>)"),
    };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::uint16_t> code = readGaugeDropText(text);
    FUZZ_CHECK(code == expectedCode(text), "the reader answers another code for " + fuzz::hex(text));
    if (code) {
        const std::string written = gaugeDropText(*code);
        FUZZ_CHECK(offersGaugeDrop(written), "the written text is not offered as a gauge: " + written);
        FUZZ_CHECK(readGaugeDropText(written) == code, "the written text reads another code: " + written);
    }
    return 0;
}
