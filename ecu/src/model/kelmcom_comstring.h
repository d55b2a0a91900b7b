// legacy::ComString: an ECU text in the form of a value object, alive only while the text
// travels in the value-object record of older KYN versions.
#pragma once

#include "model/kelmcom_comtype.h"

#include <cstdint>
#include <memory>

namespace kelmcom::legacy {

class ComString : public ComType
{
public:
    void accept(kelm::Visitor& visitor) override;
    std::unique_ptr<MetaObject> clone() const override { return std::make_unique<ComString>(*this); }
    int dependencyCount() const override { return 0; }
    MetaObject* getDependency(int /*index*/) const override { return nullptr; }
    int kind() const override { return KindOther; }
    bool isTextValue() const noexcept { return false; }

    std::uint16_t length = 0;
};

} // namespace kelmcom::legacy
