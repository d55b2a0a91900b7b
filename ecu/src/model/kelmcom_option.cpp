/*
 * Stores an option as its ComType record followed by the optional function table, with a separate
 * writer for the V306 layout.
 */
#include "model/kelmcom_option.h"

#include "archive/kelmcom_kynarchive.h"

namespace kelmcom {

void Option::serialize(KynArchive& archive)
{
    ComType::serialize(archive);
    transferFunctionTable(archive);
}

void Option::writeV306(KynArchive& archive) const
{
    ComType::writeV306(archive);
    archive.transferPadding(3);
    std::int32_t userScalar = userScalarRef();
    // Passes a local, since the archive transfers through a reference.
    archive.transfer32(userScalar);
    if (hasFunctionTable && table)
        table->transferKyn(archive);
}

} // namespace kelmcom
