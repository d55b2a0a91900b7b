// DataStream: the ECU's optional data stream, a parameter-linked typed value whose one axis
// gives its length in elements.
#pragma once

#include "model/kelmcom_axis.h"
#include "model/kelmcom_comtype.h"

#include <memory>

namespace kelmcom {

class KynArchive;

class DataStream : public ComType
{
public:
    DataStream();
    DataStream(const DataStream& other);

    std::unique_ptr<MetaObject> clone() const override { return std::make_unique<DataStream>(*this); }
    int kind() const override { return KindOther; }
    int childCount() const override { return 1; }
    MetaObject* axis(int index) const override;
    // Element codes 34 to 36 for streams of 2 to 4 bytes.
    bool isParameterLinked() const override { return true; }
    void setDocument(Kyn* document) override;

    Axis& streamAxis() noexcept { return *m_axis; }
    const Axis& streamAxis() const noexcept { return *m_axis; }

    // ComType record, then the element count as u16.
    void serializeKyn(KynArchive& archive);
    // ComType record, the element count as u16, then the function table when announced.
    void serialize(KynArchive& archive);

private:
    void transferCount(KynArchive& archive);

    // Owned; a pointer so that the axis keeps its address when the stream is moved.
    std::unique_ptr<Axis> m_axis;
};

} // namespace kelmcom
