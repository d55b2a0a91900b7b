#include "vzve9_setupimage.h"

#include "vzve9_fakehost.h"

#include "setup_binaryrecords.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace setupimage {

namespace {

void putU16(Bytes& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void putU32(Bytes& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}   // namespace

Records& Records::type(std::uint16_t id, std::uint16_t value)
{
    putU16(m_bytes, id);
    putU16(m_bytes, value);
    return *this;
}

Records& Records::value(std::uint16_t id, std::uint64_t bits)
{
    putU16(m_bytes, id);
    const std::uint8_t width = setupbinary::payloadClass(id).width;
    for (std::uint8_t i = 0; i < width; ++i)
        m_bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    return *this;
}

Records& Records::real(std::uint16_t id, double value)
{
    return this->value(id, std::bit_cast<std::uint64_t>(value));
}

Records& Records::text(std::uint16_t id, std::string_view text)
{
    putU16(m_bytes, id);
    if (setupbinary::payloadClass(id).kind == setupbinary::PayloadKind::LongText)
        putU16(m_bytes, static_cast<std::uint16_t>(text.size()));
    else
        m_bytes.push_back(static_cast<std::uint8_t>(text.size()));
    m_bytes.insert(m_bytes.end(), text.begin(), text.end());
    return *this;
}

Records& Records::data(const Bytes& bytes)
{
    value(setupbinary::DataSizeId, bytes.size());
    putU16(m_bytes, setupbinary::DataId);
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return *this;
}

Records& Records::raw(const Bytes& bytes)
{
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return *this;
}

Records& Records::reference(std::uint16_t index, std::uint16_t rid, std::string_view name)
{
    text(1039, name);
    value(8000, index);
    return value(1052, rid);
}

Section& Section::sub(const Section& section)
{
    m_subs.push_back(section.encode());
    return *this;
}

Section& Section::lengthOverride(std::uint32_t length)
{
    m_length = length;
    return *this;
}

Section& Section::withoutEnd()
{
    m_end = false;
    return *this;
}

Bytes Section::encode() const
{
    Bytes body = m_bytes;
    if (m_end)
        putU16(body, 0);
    for (const Bytes& sub : m_subs)
        body.insert(body.end(), sub.begin(), sub.end());
    Bytes out;
    putU32(out, m_length.value_or(static_cast<std::uint32_t>(body.size())));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Section channel(std::uint16_t typeCode)
{
    Section section;
    section.value(1040, typeCode);
    return section;
}

Image& Image::count(std::uint16_t kind, std::uint16_t sections)
{
    m_root.type(kind, sections);
    return *this;
}

Image& Image::section(const Section& section)
{
    const Bytes bytes = section.encode();
    m_sections.insert(m_sections.end(), bytes.begin(), bytes.end());
    return *this;
}

Image& Image::raw(const Bytes& bytes)
{
    m_sections.insert(m_sections.end(), bytes.begin(), bytes.end());
    return *this;
}

Bytes Image::build() const
{
    Bytes out(setupbinary::Magic.begin(), setupbinary::Magic.end());
    Bytes body = m_root.bytes();
    putU16(body, 0);
    body.insert(body.end(), m_sections.begin(), m_sections.end());
    putU32(out, static_cast<std::uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

void Image::place(FakeRigHost& host) const
{
    placeBytes(host, build());
}

void placeBytes(FakeRigHost& host, const Bytes& bytes)
{
    const std::size_t size = std::min(bytes.size(), FakeRigHost::RegionBytes);
    std::memcpy(host.region1(), bytes.data(), size);
}

}   // namespace setupimage
