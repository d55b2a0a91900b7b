// The stream archive. The input chooses a mode (binary or text, typed or not, plain or encoded
// strings, a code page) and a list of values to read from the bytes that follow. Whatever was
// read is written by an archive of the same mode and read back: it must read without error,
// as the same values where the mode keeps them exactly, and a second trip must change
// nothing.
#include "fuzz_support.h"

#include "base/kelm_exception.h"
#include "base/kelm_string.h"
#include "data/kelm_archive.h"
#include "data/kelm_archiveconvert.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <utility>
#include <variant>

namespace {

using kelm::Archive;
using kelm::String;

// A float member read and written through the member conversion rather than the archive's own
// scalar operations: in text archives its text form is the member's.
struct FloatMember
{
    float value = 0;
};

using Value = std::variant<bool, char, signed char, unsigned char, short, unsigned short, int, unsigned int, long long,
                           unsigned long long, long, unsigned long, float, double, long double, String, std::string,
                           std::wstring, std::vector<int>, std::vector<String>, std::map<String, double>, FloatMember>;

struct Mode
{
    int flags = 0;         // Archive::Text and Archive::Typed
    bool encoded = false;  // strings through EncodeString / DecodeString
    unsigned codePage = 28591;
    bool wideWrite = true; // plain strings written as UTF-16

    bool text() const { return (flags & Archive::Text) != 0; }
    // Strings keep every character: UTF-16 or an encoding of all of them.
    bool stringsExact() const { return encoded ? codePage != 28591 : wideWrite; }
};

// A binary archive with encoded strings over a stream of its own.
class EncodedArchive : public Archive
{
public:
    EncodedArchive(int mode, std::string content) : Archive(mode, 1)
    {
        auto stream = std::make_unique<std::stringstream>(std::move(content));
        m_stream = stream.get();
        attachOwnedStream(std::move(stream), m_stream, m_stream);
    }
    std::string content() const { return m_stream->str(); }

private:
    std::stringstream* m_stream = nullptr;
};

// One archive of the mode over its own stream, for loading content or for saving.
class ModeArchive
{
public:
    ModeArchive(const Mode& mode, int direction, std::string content = {})
    {
        const int flags = mode.flags | direction;
        if (mode.encoded) {
            auto encoded = std::make_unique<EncodedArchive>(flags, std::move(content));
            m_encoded = encoded.get();
            m_archive = std::move(encoded);
        } else if (direction == Archive::Load) {
            m_input.str(std::move(content));
            m_archive = std::make_unique<Archive>(m_input, flags);
        } else {
            m_archive = std::make_unique<Archive>(m_output, flags);
        }
        m_archive->setCodePage(static_cast<int>(mode.codePage));
        m_archive->setWideStrings(mode.wideWrite);
    }

    Archive& archive() { return *m_archive; }
    std::string content() const { return m_encoded != nullptr ? m_encoded->content() : m_output.str(); }

private:
    std::istringstream m_input;
    std::ostringstream m_output;
    std::unique_ptr<Archive> m_archive;
    EncodedArchive* m_encoded = nullptr;
};

template <class T>
void transfer(Archive& archive, T& value)
{
    if constexpr (kelm::ArchiveScalar<T>)
        archive.serialize(value);
    else if constexpr (std::is_same_v<T, String>)
        archive.serializeText(value);
    else if constexpr (std::is_same_v<T, std::string>)
        archive.serializeValue(value);
    else if constexpr (std::is_same_v<T, std::wstring>)
        archive.isLoading() ? archive.read(value) : archive.write(value);
    else if constexpr (std::is_same_v<T, std::vector<int>> || std::is_same_v<T, std::vector<String>>)
        archive.serializeSequence(value);
    else if constexpr (std::is_same_v<T, FloatMember>)
        kelm::serializeFloat(archive, value.value);
    else
        archive.serializeMap(value);
}

// Reads a value of the kind `index` names.
Value load(Archive& archive, std::size_t index)
{
    Value value;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        ((I == index ? (value.emplace<I>(), transfer(archive, std::get<I>(value)), 0) : 0), ...);
    }(std::make_index_sequence<std::variant_size_v<Value>>());
    return value;
}

void save(Archive& archive, Value value)
{
    std::visit([&](auto& v) { transfer(archive, v); }, value);
}

// Archive texts in UTF-16 keep the terminator they read, so each trip adds one.
std::wstring comparable(const std::wstring& text, const Mode& mode)
{
    if (!(mode.encoded && mode.codePage == 1200))
        return text;
    return text.substr(0, text.find_last_not_of(L'\0') + 1);
}

template <class T>
bool equal(const T& a, const T& b, const Mode& mode)
{
    if constexpr (std::is_same_v<T, FloatMember>) {
        return std::bit_cast<std::uint32_t>(a.value) == std::bit_cast<std::uint32_t>(b.value);
    } else if constexpr (std::is_floating_point_v<T>) {
        // Bit for bit, so NaN equals itself and -0 differs from 0; long double travels as double.
        const double x = static_cast<double>(a);
        const double y = static_cast<double>(b);
        return std::memcmp(&x, &y, sizeof x) == 0;
    } else if constexpr (std::is_same_v<T, String>) {
        return comparable(a.ToStdWstring(), mode) == comparable(b.ToStdWstring(), mode);
    } else if constexpr (std::is_same_v<T, std::string>) {
        return equal(String::fromUtf8(a), String::fromUtf8(b), mode);
    } else if constexpr (std::is_same_v<T, std::wstring>) {
        return comparable(a, mode) == comparable(b, mode);
    } else if constexpr (std::is_same_v<T, std::vector<String>>) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](auto& x, auto& y) {
                   return equal(x, y, mode);
               });
    } else if constexpr (std::is_same_v<T, std::map<String, double>>) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](auto& x, auto& y) {
                   return equal(x.first, y.first, mode) && equal(x.second, y.second, mode);
               });
    } else {
        return a == b;
    }
}

