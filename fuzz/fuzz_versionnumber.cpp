// Version texts: a valid version keeps its text and numbers, its numbers written back with
// its separator read as the same version, and the order stays a strict weak order.
#include "fuzz_support.h"

#include "data/kelm_versionnumber.h"

#include <sstream>

namespace {

// Neither argument has to be valid, so these rules must also hold for a version whose text failed
// to parse.
void checkOrder(const kelm::VersionNumber& a, const kelm::VersionNumber& b)
{
    FUZZ_CHECK(!(a < a), "a version orders before itself");
    FUZZ_CHECK(!(a < b && b < a), "two versions order before each other");
    // Equality must imply that neither side is less by numbers; the reverse is not demanded, so
    // versions that tie by numbers may still differ.
    if (a == b)
        FUZZ_CHECK(!kelm::VersionNumber::lessByNumbers(a, b) && !kelm::VersionNumber::lessByNumbers(b, a),
                   "equal versions order by numbers");
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    // Two seeds sit on either side of the largest signed 32-bit value, 2147483647. Only the last
    // one holds a '|' and so supplies a second version text.
    return {bytesOf("01V00"), bytesOf("rel2.13"), bytesOf("1.2.3"), bytesOf("2147483647.1"), bytesOf("2147483648.1"),
            bytesOf("v1_"), bytesOf("abc"), bytesOf("10x9|3.4")};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Two texts: the input up to its first '|', and the rest.
    const std::string whole(reinterpret_cast<const char*>(data), size);
    const std::size_t bar = whole.find('|');
    const std::string first = whole.substr(0, bar);
    // Without a '|', bar + 1 would wrap to 0 and the second text would repeat the first, hence the
    // explicit empty string. "10x9|3.4" splits into "10x9" and "3.4".
    const std::string second = bar == std::string::npos ? std::string() : whole.substr(bar + 1);

    kelm::VersionNumber version;
    const bool valid = version.parse(first);
    FUZZ_CHECK(valid == version.isValid(), "parse and isValid disagree");
    FUZZ_CHECK(kelm::VersionNumber(first).isValid() == valid, "the constructor and parse disagree");
    if (valid) {
        FUZZ_CHECK(version.text() == first, "a valid version lost its text");
        FUZZ_CHECK(version.majorNumber() >= 0 && version.minorNumber() >= 0, "a valid version has a negative number");
        // Rebuilding from numbers drops leading zeros: major 1, separator V and minor 0 give
        // "1V0", which must equal a version read from "01V00".
        std::string written = std::to_string(version.majorNumber());
        written += version.separator();
        written += std::to_string(version.minorNumber());
        const kelm::VersionNumber back(written);
        FUZZ_CHECK(back.isValid() && back == version && back.separator() == version.separator(),
                   "the numbers written back read as another version: " + written);
        std::ostringstream stream;
        stream << version;
        FUZZ_CHECK(stream.str() == first, "the stream form is not the text");
    } else {
        FUZZ_CHECK(version.text().empty() && version.majorNumber() == -1 && version.minorNumber() == -1,
                   "an invalid version kept a text or numbers");
    }
    const kelm::VersionNumber other(second);
    checkOrder(version, other);
    // The swapped call adds the self-comparison of the second version.
    checkOrder(other, version);
    return 0;
}
