// EcuComCodeResolver: the definition objects a communication code covers, the object the code
// names exactly first, each with the bytes of it that the code covers (a BytePack), so that a
// code can be shown by the name of what it addresses.
#pragma once

#include "base/kelmcom_dataref.h"
#include "comms/kelmcom_ecucomcode.h"

#include "base/kelm_string.h"

#include <cstdint>
#include <vector>

namespace kelmcom {

class EcuObject;
class Kyn;

// Which bytes of an object a code covers: bit i of the mask is byte i, numbered by the
// definition's byte order; only the lowest size bits count.
struct BytePack
{
    std::uint8_t mask = 0;
    std::uint8_t size = 0;

    // Trailing zero bits of the mask (8 for none), at most size.
    int lowestByte() const noexcept;
    bool isComplete() const noexcept;
    bool isContiguous() const noexcept;
    // "LSB", "MSB", "B%0", "B%0-B%1" or "B{0,2,3}"; empty when no byte is selected.
    kelm::String text() const;

    bool operator==(const BytePack&) const = default;
};

struct EcuComCodeMatch
{
    EcuObject* object = nullptr;
    BytePack pack;
};

struct EcuComCodeResolution
{
    EcuComCode code;
    std::vector<EcuComCodeMatch> matches;

    // The first match of the object goes; nothing happens without one.
    void removeObject(const EcuObject* object);
};

class EcuComCodeResolver
{
public:
    EcuComCodeResolver(const EcuComCode& code, const Kyn& document) : m_code(code), m_document(document) {}

    // No match for a code without a size; kelm::Exception "EcuComCodeResolver::makeBytePack:
    // Unsupported Endian Mode" for a document whose byte order is neither 1 nor 2.
    static EcuComCodeResolution resolve(const EcuComCode& code, const Kyn& document);

    BytePack makeBytePack(const DataRef& reference) const;

private:
    EcuComCode m_code;
    const Kyn& m_document;
};

// The text of a code-typed value: the first match's display name, with the covered bytes in
// brackets when the match is partial; the code's address in hexadecimal when nothing matches.
kelm::String comCodeText(const EcuComCode& code, const Kyn* document);
// The code of the object named by text (parameters, then options, tables and maps) in the
// packed form of codeType (34, 35 or 36); ok false when no object of that name has a code.
std::uint64_t comCodeOfName(const kelm::String& text, int codeType, const Kyn* document, bool* ok);

} // namespace kelmcom
