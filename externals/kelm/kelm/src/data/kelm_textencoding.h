// Recognising the byte-order mark at the start of a text file and decoding a whole byte
// stream in a code page; the XML archives read their files through these.
#pragma once

#include "base/kelm_string.h"

#include <istream>

namespace kelm {

class TStream;

// Matches EF BB BF (65001), FF FE (1200), FE FF (1201), FF FE 00 00 (12000) and
// 00 00 FE FF (12001); the longest complete mark wins. Leaves the stream just after the mark
// and returns its code page, or puts it back to 0 and returns 28591 when there is none.
// Throws kelm::ArchiveException, the position unchanged, unless the stream is at 0.
int detectByteOrderMark(std::istream& in);
int detectByteOrderMark(TStream& in);

// Decodes the rest of the stream: 1200 and 1201 by 2-byte units (an odd last byte is
// dropped), 28591 with the Windows-1252 table, 65001 up to the first zero byte. When that
// gives nothing from some bytes, or the UTF-8 is not valid, the whole text is read as 1252.
// Other code pages throw kelm::ArchiveException "Unhandled codepage".
void decodeStreamText(std::istream& in, String& out, int codePage);

} // namespace kelm
