// Stream text: the byte-order mark of a file and its text decoded in the code page the mark
// gives. The standard-stream and TStream mark readers must agree, and the decoded text must
// match what the code-page decoders give for the bytes after the mark.
#include "fuzz_support.h"
#include "fuzz_text.h"

#include "base/kelm_codepage.h"
#include "data/kelm_archiveexception.h"
#include "data/kelm_stream.h"
#include "data/kelm_textencoding.h"

#include <sstream>

namespace {

constexpr std::size_t markLengthOf(int codePage)
{
    switch (codePage) {
    case 65001: return 3;
    case 1200:
    case 1201: return 2;
    case 12000:
    case 12001: return 4;
    default: return 0;
    }
}

// What decodeStreamText is documented to give for these bytes, built from the code-page
// decoders: UTF-16 by units, 28591 through the 1252 table, UTF-8 up to the first zero byte,
// and 1252 again when that gives nothing or the UTF-8 is not valid.
std::wstring expectedText(const std::string& bytes, int codePage)
{
    const auto as1252 = [&] { return kelm::codePageToWide(bytes.data(), bytes.size(), 1252); };
    std::wstring text;
    if (codePage == 65001) {
        text = fuzz::strictUtf8(bytes.substr(0, bytes.find('\0'))).value_or(std::wstring());
    } else if (codePage == 28591) {
        text = as1252();
    } else {
        std::string units = bytes.substr(0, bytes.size() / 2 * 2);
        if (codePage == 1201)
            for (std::size_t i = 0; i < units.size(); i += 2)
                std::swap(units[i], units[i + 1]);
        text = kelm::codePageToWide(units.data(), units.size(), 1200);
    }
    if (text.empty() && !bytes.empty())
        text = as1252();
    return text;
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {bytesOf("plain text \x80\x81"), bytesOf("\xef\xbb\xbf" "caf\xc3\xa9"), bytesOf("\xef\xbb\xbf" "caf\xe9"),
            bytesOf(std::string_view("\xff\xfe" "A\0B\0", 6)), bytesOf(std::string_view("\xfe\xff\0A\xd8\x3d\xde\x00", 8)),
            bytesOf(std::string_view("\xff\xfe\0\0A\0\0\0", 8)), bytesOf(std::string_view("\0\0\xfe\xff", 4)),
            bytesOf(std::string_view("\xef\xbb\xbf" "a\0b", 6))};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    std::istringstream stream(bytes);
    const int codePage = kelm::detectByteOrderMark(stream);
    kelm::TConstMemRefStream memory(data, static_cast<std::int64_t>(size));
    FUZZ_CHECK(kelm::detectByteOrderMark(memory) == codePage, "the two mark readers disagree");
    const std::size_t markLength = markLengthOf(codePage);
    FUZZ_CHECK(memory.position() == static_cast<std::int64_t>(markLength), "the stream was left elsewhere than after the mark");
    FUZZ_CHECK(stream.tellg() == static_cast<std::streamoff>(markLength), "the stream was left elsewhere than after the mark");

    kelm::String text;
    try {
        kelm::decodeStreamText(stream, text, codePage);
    } catch (const kelm::ArchiveException&) {
        // UTF-32 has no decoder here: only those marks may be refused.
        FUZZ_CHECK(codePage == 12000 || codePage == 12001, "a handled code page was refused");
        return 0;
    }
    FUZZ_CHECK(codePage != 12000 && codePage != 12001, "UTF-32 was decoded");
    const std::wstring expected = expectedText(bytes.substr(markLength), codePage);
    FUZZ_CHECK(text.ToStdWstring() == expected, "decoded text " + fuzz::hex(text.ToStdWstring())
                                                    + "differs from the code-page decoders' " + fuzz::hex(expected)
                                                    + "in code page " + std::to_string(codePage));
    return 0;
}
