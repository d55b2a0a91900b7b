// Profile: a named item with no data of its own.
#pragma once

#include "model/kelmcom_kynitem.h"

#include <memory>

namespace kelmcom {

class Profile : public KynItem
{
public:
    std::unique_ptr<MetaObject> clone() const override { return std::make_unique<Profile>(*this); }
    int kind() const override { return KindProfile; }
    Profile* asProfile() override { return this; }

    // 0 the dynamic-name option; any other index gives null.
    MetaObject* getDependency(int index) const override
    {
        return index == 0 ? KynItem::getDependency(0) : nullptr;
    }
};

} // namespace kelmcom