// Whether a trip through the mode keeps the value exactly: numbers as raw bytes or as
// integer texts, strings only as UTF-16 or a UTF encoding. Text forms of reals round.
bool keptExactly(const Value& value, const Mode& mode)
{
    return std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, FloatMember>)
                return !mode.text();
            else if constexpr (std::is_floating_point_v<T> || std::is_same_v<T, std::map<String, double>>)
                return !mode.text() && (mode.stringsExact() || !std::is_same_v<T, std::map<String, double>>);
            else if constexpr (std::is_same_v<T, char>)
                // A char's text is its byte widened with sign, which only UTF forms keep.
                return !mode.text() || mode.stringsExact();
            else if constexpr (std::is_integral_v<T> || std::is_same_v<T, std::vector<int>>)
                return true;
            else
                return mode.stringsExact();
        },
        value);
}

bool equalValues(const Value& a, const Value& b, const Mode& mode)
{
    return a.index() == b.index() && std::visit(
        [&](const auto& x) { return equal(x, std::get<std::decay_t<decltype(x)>>(b), mode); }, a);
}

// Writes the values and reads them back with the same kinds.
std::vector<Value> trip(const std::vector<Value>& values, const Mode& mode)
{
    ModeArchive writer(mode, Archive::Save);
    for (const Value& value : values)
        save(writer.archive(), value);
    ModeArchive reader(mode, Archive::Load, writer.content());
    std::vector<Value> back;
    for (const Value& value : values) {
        try {
            back.push_back(load(reader.archive(), value.index()));
        } catch (const kelm::Exception& e) {
            FUZZ_CHECK(false, "a written value of kind " + std::to_string(value.index())
                                  + " does not read back: " + String(e.what()).toUtf8());
        }
    }
    return back;
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    // Mode byte, value count, one byte per value kind, then the archive bytes.
    const auto seed = [](std::uint8_t mode, Bytes kinds, std::string_view content) {
        Bytes out{mode, static_cast<std::uint8_t>(kinds.size())};
        out.insert(out.end(), kinds.begin(), kinds.end());
        out.insert(out.end(), content.begin(), content.end());
        return out;
    };
    using namespace std::string_literals;
    return {seed(0, {6, 13, 15}, "\x2a\0\0\0\0\0\0\0\0\0\xf0\x3f\x02\0\0\0\x01h\0i\0"s),
            seed(0, {18, 19}, "\x02\0\0\0\x05\0\0\0\x06\0\0\0\x01\0\0\0\x03\0\0\0\0abc"s),
            seed(0x04, {15, 16}, "\x03\0\0\0abc\x02\0\0\0\xc3\xa4"s),
            seed(0x0c, {15}, "\x06\0\0\0h\0i\0\0\0"s),
            seed(0x01, {6, 13, 0, 1}, "\x02\0\0\0\x00" "42\x04\0\0\0\x00" "-1.5\x01\0\0\0\x00" "1\x01\0\0\0\x00" "A"s),
            seed(0x03, {12, 14}, "\x03\0\0\0\x00" "nan\x03\0\0\0\x00" "inf"s),
            seed(0, {20}, "\x01\0\0\0\x01\0\0\0\x00k\0\0\0\0\0\0\xf0\x7f"s),
            seed(0, {18}, "\xff\xff\xff\xff\x01\0\0\0"s),
            seed(0, {21, 21}, "\x01\0\xc0\xff\0\0\0\x80"s),
            seed(0x01, {21, 21, 21}, "\x03\0\0\0\x00" "1.5\x04\0\0\0\x00" "-INF\x03\0\0\0\x00" "abc"s)};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    const std::uint8_t modeBits = input.byte();
    Mode mode;
    mode.flags = ((modeBits & 1) != 0 ? Archive::Text : 0) | ((modeBits & 2) != 0 ? Archive::Typed : 0);
    mode.encoded = (modeBits & 4) != 0;
    mode.codePage = std::array<unsigned, 4>{28591, 1200, 65001, 28591}[(modeBits >> 3) & 3];
    mode.wideWrite = (modeBits & 0x20) == 0;

    std::vector<std::size_t> kinds(input.below(16));
    for (std::size_t& kind : kinds)
        kind = input.below(std::variant_size_v<Value>);
    ModeArchive reader(mode, Archive::Load, fuzz::Input::asText(input.rest()));

    std::vector<Value> read;
    try {
        for (const std::size_t kind : kinds)
            read.push_back(load(reader.archive(), kind));
    } catch (const kelm::Exception&) {
        // The bytes ran out or did not fit: the values read so far still make the trip.
    }

    const std::vector<Value> once = trip(read, mode);
    for (std::size_t i = 0; i < read.size(); ++i)
        FUZZ_CHECK(!keptExactly(read[i], mode) || equalValues(read[i], once[i], mode),
                   "value " + std::to_string(i) + " of kind " + std::to_string(read[i].index())
                       + " came back changed");
    const std::vector<Value> twice = trip(once, mode);
    for (std::size_t i = 0; i < once.size(); ++i)
        FUZZ_CHECK(equalValues(once[i], twice[i], mode),
                   "value " + std::to_string(i) + " of kind " + std::to_string(once[i].index())
                       + " changed on its second trip");
    return 0;
}
