/*
 * Stores a parameter as its ComType record plus map reference, trim kind and function table, with
 * two writers for other layouts.
 */
#include "model/kelmcom_parameter.h"

#include "archive/kelmcom_kynarchive.h"

namespace kelmcom {

void Parameter::serialize(KynArchive& archive)
{
    ComType::serialize(archive);
    archive.transfer16(mapRef);
    archive.transfer8(trimKind);
    transferFunctionTable(archive);
}

void Parameter::writeV306(KynArchive& archive) const
{
    ComType::writeV306(archive);
    archive.transferPadding(3);
    // A copy, as this method is const and the archive transfers through a reference.
    std::uint16_t map = mapRef;
    archive.transfer16(map);
    std::int32_t userScalar = userScalarRef();
    archive.transfer32(userScalar);
    if (hasFunctionTable && table)
        table->transferKyn(archive);
}

void Parameter::writeV309(KynArchive& archive)
{
    ComType::serialize(archive);
    // Unlike serialize, no trimKind follows the map reference.
    archive.transfer16(mapRef);
    transferFunctionTable(archive);
}

} // namespace kelmcom
