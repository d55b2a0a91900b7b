// Arbitrary bytes as a KYN file: the header under a checked and an identity-only read, then a
// run of primitive reads whose kinds the body itself chooses (one selector byte before each).
// Oracle: the values read, written at the same version into a fresh archive with the same
// selectors and read back, are equal. Narrow legacy strings are what the writer keeps of a
// wide one, so a legacy string is compared through the ANSI code page.
#include "fuzz_support.h"

#include "archive/kelmcom_kynarchive.h"
#include "archive/test_kynfiles.h"

#include "base/kelm_codepage.h"
#include "data/kelm_numbervalue.h"

#include <string>
#include <variant>
#include <vector>

using kelmcom::DataRef;
using kelmcom::KynArchive;

namespace {

// One transferred primitive, in either direction. The selector decides which of the other fields
// are used; the rest keep their defaults.
struct Value
{
    std::uint8_t selector = 0;
    std::uint64_t number = 0;
    // Field width of the fixed texts, 0 to 39 once transferred.
    int width = 0;
    kelm::String text;
    DataRef ref;
    std::vector<kelm::String> list;
    kelm::NumberValue typed;
};

constexpr int Kinds = 8;
// Caps the values per run. The second read has the same cap, so it can return as many values as
// were written.
constexpr std::size_t MaxValues = 256;

// One primitive in the archive's direction, chosen by the selector.
void transfer(KynArchive& archive, Value& v)
{
    // The selector goes first because a read only learns the kind from it. The full byte is kept,
    // not the remainder: 14 selects kind 6 and is written back as 14.
    archive.transfer8(v.selector);
    switch (v.selector % Kinds)
    {
    case 0: archive.transferString(v.text); break;
    case 1: {
        std::uint8_t width = static_cast<std::uint8_t>(v.width);
        archive.transfer8(width);
        // Brings any byte into 0 to 39 before it is used as a length: 85 becomes 5. The writer
        // then stores 5, which reduces to 5 again, so the width survives the round trip.
        v.width = width % 40;
        archive.transferFixedAnsiText(v.text, v.width);
        break;
    }
    case 2: {
        std::uint8_t width = static_cast<std::uint8_t>(v.width);
        archive.transfer8(width);
        v.width = width % 40;
        archive.transferFixedOemText(v.text, v.width);
        break;
    }
    // Called for both directions, despite its name.
    case 3: kelmcom::writeDataRef(v.ref, archive); break;
    case 4: archive.transferStringList(v.list); break;
    case 5: v.typed.transfer(archive, kelm::NumberValue::Stored::Typed); break;
    case 6: {
        // The archive needs a 16-bit variable, so the number passes through a local. Nothing is
        // lost on writing, as the number was read from 16 bits.
        std::uint16_t n = static_cast<std::uint16_t>(v.number);
        archive.transfer16(n);
        v.number = n;
        break;
    }
    default: archive.transfer64(v.number); break;
    }
}

// Ends at the cap, at the end of the data or at the first value that fails to read. That partly
// filled value is dropped and the ones before it are kept, so a truncated tail is no failure.
std::vector<Value> readValues(KynArchive& archive)
{
    std::vector<Value> values;
    while (values.size() < MaxValues && archive.remaining() > 0)
    {
        Value v;
        try
        {
            transfer(archive, v);
        }
        catch (const kelm::ArchiveException&)
        {
            break;
        }
        values.push_back(std::move(v));
    }
    return values;
}

// Converts to Windows-1252 and back. U+00E9 has a code there and returns unchanged; U+0416 has
// none and does not.
kelm::String throughAnsi(const kelm::String& text)
{
    const std::string bytes = kelm::wideToCodePage(text.wc_str(), text.length(), kelm::CodePage::Windows1252);
    const std::wstring wide = kelm::codePageToWide(bytes.data(), bytes.size(), kelm::CodePage::Windows1252);
    return kelm::String(wide.data(), wide.size());
}

kelm::String kept(const kelm::String& text, bool utf8) { return utf8 ? text : throughAnsi(text); }

// a is the value first read, b the one read back. Only a goes through kept(), because b has
// already been through the writer.
void checkEqual(const Value& a, const Value& b, bool utf8, std::size_t index)
{
    const std::string where = "value " + std::to_string(index) + " kind " + std::to_string(a.selector % Kinds);
    FUZZ_CHECK(a.selector == b.selector, where);
    switch (a.selector % Kinds)
    {
    case 0: FUZZ_CHECK(kept(a.text, utf8) == b.text, where + " " + a.text.toUtf8() + " / " + b.text.toUtf8()); break;
    case 1:
    // Fixed texts are compared as they are at every version, without kept().
    case 2: FUZZ_CHECK(a.text == b.text && a.width == b.width, where + " " + a.text.toUtf8()); break;
    case 3: FUZZ_CHECK(a.ref == b.ref, where); break;
    case 4: {
        // Has to precede the loop, which indexes b's list by the size of a's.
        FUZZ_CHECK(a.list.size() == b.list.size(), where);
        for (std::size_t i = 0; i < a.list.size(); ++i)
            FUZZ_CHECK(kept(a.list[i], utf8) == b.list[i], where);
        break;
    }
    // Comparing type and payload means that the same number stored as another type counts as a
    // difference.
    case 5: FUZZ_CHECK(a.typed.type() == b.typed.type() && a.typed.payload() == b.typed.payload(), where); break;
    default: FUZZ_CHECK(a.number == b.number, where); break;
    }
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    std::vector<Bytes> out;
    // -1 is both the start value that asks for the first version and the result that ends the
    // walk.
    for (int version = kelmcom::nextKynVersion(-1); version != -1; version = kelmcom::nextKynVersion(version))
        out.push_back(kelmcom::testing::sampleKynFile(version));
    return out;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fuzz::Bytes bytes(data, data + size);
    {
        // The outcome of this read is free: it may pass or throw an ArchiveException, and close()
        // must work after either.
        KynArchive checked(bytes, KynArchive::Reading);
        try
        {
            checked.readHeader();
        }
        catch (const kelm::ArchiveException&)
        {
        }
        checked.close();
    }
    // A second archive over the same bytes. The body is read through this one, whatever the
    // checked read made of the header.
    KynArchive archive(bytes, KynArchive::Reading | KynArchive::IdentityOnly);
    try
    {
        archive.readHeader();
    }
    catch (const kelm::ArchiveException&)
    {
        return 0;
    }
    FUZZ_CHECK(archive.position() == kelmcom::KynHeaderSize, "header end");
    const int version = archive.version();
    const bool signedVersion = kelmcom::kynIsSigned(version);
    if (signedVersion)
    {
        // In signed versions the signature lies between header and body and must be passed over
        // first. A file that ends inside it has no body to test.
        try
        {
            archive.transferPadding(kelmcom::KynSignatureSize);
        }
        catch (const kelm::ArchiveException&)
        {
            return 0;
        }
    }
    std::vector<Value> values = readValues(archive);
    FUZZ_CHECK(archive.position() <= size, "read past the data");

    // Written as a whole file: the writer signs it, so the checked read must pass.
    KynArchive writer;
    // The version has to be set before the header is written, and the signature's room must follow
    // the header, or the body would start at the wrong offset.
    writer.setVersion(version);
    writer.writeHeader();
    if (signedVersion)
        writer.transferPadding(kelmcom::KynSignatureSize);
    // Copies each value, since transfer() takes a reference it may change, and the originals are
    // needed for the comparison.
    for (Value v : values)
        transfer(writer, v);
    // No exception is caught from here on: a file the writer produced has to read, so a throw is a
    // finding.
    KynArchive reader(writer.finish(), KynArchive::Reading);
    reader.readHeader();
    FUZZ_CHECK(reader.version() == version, "version");
    if (signedVersion)
        reader.transferPadding(kelmcom::KynSignatureSize);
    const std::vector<Value> back = readValues(reader);
    // Checked before the loop, which indexes both lists. A value that fails to read back shows up
    // here as a lower count.
    FUZZ_CHECK(back.size() == values.size(), "count " + std::to_string(values.size()) + " / " + std::to_string(back.size()));
    for (std::size_t i = 0; i < values.size(); ++i)
        checkEqual(values[i], back[i], archive.usesUtf8Strings(), i);
    return 0;
}
