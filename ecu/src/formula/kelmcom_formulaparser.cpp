#include "formula/kelmcom_formulaparser.h"

#include "formula/kelmcom_formulavm.h"
#include "model/kelmcom_calibrationinterface.h"
#include "model/kelmcom_kyn.h"
#include "model/kelmcom_metaobject.h"

#include "base/kelm_string.h"
#include "xml/kelm_versionrange.h"

#include <charconv>
#include <limits>
#include <system_error>

namespace kelm::parsers::lang_formula_a2l {

using kelmcom::FormulaA2LVM;
using kelmcom::formula::Instruction;

namespace {

// The binary levels from the lowest precedence up; each is left-associative.
constexpr int BinaryLevels = 10;

int levelOf(Symbol symbol)
{
    switch (symbol) {
    case LogicalOr: return 0;
    case LogicalAnd: return 1;
    case BitOr: return 2;
    case Xor: return 3;
    case And: return 4;
    case EqOp:
    case NeOp: return 5;
    case LtOp:
    case LeOp:
    case GtOp:
    case GeOp: return 6;
    case ShiftLeft:
    case ShiftRight: return 7;
    case Plus:
    case Minus: return 8;
    case Star:
    case Slash:
    case Percent: return 9;
    default: return -1;
    }
}

// Literal texts are converted from at most this many characters.
constexpr std::size_t MaxLiteralLength = 63;

// The number the text begins with, in the classic form whatever the locale; false when no
// character was taken.
bool leadingNumber(std::string_view text, std::chars_format format, double& value)
{
    const char* first = text.data();
    const char* last = first + text.size();
    const auto [end, error] = std::from_chars(first, last, value, format);
    if (end == first)
        return false;
    if (error == std::errc::result_out_of_range) {
        // Beyond the range of a double: a negative exponent underflows, anything else overflows.
        const std::string_view taken(first, static_cast<std::size_t>(end - first));
        const bool tiny = taken.find("e-") != std::string_view::npos || taken.find("E-") != std::string_view::npos;
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    }
    return true;
}

kelmcom::ObjectKind kindOf(Symbol keyword)
{
    switch (keyword) {
    case OptionReference: return kelmcom::KindOption;
    case TableReference: return kelmcom::KindTable;
    case MapReference: return kelmcom::KindMap;
    default: return kelmcom::KindParameter;
    }
}

} // namespace

Parser::Parser(FormulaA2LVM& program, kelmcom::ICalibration* calibration, Reporter* reporter)
    : m_program(program)
    , m_calibration(calibration)
    , m_definition(calibration != nullptr ? calibration->definition() : nullptr)
    , m_reporter(reporter)
{
}

bool Parser::parse(Lexer& lexer)
{
    if (expression(lexer, true))
        return true;
    fail(lexer);
    return false;
}

const Lexer::Token& Parser::peek(Lexer& lexer)
{
    while (lexer.token().kind == Comment && lexer.ok())
        lexer.nextToken();
    return lexer.token();
}

void Parser::advance(Lexer& lexer)
{
    lexer.nextToken();
    peek(lexer);
}

bool Parser::fail(Lexer& lexer)
{
    // The first problem ends the parse; only a failure nobody explained is the missing Expression.
    if (lexer.ok() && !m_reported) {
        const Lexer::Token& token = peek(lexer);
        m_reported = true;
        lexer.raiseExpectedSymbol(Expression, token.kind, token.view.text(), lexer.tokenLocation());
    }
    return false;
}

bool Parser::expect(Lexer& lexer, Symbol wanted)
{
    const Lexer::Token& token = peek(lexer);
    if (token.kind == wanted && lexer.ok()) {
        advance(lexer);
        return true;
    }
    if (lexer.ok() && !m_reported) {
        m_reported = true;
        lexer.raiseExpectedSymbol(wanted, token.kind, token.view.text(), lexer.tokenLocation());
    }
    return false;
}

void Parser::report(Lexer& lexer, ErrorCode code, const std::string& message, const Location& at)
{
    if (!lexer.ok() || m_reported)
        return;
    m_reported = true;
    lexer.reportError(parsers::Token{code, at, message});
}

bool Parser::expression(Lexer& lexer, bool counted)
{
    if (counted && m_depth >= MaxNesting) {
        report(lexer, errors::Syntax, "Expression nested too deeply", lexer.tokenLocation());
        return false;
    }
    const int depth = m_depth;
    if (counted)
        ++m_depth;
    bool ok = binary(lexer, 0);
    if (ok && peek(lexer).kind == Question) {
        advance(lexer);
        const std::size_t toElse = m_program.emit({JumpIfZero, 0});
        ok = expression(lexer, true) && expect(lexer, Colon);
        if (ok) {
            const std::size_t toEnd = m_program.emit({Jump, 0});
            m_program.patch(toElse, m_program.instructions().size());
            ok = expression(lexer, true);
            m_program.patch(toEnd, m_program.instructions().size());
        }
    }
    m_depth = depth;
    return ok;
}

bool Parser::binary(Lexer& lexer, int level)
{
    if (!unary(lexer))
        return false;
    for (;;) {
        const Symbol op = peek(lexer).kind;
        const int found = levelOf(op);
        if (found < level || !lexer.ok())
            return true;
        advance(lexer);
        // Operands of a higher level bind first; the same level loops, so it associates left.
        if (found + 1 < BinaryLevels ? !binary(lexer, found + 1) : !unary(lexer))
            return false;
        m_program.emit({op, 0});
    }
}

bool Parser::unary(Lexer& lexer)
{
    const Symbol kind = peek(lexer).kind;
    if (!lexer.ok())
        return false;
    if (kind == Bang || kind == Plus || kind == Minus) {
        if (m_depth >= MaxNesting) {
            report(lexer, errors::Syntax, "Expression nested too deeply", lexer.tokenLocation());
            return false;
        }
        advance(lexer);
        ++m_depth;
        const bool ok = unary(lexer);
        --m_depth;
        if (!ok)
            return false;
        if (kind == Bang)
            m_program.emit({LogicalNot, 0});
        else if (kind == Minus)
            m_program.emit({Negate, 0});
        return true;
    }
    if (kind == LeftParen) {
        advance(lexer);
        return expression(lexer, true) && expect(lexer, RightParen);
    }
    return primary(lexer);
}

bool Parser::primary(Lexer& lexer)
{
    const Lexer::Token& token = peek(lexer);
    const Location at = lexer.tokenLocation();
    const std::string text(token.view.text());
    switch (token.kind) {
    case DoubleLiteral:
    case IntLiteral: {
        double value = 0.0;
        const std::string_view cut = std::string_view(text).substr(0, MaxLiteralLength);
        const bool hex = token.kind == IntLiteral && cut.size() >= 2 && (cut[1] == 'x' || cut[1] == 'X');
        const bool taken = hex ? leadingNumber(cut.substr(2), std::chars_format::hex, value)
                               : leadingNumber(cut, std::chars_format::general, value);
        if (!taken) {
            report(lexer, errors::Syntax, "Invalid number: " + text, at);
            return false;
        }
        advance(lexer);
        m_program.emit(Instruction::number(value));
        return true;
    }
    case InputVariable: {
        std::uint64_t index = 0;
        if (text.size() > 1) {
            std::uint64_t number = 0;
            for (std::size_t i = 1; i < text.size(); ++i) {
                const auto digit = static_cast<std::uint64_t>(text[i] - '0');
                number = number > (std::numeric_limits<std::uint64_t>::max() - digit) / 10
                             ? std::numeric_limits<std::uint64_t>::max()
                             : number * 10 + digit;
            }
            if (number == 0) {
                report(lexer, errors::Syntax, "Invalid input variable: " + text, at);
                return false;
            }
            index = number - 1;
        }
        advance(lexer);
        m_program.emit({InputVariable, index});
        return true;
    }
    case Sysc:
        return includeConstant(lexer);
    case Exists: {
        advance(lexer);
        const Symbol keyword = peek(lexer).kind;
        if (keyword < OptionReference || keyword > ChannelReference || !lexer.ok()) {
            if (lexer.ok() && !m_reported) {
                m_reported = true;
                lexer.raiseExpectedSymbol(ObjectReference, keyword, lexer.token().view.text(), lexer.tokenLocation());
            }
            return false;
        }
        return reference(lexer, keyword, true);
    }
    case OptionReference:
    case TableReference:
    case MapReference:
    case ChannelReference:
        return reference(lexer, token.kind, false);
    case Identifier: {
        advance(lexer);
        if (peek(lexer).kind != LeftParen) {
            expect(lexer, ArgumentList);
            return false;
        }
        if (text == "version" || text == "version_raw" || text == "version_extension")
            return version(lexer, text);
        return call(lexer, text, at);
    }
    default:
        return false;
    }
}

bool Parser::quotedName(Lexer& lexer, std::string& name, Location& at)
{
    if (!expect(lexer, LeftParen))
        return false;
    const Lexer::Token& token = peek(lexer);
    if (token.kind != StringLiteral)
        return expect(lexer, StringLiteral);
    name = std::string(Lexer::text(token));
    at = lexer.tokenLocation();
    advance(lexer);
    return expect(lexer, RightParen);
}

bool Parser::reference(Lexer& lexer, Symbol keyword, bool existsOnly)
{
    advance(lexer);
    std::string name;
    Location at;
    if (!quotedName(lexer, name, at))
        return false;
    kelmcom::MetaObject* object =
        m_definition != nullptr ? m_definition->findItem(kindOf(keyword), kelm::String::fromUtf8(name)) : nullptr;
    if (existsOnly) {
        m_program.emit(Instruction::number(object != nullptr ? 1.0 : 0.0));
        return true;
    }
    if (object == nullptr) {
        report(lexer, kelmcom::formula::NotFound,
               std::string(symbolName(keyword)) + " not found: '" + name + "'", at);
        return false;
    }
    m_program.emit(Instruction::object(object));
    m_program.addReferenced(object);
    return true;
}

bool Parser::version(Lexer& lexer, const std::string& which)
{
    std::string range;
    Location at;
    if (!quotedName(lexer, range, at))
        return false;
    if (m_definition == nullptr)
        return true;
    const kelm::String version = which == "version"       ? m_definition->versionText()
                                 : which == "version_raw" ? m_definition->ecuVersion
                                                          : m_definition->versionSuffix();
    // A range that does not parse matches nothing; its problems are not the formula's.
    ListReporter rangeProblems;
    const kelm::VersionRangeExpr expression(range, &rangeProblems);
    const bool matched = rangeProblems.ok() && expression.matches(version.toUtf8());
    m_program.emit(Instruction::number(matched ? 1.0 : 0.0));
    return true;
}

bool Parser::call(Lexer& lexer, const std::string& name, const Location& at)
{
    const int number = kelmcom::formula::functionNumber(name);
    if (number < 0) {
        report(lexer, kelmcom::formula::NotFound, "Unknown function: " + name, at);
        return false;
    }
    advance(lexer);
    std::uint32_t count = 0;
    if (peek(lexer).kind != RightParen) {
        for (;;) {
            if (!expression(lexer, true))
                return false;
            if (count < std::numeric_limits<std::uint32_t>::max())
                ++count;
            if (peek(lexer).kind != Comma || !lexer.ok())
                break;
            advance(lexer);
        }
    }
    if (!expect(lexer, RightParen))
        return false;
    const auto function = static_cast<std::uint32_t>(number);
    const std::uint32_t wanted = kelmcom::formula::functionInfo(function).arguments;
    const bool atLeast = function == kelmcom::formula::FunctionInterp;
    if (count < wanted) {
        report(lexer, errors::Syntax, "Too few arguments for function: " + name, at);
        return false;
    }
    if (count > wanted && !atLeast) {
        report(lexer, errors::Syntax, "Too many arguments for function: " + name, at);
        return false;
    }
    m_program.emit(Instruction::call(function, count));
    return true;
}

bool Parser::includeConstant(Lexer& lexer)
{
    advance(lexer);
    if (!expect(lexer, LeftParen))
        return false;
    const Lexer::Token& token = peek(lexer);
    if (token.kind != Identifier)
        return expect(lexer, Identifier);
    const std::string name(token.view.text());
    const Location at = lexer.tokenLocation();
    advance(lexer);
    if (!expect(lexer, RightParen))
        return false;
    // A constant that names itself, directly or through others, is taken once.
    for (const std::string& open : m_including)
        if (open == name)
            return true;
    if (m_including.size() >= MaxIncludes || m_includeCount >= MaxTotalIncludes) {
        report(lexer, kelmcom::formula::Recursion, "Too many system constants included, possible infinite recursion",
               at);
        return false;
    }
    const std::string* found = m_calibration != nullptr ? m_calibration->systemConstant(name) : nullptr;
    const std::string body = found != nullptr ? *found : std::string();
    SourceReader reader;
    reader.pushText(std::vector<char>(body.begin(), body.end()), "sysc(" + name + ")");
    Lexer included(reader, m_reporter);
    m_including.push_back(name);
    ++m_includeCount;
    // The included text's own nesting counts; its inclusion is bounded by MaxIncludes instead.
    bool ok = expression(included, false);
    if (!ok)
        fail(included);
    m_including.pop_back();
    if (!included.ok())
        m_reported = true;
    return ok && !m_reported;
}

} // namespace kelm::parsers::lang_formula_a2l
