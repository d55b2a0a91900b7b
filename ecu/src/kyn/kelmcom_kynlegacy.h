// The bodies of the older KYN versions, one row per version that has a reader or a writer. A
// row whose operation is still missing names a version that is refused with its header text.
#pragma once

#include <span>

namespace kelmcom {

class Kyn;
class KynArchive;

struct LegacyKynBody
{
    using Operation = bool (*)(Kyn& document, KynArchive& archive);

    int version;
    // Null: the version is refused.
    Operation read;
    Operation write;
    bool readable;
    bool writable;
};

std::span<const LegacyKynBody> legacyKynBodies() noexcept;
// The row of a version, or null.
const LegacyKynBody* legacyKynBody(int version) noexcept;

} // namespace kelmcom
