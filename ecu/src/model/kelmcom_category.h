// Category: a named node of the definition's category tree that items refer to.
#pragma once

#include "model/kelmcom_kynitem.h"

#include "base/kelm_string.h"
#include "data/kelm_numbervalue.h"

#include <cstdint>
#include <memory>

namespace kelmcom {

class KynArchive;

class Category : public KynItem
{
public:
    std::unique_ptr<MetaObject> clone() const override { return std::make_unique<Category>(*this); }
    int kind() const override { return KindCategory; }
    Category* asCategory() override { return this; }

    kelm::String categoryText;
    // Index into the document's categories; -1 for a top-level category.
    std::int32_t parent = -1;

    // A category's values are 32-bit unsigned; a profile has none.
    int rawType() const override { return kelm::NumberValue::UInt32; }

    // 0 the dynamic-name option, 1 the parent (null when -1 or past the categories).
    int dependencyCount() const override { return 2; }
    MetaObject* getDependency(int index) const override;

    // The extended fields, name and category text (KYN strings), parent (i32).
    void serialize(KynArchive& archive);
};

} // namespace kelmcom
