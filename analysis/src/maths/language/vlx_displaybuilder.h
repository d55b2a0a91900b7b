// The program builder of display maths: it turns what the maths parser reads into a tree the
// display can evaluate, refusing what it cannot (each refusal recorded in the context, the
// parse goes on) and emulating comparisons, logic, sgn, clamp and near with arithmetic.
#pragma once

#include "maths/language/vlx_displayast.h"
#include "maths/language/vlx_mathprogrambuilder.h"

#include <cstdint>
#include <vector>

namespace vlx::ObsidiaMath {

class AstBuilder final : public IMathProgramBuilder
{
public:
    explicit AstBuilder(AstContext& context, bool checkFunctionNames = false)
        : m_context(&context), m_checkFunctionNames(checkFunctionNames)
    {
    }

    void begin(const kelm::String& text) override;
    void clear() override;
    void addOperator(std::int32_t code) override;
    void addInteger(std::int64_t value) override;
    void addUnsigned(std::uint64_t value) override;
    void addReal(double value) override;
    void addChannel(const kelm::String& name, std::int32_t offset, const kelm::RCPtr<MathInfo>& info) override;
    void addUnits(const kelm::String& units, std::int32_t offset, const kelm::RCPtr<MathInfo>& info) override;
    void addVariable(const kelm::String& name, std::int32_t offset, const kelm::RCPtr<MathInfo>& info) override;
    void addInputVariable(const kelm::String& name, std::int32_t index, std::int32_t offset,
                          const kelm::RCPtr<MathInfo>& info) override;
    void addFunctionCall(const kelm::String& name, std::int32_t argumentCount, std::int32_t offset,
                         const kelm::RCPtr<MathInfo>& info) override;
    void addConstant(const kelm::String& name, std::int32_t offset, const kelm::RCPtr<MathInfo>& info) override;

private:
    void emulate(std::int32_t number, std::int32_t argumentCount, std::int32_t offset, const kelm::String& name);
    void call(const kelm::String& name, std::int32_t argumentCount, std::int32_t offset);
    void refuse(std::int32_t offset, const kelm::String& named, const kelm::String& message);

    AstContext* m_context;
    bool m_checkFunctionNames;
};

// Compiles one display formula into the context, emptied first (it keeps whether channel names
// are allowed) and finished whatever the result. It compiled when the result is ok and the
// context recorded no error.
MathParseResult compileDisplayMaths(const kelm::String& text, AstContext& context, std::vector<MathTerm>* terms);

struct ExpressionPieces
{
    std::vector<kelm::String> pieces;
    MathParseResult result;
};

// The text cut at its input variables: the pieces in text order, each "$n" one piece of its own.
ExpressionPieces splitAtInputReferences(const kelm::String& text);

// Writes an expression again with its input variables replaced by quoted channel names.
class ExpressionInputRenamer
{
public:
    explicit ExpressionInputRenamer(const kelm::String& expression);

    bool hasInputs() const;
    // number counts from 1, as in "$1"; an input without a name keeps its text.
    void setName(std::int32_t number, const kelm::String& name);
    kelm::String text() const;

private:
    struct Piece
    {
        kelm::String text;
        std::int32_t input = -1;
    };
    std::vector<Piece> m_pieces;
    std::vector<kelm::String> m_names;
};

} // namespace vlx::ObsidiaMath
