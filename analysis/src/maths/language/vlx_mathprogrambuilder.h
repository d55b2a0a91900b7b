// What the maths parser reports to: the operations of a program builder in postfix order, the
// first error of a parse, and the terms an editor shows tool tips for.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"
#include "maths/language/vlx_mathinfo.h"

#include <cstdint>

namespace vlx {

// Offsets are byte offsets into the UTF-8 form of the parsed text; info is the caller's maths
// context as given to the parse (it may hold null). Builders are owned as their concrete class,
// so the interface has no virtual destructor.
class IMathProgramBuilder
{
public:
    virtual void begin(const kelm::String& text) = 0;
    // Back to the state before parsing; the parser itself never calls it.
    virtual void clear() = 0;
    // A MathOp code: 3 to 24, 38 to 48, 51, 52 or 53.
    virtual void addOperator(std::int32_t code) = 0;
    virtual void addInteger(std::int64_t value) = 0;
    virtual void addUnsigned(std::uint64_t value) = 0;
    virtual void addReal(double value) = 0;
    virtual void addChannel(const kelm::String& name, std::int32_t offset, const kelm::RCPtr<MathInfo>& info) = 0;
    virtual void addUnits(const kelm::String& units, std::int32_t offset, const kelm::RCPtr<MathInfo>& info) = 0;
    // name keeps its leading "$".
    virtual void addVariable(const kelm::String& name, std::int32_t offset, const kelm::RCPtr<MathInfo>& info) = 0;
    // name is "$" and digits or one of x, y, z, w; index counts from 0.
    virtual void addInputVariable(const kelm::String& name, std::int32_t index, std::int32_t offset,
                                  const kelm::RCPtr<MathInfo>& info) = 0;
    virtual void addFunctionCall(const kelm::String& name, std::int32_t argumentCount, std::int32_t offset,
                                 const kelm::RCPtr<MathInfo>& info) = 0;
    virtual void addConstant(const kelm::String& name, std::int32_t offset, const kelm::RCPtr<MathInfo>& info) = 0;

protected:
    IMathProgramBuilder() = default;
    IMathProgramBuilder(const IMathProgramBuilder&) = default;
    IMathProgramBuilder& operator=(const IMathProgramBuilder&) = default;
    ~IMathProgramBuilder() = default;
};

// The outcome of a parse (the compiler keeps its own errors in the same form). An exception
// that ended the parse leaves offset 0 and length 1.
struct MathParseResult
{
    bool ok = true;
    std::int32_t errorOffset = 0;
    std::int32_t errorLength = 1;
    kelm::String message;
};

// Where a named term stands: kind 27 constant, 28 channel, 30 units, 31 variable, 32 input
// variable, 33 function call (with its argument count), 51 the layer keyword.
struct MathTerm
{
    std::int32_t start = 0;
    std::int32_t end = 0;
    kelm::String text;
    std::int32_t kind = 0;
    std::int32_t count = 0;

    bool operator==(const MathTerm&) const = default;
};

} // namespace vlx
