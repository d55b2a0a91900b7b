// The formula parser: one Expression from a formula lexer, appended to a program as postfix
// instructions (operands first, then the operator). Object names resolve in the calibration's
// definition and system constants come from the calibration.
#pragma once

#include "formula/kelm_formulaa2llexer.h"

#include <string>
#include <vector>

namespace kelmcom {

class FormulaA2LVM;
class ICalibration;
class Kyn;

} // namespace kelmcom

namespace kelm::parsers::lang_formula_a2l {

class Parser
{
public:
    // Parentheses, unary operators, conditional branches and arguments nest at most this deep.
    static constexpr int MaxNesting = 256;
    // System constants included inside each other at once.
    static constexpr std::size_t MaxIncludes = 256;
    // System constants included in one parse in all: constants that each name the next twice
    // would otherwise grow the program exponentially.
    static constexpr std::size_t MaxTotalIncludes = 1024;

    Parser(kelmcom::FormulaA2LVM& program, kelmcom::ICalibration* calibration, Reporter* reporter);

    // Parses one Expression from the lexer; false when it failed. When it failed without a
    // problem reported, the caller reports the missing Expression.
    bool parse(Lexer& lexer);
    // Whether some lexer of this parse (an included constant's too) reported a problem.
    bool reported() const noexcept { return m_reported; }

private:
    // counted: the level adds to the nesting (not so for an included constant's own text).
    bool expression(Lexer& lexer, bool counted);
    bool binary(Lexer& lexer, int level);
    bool unary(Lexer& lexer);
    bool primary(Lexer& lexer);
    bool reference(Lexer& lexer, Symbol keyword, bool existsOnly);
    bool version(Lexer& lexer, const std::string& which);
    bool call(Lexer& lexer, const std::string& name, const Location& at);
    // "(" StringLiteral ")": the literal's decoded text and where it stands.
    bool quotedName(Lexer& lexer, std::string& name, Location& at);
    bool includeConstant(Lexer& lexer);

    // The token being examined, comments skipped.
    const Lexer::Token& peek(Lexer& lexer);
    void advance(Lexer& lexer);
    // Consumes the token when it is of the kind; otherwise reports it as expected.
    bool expect(Lexer& lexer, Symbol wanted);
    bool fail(Lexer& lexer);
    void report(Lexer& lexer, ErrorCode code, const std::string& message, const Location& at);

    kelmcom::FormulaA2LVM& m_program;
    kelmcom::ICalibration* m_calibration;
    kelmcom::Kyn* m_definition;
    Reporter* m_reporter;
    int m_depth = 0;
    std::vector<std::string> m_including;
    std::size_t m_includeCount = 0;
    bool m_reported = false;
};

} // namespace kelm::parsers::lang_formula_a2l
