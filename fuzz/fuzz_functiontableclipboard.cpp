// A function table's clipboard text from any bytes, as another program may have put there.
// The reader never throws and gives entries or nothing; entries it gives, copied to text and
// read again, are the same entries, kinds and numbers exactly; that text is then stable.
#include "fuzz_support.h"

#include "sensors/setup_functiontableclipboard.h"

#include "base/kelm_string.h"
#include "data/kelm_numbervalue.h"

#include <string>
#include <string_view>
#include <vector>

using kelm::NumberValue;

namespace {

using Entries = std::vector<FunctionTable::Entry>;

bool identical(const Entries& a, const Entries& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].raw.type() != b[i].raw.type() || a[i].raw.payload() != b[i].raw.payload() ||
            a[i].real.type() != b[i].real.type() || a[i].real.payload() != b[i].real.payload())
            return false;
    return true;
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {
        bytesOf("Raw\tReal\n1\t10\n2.5\t20\n"),
        bytesOf("-5\t1\r\n0\t2\r\n"),
        bytesOf("In,Out\n 7 , 8 ,9\n+10\t-1.5e3\n"),
        bytesOf("1\tnan\n"),
        bytesOf("3000000000\t1e308\n-2147483648\t-0\n"),
        bytesOf("\n\r\n \t\n"),
    };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const kelm::String text = kelm::String::fromUtf8(std::string(bytes));
    const Entries entries = functionTableFromClipboardText(text);
    if (entries.empty())
        return 0;
    for (const FunctionTable::Entry& entry : entries) {
        FUZZ_CHECK(entry.raw.type() == NumberValue::Int32 || entry.raw.type() == NumberValue::Double,
                   "a raw of kind " + std::to_string(entry.raw.type()));
        FUZZ_CHECK(entry.real.type() == NumberValue::Double, "a real of kind " + std::to_string(entry.real.type()));
    }
    const kelm::String written = functionTableClipboardText(entries);
    const Entries back = functionTableFromClipboardText(written);
    FUZZ_CHECK(identical(back, entries), "entries read back changed:\n" + written.toUtf8());
    FUZZ_CHECK(functionTableClipboardText(back) == written, "a written text is not stable:\n" + written.toUtf8());
    return 0;
}
