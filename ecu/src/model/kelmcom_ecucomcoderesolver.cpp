/*
 * Turns a communication code into the definition objects whose memory it touches, and an object's
 * name back into a code. Resolving gathers the objects at the code's address, puts the exactly
 * named parameter first and gives each a BytePack of covered bytes. The text function shows only
 * the front match, so that order decides which name a user sees. The byte numbering follows the
 * document's endian mode, and an unsupported mode surfaces as an exception that the text function
 * turns into a plain address.
 */
#include "model/kelmcom_ecucomcoderesolver.h"

#include "model/kelmcom_comtype.h"
#include "model/kelmcom_ecuobject.h"
#include "model/kelmcom_kyn.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "data/kelm_numbervalue.h"

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <cwctype>
#include <string>

namespace kelmcom {

namespace {

unsigned countedMask(const BytePack& pack) noexcept
{
    // Size 3 gives 0b111. Sizes from 8 up take the full mask, which also keeps the shift below the
    // width of unsigned.
    const unsigned bits = pack.size >= 8 ? 0xFFu : (1u << pack.size) - 1;
    return pack.mask & bits;
}

} // namespace

int BytePack::lowestByte() const noexcept
{
    const int zeros = mask == 0 ? 8 : std::countr_zero(static_cast<unsigned>(mask));
    return std::min<int>(zeros, size);
}

bool BytePack::isComplete() const noexcept
{
    return std::popcount(countedMask(*this)) == size;
}

bool BytePack::isContiguous() const noexcept
{
    if (mask == 0)
        return true;
    const unsigned bits = countedMask(*this);
    if (bits == 0)
        return true;
    // Shifting out the trailing zeros leaves a run starting at bit 0, and adding 1 to an unbroken
    // run clears it: 0b0110 becomes 3, and 3 & 4 is 0. With 0b1101, 13 & 14 is 12, so there is a
    // gap.
    const unsigned run = bits >> std::countr_zero(bits);
    return (run & (run + 1)) == 0;
}

kelm::String BytePack::text() const
{
    const unsigned bits = countedMask(*this);
    const int n = std::popcount(bits);
    // Nothing selected: no byte to name.
    if (n == 0)
        return {};
    // At least one counted bit is set here, so the lowest set bit lies below size and uncounted
    // higher bits cannot affect it.
    const int c = lowestByte();
    // For size 4, mask 0b0001 gives LSB, 0b1000 gives MSB and 0b0100 gives B2. A one-byte object
    // gives LSB, because that test comes first.
    if (n == 1) {
        if (c == 0)
            return kelm::String(L"LSB");
        if (c == size - 1)
            return kelm::String(L"MSB");
        return kelm::String(L"B%0").arg(c);
    }
    // Mask 0b0110 has c 1 and n 2, hence B1-B2; 0b1101 falls through to the list B{0,2,3}.
    if (isContiguous())
        return kelm::String(L"B%0-B%1").arg(c).arg(c + n - 1);
    std::wstring list = L"B{";
    bool firstByte = true;
    for (int i = 0; i < 8; ++i)
        if ((bits >> i) & 1u) {
            if (!firstByte)
                list += L',';
            list += std::to_wstring(i);
            firstByte = false;
        }
    list += L'}';
    return kelm::String(list);
}

void EcuComCodeResolution::removeObject(const EcuObject* object)
{
    const auto at = std::find_if(matches.begin(), matches.end(),
                                 [object](const EcuComCodeMatch& match) { return match.object == object; });
    if (at != matches.end())
        matches.erase(at);
}

EcuComCodeResolution EcuComCodeResolver::resolve(const EcuComCode& code, const Kyn& document)
{
    EcuComCodeResolution resolution{code, {}};
    if (code.sizeCode() == 0)
        return resolution;
    AddressIndex::Objects found;
    document.objectsAt(code, found);
    std::vector<EcuObject*> candidates(found.begin(), found.end());
    // The exact parameter is erased before it is inserted, so it appears once even if the address
    // search found it too. It is added only when that search found something.
    if (EcuObject* exact = document.parameterByComCode(code); exact && !candidates.empty()) {
        std::erase(candidates, exact);
        candidates.insert(candidates.begin(), exact);
    }
    const EcuComCodeResolver resolver(code, document);
    resolution.matches.reserve(candidates.size());
    for (EcuObject* candidate : candidates)
        resolution.matches.push_back({candidate, resolver.makeBytePack(candidate->dataRef(nullptr))});
    return resolution;
}

BytePack EcuComCodeResolver::makeBytePack(const DataRef& reference) const
{
    BytePack pack{0, static_cast<std::uint8_t>(reference.size)};
    if (reference.extension != 0 || reference.size == 0 || !reference.hasAddress())
        return pack;
    // Both ranges are half-open and only their overlap is walked. For an object of 4 bytes at
    // 0x100 and a code for 2 bytes at 0x102, the offsets are 2 and 3: mode 1 sets mask 0b1100,
    // mode 2 reverses them to 0b0011.
    const std::uint64_t first = m_code.address();
    const std::uint64_t last = first + m_code.byteSize();
    const std::uint64_t low = reference.address;
    const std::uint64_t high = low + reference.size;
    for (std::uint64_t i = std::max(first, low); i < last && i < high && i != DataRef::NoAddress; ++i) {
        const std::uint64_t e = i - low;
        unsigned bit = 0;
        if (m_document.endianMode == 1)
            bit = static_cast<std::uint8_t>(e);
        else if (m_document.endianMode == 2)
            bit = static_cast<std::uint8_t>(reference.size - 1 - e);
        else
            throw kelm::Exception(kelm::translate(L"EcuComCodeResolver::makeBytePack: Unsupported Endian Mode"));
        // The mask has eight bits, so bytes numbered 8 or higher are left out.
        if (bit < 8)
            pack.mask = static_cast<std::uint8_t>(pack.mask | (1u << bit));
    }
    return pack;
}

kelm::String comCodeText(const EcuComCode& code, const Kyn* document)
{
    if (document && !code.isTextCode()) {
        try {
            const EcuComCodeResolution resolution = EcuComCodeResolver::resolve(code, *document);
            if (!resolution.matches.empty()) {
                const EcuComCodeMatch& first = resolution.matches.front();
                kelm::String name = first.object->displayName(document->activeCalibration());
                if (!first.pack.isComplete())
                    name = kelm::String(name.toStdWString() + L" [" + first.pack.text().toStdWString() + L"]");
                return name;
            }
        } catch (const kelm::Exception&) {
            // A byte order the resolution cannot number: the address still names the code.
        }
    }
    std::wstring digits = kelm::String::number(static_cast<unsigned int>(code.address()), 16).toStdWString();
    // Only the digits are raised; the prefix is added afterwards and keeps its small x, as in
    // 0x1A2B.
    std::transform(digits.begin(), digits.end(), digits.begin(), [](wchar_t c) { return std::towupper(c); });
    return kelm::String(L"0x" + digits);
}

std::uint64_t comCodeOfName(const kelm::String& text, int codeType, const Kyn* document, bool* ok)
{
    // Cleared first, so every early exit reports failure; the returned 0 alone does not tell a
    // caller that the name was not found.
    if (ok)
        *ok = false;
    if (!document)
        return 0;
    kelm::String name = text;
    name.trimBoth();
    // The order settles which object wins when several kinds share a name. A match that has no
    // code does not end the search; the next kind is tried.
    for (const int kind : {KindParameter, KindOption, KindTable, KindMap}) {
        KynItem* item = document->findItem(kind, name);
        EcuObject* object = item ? item->asEcuObject() : nullptr;
        if (!object)
            continue;
        EcuComCode code;
        try {
            code = EcuComCode::fromDataRef(object->ref());
        } catch (const std::domain_error&) {
            // A width without a size code has no code.
            continue;
        }
        if (ok)
            *ok = true;
        if (codeType == kelm::NumberValue::Code16)
            return code.comCode13();
        if (codeType == kelm::NumberValue::Code24)
            return code.packed24();
        return code.packed();
    }
    return 0;
}

} // namespace kelmcom
