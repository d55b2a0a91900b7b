// Loading a text by its byte-order mark: any bytes without a UTF-8 mark become valid UTF-8
// (the marked UTF-8 text is taken over as it is); a stream reads as the bytes do; and every
// position of the loaded text has a location that moves forward byte by byte, line by line.
#include "fuzz_support.h"
#include "fuzz_text.h"

#include "xml/kelm_parserexception.h"
#include "xml/kelm_parsersource.h"

#include <sstream>

namespace {

using namespace kelm::parsers;

// Counts line and column independently and compares them with what files reports for each byte.
// Columns count bytes, not characters, and a newline still belongs to the line it ends: in
// "ab\ncd" the newline is at 1,3 and c at 2,1. A carriage return is an ordinary column.
void checkLocations(const SourceFile& file, const SourceFiles& files)
{
    std::int32_t line = 1;
    std::int32_t column = 1;
    for (const char* p = file.begin(); p != file.end(); ++p) {
        const Location at = files.location(p);
        FUZZ_CHECK(at.fileName == file.name() && at.line == line && at.column == column && at.length == 0
                       && at.offset == p - file.begin(),
                   "position " + std::to_string(p - file.begin()) + " at line " + std::to_string(at.line) + " column "
                       + std::to_string(at.column) + ", wanted " + std::to_string(line) + ","
                       + std::to_string(column));
        if (*p == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    // An empty text skips the loop and is held to this check alone.
    FUZZ_CHECK(files.location(file.end()) == Location{}, "the end of a text has a location");
    // Two bytes are the least that leave a range after skipping the first; a text of 5 gives
    // offset 1 and length 4.
    if (file.size() > 1) {
        const Location range = files.location(SourceView(file.begin() + 1, file.end()));
        FUZZ_CHECK(range.offset == 1 && range.length == static_cast<std::int64_t>(file.size() - 1),
                   "a range has another offset or length");
    }
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {Bytes{0xFF, 0xFE, 0x41, 0x00, 0x3D, 0xD8, 0x00, 0xDE, 0x0A, 0x00, 0x42, 0x00},
            Bytes{0xFF, 0xFE, 0x00, 0x00, 0x41, 0x00, 0x00, 0x00, 0x00, 0x00, 0x11, 0x00},
            Bytes{0x00, 0x00, 0xFE, 0xFF, 0x00, 0x00, 0xD8, 0x00, 0x00, 0x00, 0x00, 0x41},
            Bytes{0xFE, 0xFF, 0xD8, 0x3D, 0x00, 0x41, 0xDC, 0x00}, Bytes{0xEF, 0xBB, 0xBF, 0xC3, 0xA9, 0x0A, 0xFF},
            bytesOf("ab\ncd\r\n\xe9\n"), Bytes{0xFF, 0xFE, 0x41}, Bytes{0xFE}};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // Called outside the try, so an exception here ends the run, and the catch further down is
    // reached only after decoding succeeded. text is a view into decoded, which must stay
    // unchanged.
    const std::vector<char> decoded = kelm::parsers::decodeSourceBytes(bytes);
    const std::string_view text(decoded.data(), decoded.size());
    // Bytes after this mark are not validated: EF BB BF C3 A9 0A FF must give C3 A9 0A FF,
    // although FF is never valid in UTF-8.
    if (bytes.starts_with("\xEF\xBB\xBF"))
        FUZZ_CHECK(text == std::string_view(bytes).substr(3), "the marked UTF-8 text changed");
    else
        FUZZ_CHECK(fuzz::strictUtf8(text).has_value(), "the decoded text is no valid UTF-8: " + fuzz::hex(text));

    SourceFiles files;
    std::istringstream stream(bytes);
    SourceFiles::Opened opened{nullptr, 0};
    try {
        opened = files.read(stream, "in.txt");
    } catch (const EncodingException&) {
        FUZZ_CHECK(false, "reading the stream threw where decoding the bytes did not");
    }
    // Comes before the first use of the pointer, which starts out null.
    FUZZ_CHECK(opened.first != nullptr && opened.second == 0, "reading a stream failed");
    FUZZ_CHECK(std::string_view(opened.first->begin(), opened.first->size()) == text,
               "the stream reads otherwise than the bytes decode");
    // Locations are looked up by address, so this takes the text held by files, not the equal copy
    // in decoded.
    checkLocations(*opened.first, files);
    return 0;
}
