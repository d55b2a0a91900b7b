// Builds setup binary images for the firmware's tests, fuzz seeds and benchmarks: the header
// with its main length patched, the root's count records in the order given, sections and
// sub-sections with patched lengths, records sized by the shared record table, and raw bytes
// for the malformed cases.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

class FakeRigHost;

namespace setupimage {

using Bytes = std::vector<std::uint8_t>;

// A record list without its closing 0.
class Records
{
public:
    Records& type(std::uint16_t id, std::uint16_t value);
    // An integer in the width the table gives the id.
    Records& value(std::uint16_t id, std::uint64_t bits);
    Records& real(std::uint16_t id, double value);
    // A short or long text, as the table classes the id.
    Records& text(std::uint16_t id, std::string_view text);
    // 1066 with the length, then 1063 with the bytes.
    Records& data(const Bytes& bytes);
    Records& raw(const Bytes& bytes);
    // A source reference: 1039 name, 8000 index, 1052 RID.
    Records& reference(std::uint16_t index, std::uint16_t rid, std::string_view name = "src");
    const Bytes& bytes() const noexcept { return m_bytes; }

protected:
    Bytes m_bytes;
};

class Section : public Records
{
public:
    Section& sub(const Section& section);
    // Writes this length instead of the real one.
    Section& lengthOverride(std::uint32_t length);
    // Leaves out the closing 0 of the record list.
    Section& withoutEnd();
    // u32 length, the records, 0, the sub-sections.
    Bytes encode() const;

private:
    std::vector<Bytes> m_subs;
    std::optional<std::uint32_t> m_length;
    bool m_end = true;
};

// A channel section: 1040 with the type code first.
Section channel(std::uint16_t typeCode);

class Image
{
public:
    Image& count(std::uint16_t kind, std::uint16_t sections);
    Records& root() noexcept { return m_root; }
    Image& section(const Section& section);
    Image& raw(const Bytes& bytes);
    Bytes build() const;
    // Writes the image at the start of the fake host's region 1.
    void place(FakeRigHost& host) const;

private:
    Records m_root;
    Bytes m_sections;
};

// Writes bytes at the start of region 1.
void placeBytes(FakeRigHost& host, const Bytes& bytes);

}   // namespace setupimage
