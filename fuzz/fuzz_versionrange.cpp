// Version-range expressions: any text gives an expression or a reported problem (thrown as
// the parser framework's exceptions without a reporter); an expression with a problem matches
// nothing, and any version text can be tested against any expression.
#include "fuzz_support.h"

#include "xml/kelm_parserexception.h"
#include "xml/kelm_versionrange.h"

namespace {

using kelm::VersionRangeExpr;
using namespace kelm::parsers;

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {bytesOf(">= 01?23\n01V23"), bytesOf("1.*\n1.5"), bytesOf("<2 | >=5\n7"), bytesOf("(1\n1"),
            bytesOf("!(1|2)&'beta 1'\nbeta 1"), bytesOf(">0x10 <=\"a\\\"b\"\n0x11"),
            bytesOf("((((((((((((((((((((((((1))))))))))))))))))))))))\n1"), bytesOf("!!!!!!!!!!!!!!!!!!!!!!!!1\n2"),
            bytesOf("99999999999999999999999999999999999999999999999999999999999999999999999\n1"),
            bytesOf(">=2." + std::string(70, '0') + "3\n" + std::string(70, '0') + "2.3\n18446744073709551616.0")};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The expression up to the first line feed, then version texts one a line.
    const std::string whole(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = whole.find('\n');
    const std::string text = whole.substr(0, cut);
    std::vector<std::string> versions;
    for (std::size_t at = cut; at != std::string::npos;) {
        const std::size_t end = whole.find('\n', at + 1);
        versions.push_back(whole.substr(at + 1, end == std::string::npos ? end : end - at - 1));
        at = end;
    }

    ListReporter reporter;
    VersionRangeExpr expression;
    bool encodingFailed = false;
    try {
        expression = VersionRangeExpr(text, &reporter);
    } catch (const EncodingException&) {
        // A quoted text holding a character that has no UTF-8 form.
        encodingFailed = true;
    }
    bool threw = false;
    try {
        const VersionRangeExpr throwing(text);
        FUZZ_CHECK(throwing.isEmpty() == expression.isEmpty(), "the throwing form reads another expression");
    } catch (const ErrorException&) {
        threw = true;
    } catch (const EncodingException&) {
        threw = true;
    }
    FUZZ_CHECK(threw == (!reporter.ok() || encodingFailed), "the throwing form and the reporter disagree on the text");
    if (!expression.isEmpty())
        FUZZ_CHECK(expression.text() == text, "the expression lost its text");
    for (const std::string& version : versions) {
        const bool matched = expression.matches(version);
        if (!reporter.ok() || encodingFailed || expression.isEmpty())
            FUZZ_CHECK(!matched, "an expression with a problem matched");
        FUZZ_CHECK(VersionRangeExpr(expression).matches(version) == matched, "a copy matches otherwise");
    }
    return 0;
}
