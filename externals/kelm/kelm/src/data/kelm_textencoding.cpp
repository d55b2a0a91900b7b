/*
 * Finds the encoding of a text stream from its byte order mark and decodes the text into a String.
 * Detection comes first, at position 0, and leaves the stream just behind the mark, or back at 0
 * without one; decoding then reads from there to the end with the code page it is given. Both
 * detection overloads share one matcher and differ in how they fetch bytes and seek. Detection
 * also reports the UTF-32 code pages, which decoding refuses.
 */
#include "data/kelm_textencoding.h"

#include "data/kelm_archiveexception.h"
#include "base/kelm_codepage.h"
#include "data/kelm_stream.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

namespace kelm {

namespace {

constexpr int Utf16BigEndian = 1201;
constexpr int Utf32LittleEndian = 12000;
constexpr int Utf32BigEndian = 12001;
constexpr int NoMarkCodePage = 28591;

// Shorter marks are padded with zeros; only the first length bytes are compared.
struct ByteOrderMark
{
    std::array<std::uint8_t, 4> bytes;
    std::size_t length;
    int codePage;
};

// The UTF-16 little-endian mark is also the start of the UTF-32 one, so a match on FF FE alone
// does not settle the code page.
constexpr std::array<ByteOrderMark, 5> Marks = {{
    {{0xEF, 0xBB, 0xBF, 0x00}, 3, static_cast<int>(CodePage::Utf8)},
    {{0xFF, 0xFE, 0x00, 0x00}, 2, static_cast<int>(CodePage::Utf16LE)},
    {{0xFE, 0xFF, 0x00, 0x00}, 2, Utf16BigEndian},
    {{0xFF, 0xFE, 0x00, 0x00}, 4, Utf32LittleEndian},
    {{0x00, 0x00, 0xFE, 0xFF}, 4, Utf32BigEndian},
}};

[[noreturn]] void throwNotAtStart()
{
    throw ArchiveException(translate(L"Byte order mark may only be read when stream is at start position"));
}

// Feeds bytes from nextByte (empty at the end of data) to every mark still in play and
// returns the longest complete one, or null.
template <typename NextByte>
const ByteOrderMark* matchMark(NextByte nextByte)
{
    std::array<bool, Marks.size()> inPlay;
    inPlay.fill(true);
    std::size_t playing = Marks.size();
    const ByteOrderMark* best = nullptr;
    // Each mark drops out on a mismatch or on completion, so the loop ends after at most four
    // bytes and offset stays inside the arrays. For FF FE 41, UTF-16 completes at the second byte
    // and UTF-32 fails at the third. That third byte is already consumed, so callers must seek
    // back.
    for (std::size_t offset = 0; playing > 0; ++offset) {
        const std::optional<std::uint8_t> byte = nextByte();
        // Marks completed so far still count: a stream holding just FF FE is UTF-16.
        if (!byte)
            break;
        for (std::size_t i = 0; i < Marks.size(); ++i) {
            if (!inPlay[i])
                continue;
            const ByteOrderMark& mark = Marks[i];
            if (mark.bytes[offset] != *byte) {
                inPlay[i] = false;
                --playing;
                continue;
            }
            if (offset + 1 == mark.length) {
                inPlay[i] = false;
                --playing;
                if (best == nullptr || mark.length > best->length)
                    best = &mark;
            }
        }
    }
    return best;
}

// The Windows-1252 table, with the five bytes it leaves undefined kept as C1 controls.
String decode1252(const std::string& bytes)
{
    // Serves the Latin1 code page as well, so byte 0x80 becomes the euro sign and not a control
    // character.
    const std::wstring text = codePageToWide(bytes.data(), bytes.size(), CodePage::Windows1252);
    return String(text.data(), text.size());
}

String decodeUtf16(std::string bytes, bool bigEndian)
{
    // Drops an odd last byte, so five bytes decode as two units and the swap below never reaches
    // past the end.
    bytes.resize(bytes.size() / 2 * 2);
    if (bigEndian)
        for (std::size_t i = 0; i < bytes.size(); i += 2)
            std::swap(bytes[i], bytes[i + 1]);
    const std::wstring text = codePageToWide(bytes.data(), bytes.size(), CodePage::Utf16LE);
    return String(text.data(), text.size());
}

// Strict: no overlong forms, no surrogates, nothing beyond U+10FFFF, no cut sequence. The
// string core's decoder turns such bytes into U+FFFD instead of failing.
bool isValidUtf8(const unsigned char* bytes, std::size_t length)
{
    for (std::size_t pos = 0; pos < length;) {
        const unsigned char lead = bytes[pos];
        if (lead < 0x80) {
            ++pos;
            continue;
        }
        // The bounds low and high narrow only the first trail byte, where overlong forms,
        // surrogates and too large values show; the loop then widens them to 80-BF. E0 9F BF would
        // be U+07FF, which fits two bytes; ED A0 80 is the surrogate U+D800; F4 90 80 80 is
        // U+110000.
        std::size_t trail = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            trail = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            trail = 2;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            trail = 3;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        // The lead byte counts among those left, so E2 82 at the end has two bytes for a trail of
        // two and fails before anything past the end is read.
        if (length - pos <= trail)
            return false;
        for (std::size_t i = 1; i <= trail; ++i) {
            const unsigned char next = bytes[pos + i];
            if (next < low || next > high)
                return false;
            low = 0x80;
            high = 0xBF;
        }
        pos += trail + 1;
    }
    return true;
}

// Empty when the bytes before the first zero are not valid UTF-8.
String decodeUtf8(const std::string& bytes)
{
    // Without a zero byte, find gives npos, the largest value, and the minimum is the whole size.
    const std::size_t length = std::min(bytes.find('\0'), bytes.size());
    if (!isValidUtf8(reinterpret_cast<const unsigned char*>(bytes.data()), length))
        return {};
    const std::wstring text = codePageToWide(bytes.data(), length, CodePage::Utf8);
    return String(text.data(), text.size());
}

} // namespace

int detectByteOrderMark(std::istream& in)
{
    // A stream left at its end by an earlier read reports no position until eof is cleared.
    in.clear(in.rdstate() & ~std::ios_base::eofbit);
    const std::istream::pos_type start = in.tellg();
    if (start == std::istream::pos_type(-1))
        throw ArchiveReadFailException();
    if (start != std::istream::pos_type(0))
        throwNotAtStart();
    const ByteOrderMark* mark = matchMark([&in]() -> std::optional<std::uint8_t> {
        const std::istream::int_type ch = in.get();
        // Compared before narrowing to a byte, since 0xFF, the first byte of two marks, must stay
        // distinct from end of file.
        if (ch == std::istream::traits_type::eof())
            return std::nullopt;
        return static_cast<std::uint8_t>(ch);
    });
    // Matching a short stream can run into its end and set the fail bit, with which seekg would do
    // nothing.
    in.clear();
    in.seekg(mark == nullptr ? 0 : static_cast<std::streamoff>(mark->length));
    return mark == nullptr ? NoMarkCodePage : mark->codePage;
}

int detectByteOrderMark(TStream& in)
{
    if (in.position() != 0)
        throwNotAtStart();
    const ByteOrderMark* mark = matchMark([&in]() -> std::optional<std::uint8_t> {
        // Reading at the end of a TStream throws, so the end is tested first and reported as no
        // byte.
        if (in.position() >= in.size())
            return std::nullopt;
        return in.readValue<std::uint8_t>();
    });
    in.seek(mark == nullptr ? 0 : static_cast<std::int64_t>(mark->length), TStream::FromBeginning);
    return mark == nullptr ? NoMarkCodePage : mark->codePage;
}

void decodeStreamText(std::istream& in, String& out, int codePage)
{
    // Checked before any input is consumed, so a refused code page leaves the stream where it was.
    const bool handled = codePage == static_cast<int>(CodePage::Utf16LE) || codePage == Utf16BigEndian ||
                         codePage == static_cast<int>(CodePage::Latin1) ||
                         codePage == static_cast<int>(CodePage::Utf8);
    if (!handled)
        throw ArchiveException(translate(L"Unhandled codepage"));
    // Takes everything from the current position; a mark that was not skipped would be decoded as
    // text.
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    String text;
    if (codePage == static_cast<int>(CodePage::Utf8))
        text = decodeUtf8(bytes);
    else if (codePage == static_cast<int>(CodePage::Latin1))
        text = decode1252(bytes);
    else
        text = decodeUtf16(bytes, codePage == Utf16BigEndian);
    // Bytes that gave no text are read again as Windows-1252, so content is not silently lost. A
    // lone E9 is invalid UTF-8 and becomes é; UTF-8 input that begins with a zero byte also comes
    // this way.
    if (text.empty() && !bytes.empty())
        text = decode1252(bytes);
    // Assigned last, so out keeps its old value if reading or decoding throws.
    out = std::move(text);
}

} // namespace kelm
