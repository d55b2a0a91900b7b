/*
 * Keeps a parameter-linked value whose length lives in one owned axis; both archive paths write
 * the base record first, then that length.
 */
#include "model/kelmcom_datastream.h"

#include "archive/kelmcom_kynarchive.h"

namespace kelmcom {

DataStream::DataStream() : m_axis(std::make_unique<Axis>())
{
    setName(L"Data Stream");
}

DataStream::DataStream(const DataStream& other) : ComType(other), m_axis(std::make_unique<Axis>(*other.m_axis)) {}

MetaObject* DataStream::axis(int index) const
{
    return index == 0 ? m_axis.get() : nullptr;
}

void DataStream::setDocument(Kyn* document)
{
    ComType::setDocument(document);
    m_axis->setDocument(document);
}

void DataStream::transferCount(KynArchive& archive)
{
    // The archive field is 16 bits, so the count passes through a local. Only reading stores it
    // back; writing leaves the axis untouched.
    auto count = static_cast<std::uint16_t>(m_axis->count);
    archive.transfer16(count);
    if (archive.isReading())
        m_axis->count = count;
}

void DataStream::serializeKyn(KynArchive& archive)
{
    ComType::serialize(archive);
    transferCount(archive);
}

void DataStream::serialize(KynArchive& archive)
{
    ComType::serialize(archive);
    transferCount(archive);
    transferFunctionTable(archive);
}

} // namespace kelmcom
