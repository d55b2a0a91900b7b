// PlainObject: an ECU object with nothing of its own beyond a data reference, for tests that
// only place objects in memory.
#pragma once

#include "model/kelmcom_ecuobject.h"

#include <memory>

namespace kelmcom::testing {

class PlainObject : public EcuObject
{
public:
    std::unique_ptr<MetaObject> clone() const override { return std::make_unique<PlainObject>(*this); }
};

} // namespace kelmcom::testing
