/*
 * Links a category to its parent by position in the document's category list, and moves its record
 * with one field order for both reading and writing.
 */
#include "model/kelmcom_category.h"

#include "archive/kelmcom_kynarchive.h"
#include "model/kelmcom_kyn.h"

namespace kelmcom {

MetaObject* Category::getDependency(int index) const
{
    if (index < 0)
        return nullptr;
    if (index > 1)
        throwDependencyRange("Category");
    if (index == 0)
        return KynItem::getDependency(0);
    const Kyn* owner = document();
    return owner ? owner->categories.at(parent) : nullptr;
}

void Category::serialize(KynArchive& archive)
{
    serializeExtendedFields(archive);
    // The archive needs a variable it can overwrite when reading, so the name travels through a
    // copy.
    kelm::String itemName = name();
    archive.transferString(itemName);
    if (archive.isReading())
        setName(itemName);
    archive.transferString(categoryText);
    archive.transfer32(parent);
}

} // namespace kelmcom
