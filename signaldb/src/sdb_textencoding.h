// The Latin-1 and UTF-8 conversions of DBC text: two on the way in (a line at a time, before
// the reader looks at it) and one on the way out. They are the designer's own, not general
// codecs: each keeps the exact rule a stored or exchanged file relies on, malformed bytes
// included, and never fails.
#pragma once

#include <string>
#include <string_view>

namespace sdb::dbc {

// The reader's two convert into `out`, which it reuses for every line.

// Reading Latin-1 as UTF-8: every byte from 0x80 up becomes the two bytes 0xC0 | (byte >> 6)
// and 0x80 | (byte & 0x3F); other bytes are copied.
void latin1ToUtf8(std::string_view text, std::string& out);

// Reading UTF-8 as Latin-1: bytes below 0x80 are copied, a lead byte 110xxxxx followed by one
// more byte becomes ((lead << 6) | (next & 0x3F)) cut to 8 bits, and every other byte (longer
// sequences, stray continuation bytes, a lead byte at the end) is dropped.
void utf8ToLatin1(std::string_view text, std::string& out);

// Writing UTF-8 as Latin-1: sequences of up to four bytes are decoded by their lead byte (the
// bytes after it are not checked); a byte that starts no complete sequence is dropped; a
// character up to 255 is written as that byte, a higher one as "_".
std::string utf8ToLatin1ForWriting(std::string_view text);

// The text without the bytes utf8ToLatin1ForWriting drops, still UTF-8: a text placed in a line
// that is converted afterwards then decodes as it does alone, and a lead byte at its end cannot
// take the quote that follows it into its sequence.
std::string completeUtf8Sequences(std::string_view text);

} // namespace sdb::dbc
