#include "sdb_textencoding.h"

#include <cstdint>

namespace sdb::dbc {

void latin1ToUtf8(std::string_view text, std::string& out)
{
    out.clear();
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out.push_back(c);
        } else {
            out.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            out.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
}

void utf8ToLatin1(std::string_view text, std::string& out)
{
    out.clear();
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            out.push_back(text[i]);
        } else if ((byte & 0xE0) == 0xC0 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            out.push_back(static_cast<char>(static_cast<std::uint8_t>((byte << 6) | (next & 0x3F))));
            ++i;
        }
    }
}

namespace {

// The length of the sequence its lead byte starts, 0 for a byte that starts none.
std::size_t sequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    return 0;
}

// Calls take(position, length) for every complete sequence, by its lead byte alone.
template <class Take>
void forEachSequence(std::string_view text, Take take)
{
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = sequenceLength(static_cast<unsigned char>(text[i]));
        if (length == 0 || length > text.size() - i) {
            ++i;
            continue;
        }
        take(i, length);
        i += length;
    }
}

} // namespace

std::string utf8ToLatin1ForWriting(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    forEachSequence(text, [&](std::size_t i, std::size_t length) {
        // The bits of the lead byte under its length marker, then six of each byte after it,
        // which are not checked to be continuation bytes.
        constexpr unsigned char LeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
        std::uint32_t character = static_cast<unsigned char>(text[i]) & LeadBits[length];
        for (std::size_t k = 1; k < length; ++k)
            character = (character << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
        out.push_back(character <= 0xFF ? static_cast<char>(character) : '_');
    });
    return out;
}

std::string completeUtf8Sequences(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    forEachSequence(text, [&](std::size_t i, std::size_t length) { out.append(text.substr(i, length)); });
    return out;
}

} // namespace sdb::dbc
