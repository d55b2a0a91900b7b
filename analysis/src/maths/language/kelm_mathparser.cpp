/*
 * Recursive-descent parser that hands a program to a builder in postfix order, operands before
 * their operator, without building a tree. Control runs from statements() through binary(), once
 * per precedence level, to unary(), postfix() and primary(), and starts over at assignment()
 * inside parentheses, arguments and layers. A method returning false found no usable operand; its
 * caller then reports that or passes the failure up. Problems collect in a reporter, and
 * MathParser::parse() returns the first of them. When a term list is given, each named or unit
 * term is also noted with its place.
 */
#include "maths/language/kelm_mathparser.h"

#include "maths/language/kelm_mathlexer.h"
#include "xml/kelm_parserdiagnostics.h"

#include <array>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <string>

namespace kelm::parsers {

using vlx::MathOp;

namespace {

// Number texts never follow the user's locale.
locale_t classicLocale()
{
    // Created once on first use and kept for the life of the process. Under a locale with a
    // decimal comma, plain strtod would stop at the point and read "1.5" as 1.
    static const locale_t locale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// The whole token, zero-terminated for the C conversions: a cut copy would read the leading
// part of a long literal as its value.
std::string literalBytes(std::string_view text)
{
    return std::string(text);
}

// The number of an input variable's text ("$" and digits); none when it is beyond 64 bits.
std::optional<unsigned long long> inputNumber(std::string_view text)
{
    // The text must hold at least the "$", since substr(1) throws on an empty one.
    const std::string digits = literalBytes(text.substr(1));
    // strtoull_l sets errno on failure but does not clear it on success, so an old ERANGE would
    // otherwise be mistaken for an overflow here.
    errno = 0;
    const unsigned long long number = ::strtoull_l(digits.c_str(), nullptr, 10, classicLocale());
    if (errno == ERANGE)
        return std::nullopt;
    return number;
}

bool isHexadecimal(std::string_view text)
{
    return text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

std::int32_t clampOffset(std::int64_t value)
{
    // Positions are 64-bit in the lexer and 32-bit in the results: an offset of 3000000000 is
    // reported as 2147483647 instead of wrapping to a negative number.
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

// The binary levels from the lowest precedence to the highest.
const std::array<std::initializer_list<MathOp>, 11> BinaryLevels{{
    {MathOp::Assign, MathOp::AddAssign, MathOp::SubtractAssign, MathOp::MultiplyAssign, MathOp::DivideAssign,
     MathOp::RemainderAssign, MathOp::ShiftRightAssign, MathOp::ShiftLeftAssign, MathOp::AndAssign,
     MathOp::XorAssign, MathOp::OrAssign},
    {MathOp::LogicalOr},
    {MathOp::LogicalAnd},
    {MathOp::BitwiseOr},
    {MathOp::BitwiseXor},
    {MathOp::BitwiseAnd},
    {MathOp::Equal, MathOp::NotEqual},
    {MathOp::Less, MathOp::LessEqual, MathOp::Greater, MathOp::GreaterEqual},
    {MathOp::ShiftLeft, MathOp::ShiftRight},
    {MathOp::Plus, MathOp::Minus},
    {MathOp::Multiply, MathOp::Power, MathOp::Divide, MathOp::Remainder},
}};

bool isOneOf(MathOp kind, std::initializer_list<MathOp> kinds)
{
    for (const MathOp op : kinds)
        if (op == kind)
            return true;
    return false;
}

// One parse: everything here lives only for the call.
class Parse
{
public:
    Parse(MathLexer& lexer, vlx::IMathProgramBuilder& builder, std::vector<vlx::MathTerm>* terms,
          const RCPtr<vlx::MathInfo>& info)
        : m_lexer(lexer)
        , m_builder(builder)
        , m_terms(terms)
        , m_info(info)
    {
    }

    // Parses statements separated by ";". The separator itself emits nothing to the builder. At
    // least one statement is required, so an empty text fails, and so does "a;;b", because an
    // empty statement is tolerated only at the very end.
    void statements()
    {
        if (!assignment()) {
            operandFails();
            return;
        }
        for (;;) {
            skipComments();
            if (kind() != MathOp::Semicolon)
                break;
            m_lexer.advance();
            if (!assignment()) {
                // A trailing ";" is fine; anything else after it is not a statement.
                if (m_lexer.ok() && !m_lexer.atEnd())
                    m_lexer.expected(MathOp::Expression);
                break;
            }
        }
        // Text that no level takes would otherwise be dropped without a word.
        if (m_lexer.ok() && !m_lexer.atEnd())
            m_lexer.expected(MathOp::Semicolon);
        // The End operator closes only a program without problems; after an error the builder is
        // left without it.
        if (m_lexer.ok())
            m_builder.addOperator(vlx::code(MathOp::End));
    }

private:
    // Counts the nesting of unary levels: every parenthesis, call argument, layer and unary
    // operator passes through one.
    class Nesting
    {
    public:
        // The count rises on entry and falls in the destructor, so every return path of unary()
        // restores it. Copying is deleted because a copy would lower the count a second time.
        explicit Nesting(std::int32_t& depth) : m_depth(depth) { ++m_depth; }
        ~Nesting() { --m_depth; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

    private:
        std::int32_t& m_depth;
    };

    MathOp kind() const { return m_lexer.lookahead().kind; }

    void skipComments()
    {
        // Comments arrive as ordinary tokens and may follow one another, so the parser steps over
        // them wherever they may stand.
        while (kind() == MathOp::Comment)
            m_lexer.advance();
    }

    bool accept(MathOp wanted)
    {
        // Looks at the pending token as it is. Unlike expect(), it neither passes over comments
        // nor reports a mismatch, which makes it fit for optional parts.
        if (kind() != wanted)
            return false;
        m_lexer.advance();
        return true;
    }

    bool expect(MathOp wanted)
    {
        skipComments();
        if (accept(wanted))
            return true;
        m_lexer.expected(wanted);
        return false;
    }

    void operandFails()
    {
        // Several levels may report the same failure on the way up: for "1 +" the additive level
        // does so first and statements() again. The result shows the first record, so the
        // innermost report is the one the user sees.
        if (!accept(MathOp::Expression))
            m_lexer.expected(MathOp::Expression);
    }

    std::int32_t offsetOf(SourceView span) const { return clampOffset(m_lexer.location(span).offset); }

    // Belongs to the accepted token, so it has to be called after advance() and before the next
    // one.
    String currentText() const { return String::fromUtf8(std::string(MathLexer::text(m_lexer.current()))); }

    void record(SourceView span, const String& text, MathOp termKind, std::int32_t count = 0)
    {
        if (m_terms == nullptr)
            return;
        const Location at = m_lexer.location(span);
        const std::int32_t start = clampOffset(at.offset);
        // Start and end are stored, not start and length. Terms are appended as parsing completes
        // them, so a function call follows the terms of its arguments.
        m_terms->push_back({start, clampOffset(at.offset + at.length), text, vlx::code(termKind), count});
    }

    void fail(const std::string& message, SourceView span) { m_lexer.syntaxError(message, m_lexer.location(span)); }

    bool assignment() { return binary(0); }

    // One loop serves all levels; level 11, past the table, is the unary one. For "1 + 2 * 3",
    // level 9 gets 1 from level 10, sees "+" and asks level 10 again, which reads 2 and 3 and
    // emits "*"; only then does level 9 emit "+". The builder receives 1 2 3 * +. Operators of one
    // level group from the left: "1 - 2 - 3" becomes 1 2 - 3 -.
    bool binary(std::size_t level)
    {
        if (level == BinaryLevels.size())
            return unary();
        if (!binary(level + 1))
            return false;
        for (;;) {
            // With the input used up, an empty view means no token or a quoted or bracketed one,
            // and none of these is a binary operator.
            if (m_lexer.readerAtEnd() && m_lexer.lookahead().view.empty())
                return true;
            skipComments();
            const MathOp op = kind();
            if (!isOneOf(op, BinaryLevels[level]))
                return true;
            m_lexer.advance();
            // The right operand comes from the next higher level, not this one, which is what
            // makes the loop group from the left.
            if (!binary(level + 1)) {
                operandFails();
                return false;
            }
            m_builder.addOperator(vlx::code(op));
        }
    }

    bool unary()
    {
        const Nesting nesting(m_depth);
        skipComments();
        // Checked before descending further, since one nested parenthesis costs a call for each
        // binary level as well as this one. "((1))" reaches depth 3 and so does "--1", while a
        // chain such as "1+1+1" stays at 1 because binary() loops.
        if (m_depth > MathParser::MaxDepth) {
            fail("Expression nested too deeply", m_lexer.lookaheadSpan());
            return false;
        }
        const MathOp op = kind();
        if (op != MathOp::LogicalNot && op != MathOp::Plus && op != MathOp::Minus && op != MathOp::BitwiseNot)
            return postfix();
        m_lexer.advance();
        // Calling itself allows stacked signs, and the operators come out from the inside: "!-1"
        // emits 1, the unary minus, then the logical not. A plus is accepted and emits nothing.
        if (!unary()) {
            operandFails();
            return false;
        }
        if (op == MathOp::LogicalNot)
            m_builder.addOperator(vlx::code(MathOp::LogicalNot));
        else if (op == MathOp::Minus)
            m_builder.addOperator(vlx::code(MathOp::UnaryMinus));
        else if (op == MathOp::BitwiseNot)
            m_builder.addOperator(vlx::code(MathOp::BitwiseNot));
        return true;
    }

    bool postfix()
    {
        if (accept(MathOp::LeftParen)) {
            if (!assignment()) {
                operandFails();
                return false;
            }
            if (!expect(MathOp::RightParen))
                return false;
        } else if (!primary()) {
            return false;
        }
        // Units bind tighter than a sign: in "-5[m]" they are added to 5 before the minus is
        // emitted. They may follow a parenthesis as well as a primary, and several in a row are
        // added from left to right.
        while (accept(MathOp::Units)) {
            const String units = currentText();
            const SourceView span = m_lexer.currentSpan();
            m_builder.addUnits(units, offsetOf(span), m_info);
            record(span, units, MathOp::Units);
        }
        return true;
    }

    bool primary()
    {
        switch (kind()) {
        case MathOp::Real:
            m_lexer.advance();
            return real();
        case MathOp::Integer:
        case MathOp::Unsigned:
            m_lexer.advance();
            return integer();
        case MathOp::Variable: {
            m_lexer.advance();
            const String name = currentText();
            const SourceView span = m_lexer.currentSpan();
            m_builder.addVariable(name, offsetOf(span), m_info);
            record(span, name, MathOp::Variable);
            return true;
        }
        case MathOp::InputVariable:
            m_lexer.advance();
            return inputVariable();
        case MathOp::SingleQuotedString: {
            m_lexer.advance();
            const String name = currentText();
            const SourceView span = m_lexer.currentSpan();
            if (name.empty()) {
                fail("Empty channel reference", span);
                return false;
            }
            m_builder.addChannel(name, offsetOf(span), m_info);
            record(span, name, MathOp::Channel);
            return true;
        }
        case MathOp::Identifier:
            m_lexer.advance();
            return identifier();
        case MathOp::Layer:
            m_lexer.advance();
            return layer();
        // Returns without a report, because only the caller knows whether an operand was required:
        // after a final ";" its absence is fine. Double-quoted text has no case above and so is no
        // operand.
        default:
            return false;
        }
    }

    bool real()
    {
        const std::string_view text = MathLexer::text(m_lexer.current());
        const std::string bytes = literalBytes(text);
        char* end = nullptr;
        // A trailing "f" needs no removal: for "2.5f" the conversion stops at the suffix and gives
        // 2.5.
        const double value = ::strtod_l(bytes.c_str(), &end, classicLocale());
        if (end == bytes.c_str())
            fail("Invalid number: " + std::string(text), m_lexer.currentSpan());
        m_builder.addReal(value);
        return true;
    }

    bool integer()
    {
        const MathOp literalKind = m_lexer.current().kind;
        const std::string_view text = MathLexer::text(m_lexer.current());
        const std::string bytes = literalBytes(text);
        char* end = nullptr;
        errno = 0;
        const unsigned long long value =
            ::strtoull_l(bytes.c_str(), &end, isHexadecimal(bytes) ? 16 : 10, classicLocale());
        // A literal beyond 64 bits is refused rather than read as the largest value.
        if (end == bytes.c_str() || errno == ERANGE) {
            fail("Invalid integer: " + std::string(text), m_lexer.currentSpan());
            return false;
        }
        // Neither "u" nor "i" is a hexadecimal digit, so the last character tells a suffix
        // reliably. Without one, a value up to 9223372036854775807 is added as signed and a larger
        // one, such as 0xFFFFFFFFFFFFFFFF, as unsigned.
        const char last = text.back();
        if (literalKind == MathOp::Unsigned || last == 'u' || last == 'U')
            m_builder.addUnsigned(value);
        else if (last == 'i' || last == 'I' || value <= static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max()))
            m_builder.addInteger(static_cast<std::int64_t>(value));
        else
            m_builder.addUnsigned(value);
        return true;
    }

    bool inputVariable()
    {
        const std::string_view text = MathLexer::text(m_lexer.current());
        const SourceView span = m_lexer.currentSpan();
        const String name = currentText();
        // Noted before the index is checked, so the term list contains the variable even when its
        // number is refused.
        record(span, name, MathOp::InputVariable);
        const std::optional<std::int32_t> index = MathParser::inputIndexOf(text);
        if (!index) {
            // "$0" is reported twice; the more helpful message goes first because the first record
            // becomes the result.
            if (inputNumber(text) == 0ULL)
                fail("Invalid input variable: " + std::string(text) + ", must be $1 or greater.", span);
            fail("Invalid input variable: " + std::string(text), span);
            return false;
        }
        m_builder.addInputVariable(name, *index, offsetOf(span), m_info);
        return true;
    }

    bool identifier()
    {
        // A copy, because looking for "(" and parsing the arguments moves the lexer on and the
        // name is no longer the current token.
        const std::string nameText(MathLexer::text(m_lexer.current()));
        const String name = String::fromUtf8(nameText);
        const SourceView span = m_lexer.currentSpan();
        skipComments();
        // The parenthesis decides before the name does: "x(1)" is a call, although "x" alone is
        // the first input. A name that is neither call nor alias goes to the builder as a
        // constant.
        if (accept(MathOp::LeftParen)) {
            std::int32_t count = 0;
            if (call(count)) {
                m_builder.addFunctionCall(name, count, offsetOf(span), m_info);
                record(span, name, MathOp::FunctionCall, count);
                return true;
            }
            operandFails();
        }
        if (const std::optional<std::int32_t> alias = MathParser::inputIndexOf(nameText)) {
            m_builder.addInputVariable(name, *alias, offsetOf(span), m_info);
            record(span, name, MathOp::InputVariable);
            return true;
        }
        m_builder.addConstant(name, offsetOf(span), m_info);
        record(span, name, MathOp::Real);
        return true;
    }

    // The arguments after "(": false when one of them failed to parse.
    bool call(std::int32_t& count)
    {
        skipComments();
        if (accept(MathOp::RightParen))
            return true;
        if (!assignment())
            return false;
        ++count;
        for (;;) {
            skipComments();
            if (!accept(MathOp::Comma))
                break;
            if (!assignment())
                return false;
            ++count;
        }
        // A missing ")" has been reported by expect() already; returning false would only make
        // identifier() report once more.
        expect(MathOp::RightParen);
        return true;
    }

    // Emits the parenthesised expression, the Layer operator, the body and LeaveLayer: "layer(2) x
    // + 1" gives 2, Layer, x, 1, +, LeaveLayer. The body is a whole assignment(), so it takes in
    // the "+ 1" too.
    bool layer()
    {
        record(m_lexer.currentSpan(), currentText(), MathOp::Layer);
        if (!expect(MathOp::LeftParen))
            return false;
        if (!assignment()) {
            operandFails();
            return false;
        }
        if (!expect(MathOp::RightParen))
            return false;
        m_builder.addOperator(vlx::code(MathOp::Layer));
        if (!assignment()) {
            operandFails();
            return false;
        }
        m_builder.addOperator(vlx::code(MathOp::LeaveLayer));
        return true;
    }

    MathLexer& m_lexer;
    vlx::IMathProgramBuilder& m_builder;
    std::vector<vlx::MathTerm>* m_terms;
    const RCPtr<vlx::MathInfo>& m_info;
    std::int32_t m_depth = 0;
};

} // namespace

vlx::MathParseResult MathParser::parse(const String& text, vlx::IMathProgramBuilder& builder,
                                       std::vector<vlx::MathTerm>* terms, const RCPtr<vlx::MathInfo>& info)
{
    vlx::MathParseResult result;
    try {
        builder.begin(text);
        // Must outlive the reader and the lexer, whose views point into these bytes.
        const std::string utf8 = text.toUtf8();
        SourceReader reader{SourceView(std::string_view(utf8))};
        ListReporter reporter;
        MathLexer lexer(reader, &reporter);
        // The builder is fed while parsing goes on, so after a failure it has already received the
        // calls made up to that point.
        Parse(lexer, builder, terms, info).statements();
        if (!reporter.ok()) {
            result.ok = false;
            if (reporter.errors().empty()) {
                result.message = L"Unspecified Parse failure";
            } else {
                const Token& first = reporter.errors().front();
                result.errorOffset = clampOffset(first.location.offset);
                result.errorLength = clampOffset(first.location.length);
                result.message = String::fromUtf8(first.message);
            }
        }
    } catch (const Exception& error) {
        // An exception carries no place in the text, so the error is put on the first character.
        result = vlx::MathParseResult{false, 0, 1, error.message()};
    }
    return result;
}

std::optional<std::int32_t> MathParser::inputIndexOf(std::string_view text)
{
    static constexpr std::string_view Aliases = "xyzwXYZW";
    if (text.size() == 1) {
        const std::size_t alias = Aliases.find(text[0]);
        if (alias == std::string_view::npos)
            return std::nullopt;
        // Upper case repeats lower case four places later: "z" is found at 2 and "Z" at 6, and
        // both give index 2.
        return static_cast<std::int32_t>(alias % 4);
    }
    if (text.size() < 2 || text[0] != '$' || text.find_first_not_of("0123456789", 1) != std::string_view::npos)
        return std::nullopt;
    // The index is 32-bit: a larger number names no input and must not wrap to one.
    const std::optional<unsigned long long> number = inputNumber(text);
    if (!number || *number == 0 ||
        *number - 1 > static_cast<unsigned long long>(std::numeric_limits<std::int32_t>::max()))
        return std::nullopt;
    // Numbers in the text start at 1 and indices at 0: "$1" gives 0. "$2147483648" gives
    // 2147483647, the last index that fits, and "$2147483649" is refused above.
    return static_cast<std::int32_t>(*number - 1);
}

} // namespace kelm::parsers
