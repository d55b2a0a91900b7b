// Whole-stream compression into the xz container format, and back, through liblzma.
#pragma once

#include "base/kelm_exception.h"
#include "data/kelm_stream.h"

namespace kelm {

// A failure reported by liblzma: "LZMA Error: " and the text of its return code.
class LzmaException : public Exception
{
public:
    explicit LzmaException(int code);

    int code() const { return m_code; }

    // The text of a liblzma return code; "Unknown Error" for a code liblzma does not define.
    static String codeText(int code);

private:
    int m_code;
};

struct LzmaOptions
{
    // 0-9, optionally combined with LZMA_PRESET_EXTREME; 6 is liblzma's own default.
    int preset = 6;

    // Reads `in` from its position to its end and appends one xz stream (CRC64 check) to
    // `out` at its position. On failure `out` keeps what was written before it.
    void compress(TStream& in, TStream& out) const;
};

// Reads `in` from its position to its end, which may hold several xz streams back to
// back, and appends their joined content to `out` at its position. On failure `out`
// keeps what was written before it.
void lzmaDecompress(TStream& in, TStream& out);

} // namespace kelm
