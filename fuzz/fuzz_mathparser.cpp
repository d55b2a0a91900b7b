// The maths parser on any text: it must return a result whose place lies inside the text, end
// a successful stream with exactly one end-of-statements code, keep every term inside the text,
// and hand the builder a postfix stream that adds up. A successful stream, printed back as
// fully parenthesised text, must parse to the same stream again.
#include "fuzz_support.h"

#include "maths/language/kelm_mathparser.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using kelm::String;

// Arrives through addOperator after the last statement; Printer then turns its stack into the
// finished text.
constexpr std::int32_t End = 53;
// Longer texts could print back deeper than the parser's nesting cap.
constexpr std::size_t RoundTripLimit = 256;

// Parentheses around every operand fix the grouping, so the printer needs no precedence rules: a +
// b * c prints as (a) + ((b) * (c)).
std::string wrap(const std::string& text)
{
    return "(" + text + ")";
}

// Backslashes and single quotes get a backslash in front, or the name would end early or change
// when read back: it's becomes 'it\'s'.
std::string quoted(const std::string& name)
{
    std::string out = "'";
    for (const char c : name) {
        if (c == '\\' || c == '\'')
            out += '\\';
        out += c;
    }
    return out + "'";
}

// The operator code is the index. "-" stands twice, at 3 as the prefix sign and at 7 as
// subtraction. The null entries, and codes outside the table, give null, which addOperator treats
// as a failure.
const char* operatorText(std::int32_t code)
{
    static const char* const texts[] = {
        nullptr, nullptr, nullptr, "-", "!", "~", "+", "-", "*", "/", "<<", ">>", "%", "**", "&", "|", "^", "&&",
        "||", "==", "!=", ">", "<", ">=", "<=", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "=", "+=", "-=", "*=", "/=", "<<=", ">>=", "%=", "&=",
        "|=", "^="};
    return code >= 0 && code < static_cast<std::int32_t>(std::size(texts)) ? texts[code] : nullptr;
}

// Records the calls without offsets and rebuilds a text that must read the same.
class Printer : public vlx::IMathProgramBuilder
{
public:
    // Neither call resets the recorded state, so one Printer serves one parse only.
    void begin(const String&) override {}
    void clear() override {}
    // Operands arrive before their operator, so each operator pops its texts and pushes one
    // combined text. Codes 51 to 53 lie beyond the operator table and must be handled before the
    // lookup.
    void addOperator(std::int32_t code) override
    {
        calls.push_back("op " + std::to_string(code));
        if (code == End) {
            // At the end the stack holds one text per statement, in source order. An empty stack,
            // or a selector still waiting for its body, means the stream doesn't add up.
            ++ends;
            if (stack.empty() || !selectors.empty())
                broken = true;
            std::string text;
            for (const std::string& statement : stack)
                text += (text.empty() ? "" : "; ") + statement;
            printed = text;
            stack.clear();
            return;
        }
        // The selector is complete before the body begins, so it moves to a stack of its own until
        // code 52 joins the two. Being a stack, it lets a layer sit inside another layer's body.
        if (code == 51) {
            selectors.push_back(pop());
            return;
        }
        if (code == 52) {
            const std::string body = pop();
            if (selectors.empty()) {
                broken = true;
                return;
            }
            stack.push_back("layer(" + selectors.back() + ") " + wrap(body));
            selectors.pop_back();
            return;
        }
        const char* op = operatorText(code);
        FUZZ_CHECK(op != nullptr, "an operator code the parser never emits: " + std::to_string(code));
        if (code >= 3 && code <= 5) {
            stack.push_back(op + wrap(pop()));
            return;
        }
        // The right operand was pushed last and comes off first; swapping these two pops would
        // turn a - b into b - a.
        const std::string right = pop();
        const std::string left = pop();
        stack.push_back(wrap(left) + " " + op + " " + wrap(right));
    }
    void addInteger(std::int64_t value) override
    {
        calls.push_back("int " + std::to_string(value));
        char text[40];
        // Printing the bit pattern in hexadecimal avoids a minus sign, which would read back as a
        // separate operator: -1 becomes 0xffffffffffffffffi.
        std::snprintf(text, sizeof text, "0x%llxi", static_cast<unsigned long long>(value));
        stack.push_back(text);
    }
    void addUnsigned(std::uint64_t value) override
    {
        calls.push_back("uns " + std::to_string(value));
        stack.push_back(std::to_string(value) + "u");
    }
    void addReal(double value) override
    {
        char text[40];
        // Seventeen significant digits identify any finite double exactly, so equal text in the
        // call log means equal value. An infinity or NaN has no numeral to print, so it rules out
        // the round trip.
        std::snprintf(text, sizeof text, "%.17g", value);
        calls.push_back(std::string("real ") + text);
        if (!std::isfinite(value))
            printable = false;
        stack.push_back(text);
    }
    void addChannel(const String& name, std::int32_t, const kelm::RCPtr<vlx::MathInfo>&) override
    {
        named("chan", name);
        stack.push_back(quoted(name.toUtf8()));
    }
    // Units apply to the value on top of the stack, so a second pair wraps the first: 'x' [a] [b]
    // prints as (('x') [a]) [b].
    void addUnits(const String& units, std::int32_t, const kelm::RCPtr<vlx::MathInfo>&) override
    {
        named("units", units);
        stack.push_back(wrap(pop()) + " [" + units.toUtf8() + "]");
    }
    void addVariable(const String& name, std::int32_t, const kelm::RCPtr<vlx::MathInfo>&) override
    {
        named("var", name);
        stack.push_back(name.toUtf8());
    }
    void addInputVariable(const String& name, std::int32_t index, std::int32_t, const kelm::RCPtr<vlx::MathInfo>&) override
    {
        FUZZ_CHECK(index >= 0, "a negative input index");
        named("input", name);
        // Extends the entry named() has just added, so the same name with another index counts as
        // a different call.
        calls.back() += " " + std::to_string(index);
        stack.push_back(name.toUtf8());
    }
    void addFunctionCall(const String& name, std::int32_t count, std::int32_t, const kelm::RCPtr<vlx::MathInfo>&) override
    {
        FUZZ_CHECK(count >= 0, "a negative argument count");
        named("call", name);
        calls.back() += " " + std::to_string(count);
        std::vector<std::string> arguments;
        // Arguments pop last to first, and inserting at the front restores their order. A count of
        // 0 pops nothing and prints f().
        for (std::int32_t i = 0; i < count; ++i)
            arguments.insert(arguments.begin(), pop());
        std::string text = name.toUtf8() + "(";
        for (std::size_t i = 0; i < arguments.size(); ++i)
            text += (i == 0 ? "" : ", ") + wrap(arguments[i]);
        stack.push_back(text + ")");
    }
    void addConstant(const String& name, std::int32_t, const kelm::RCPtr<vlx::MathInfo>&) override
    {
        named("const", name);
        stack.push_back(name.toUtf8());
    }

    // The record that is compared between the first parse and the reparse; the texts on the stack
    // serve only to build the print.
    std::vector<std::string> calls;
    std::vector<std::string> stack;
    std::vector<std::string> selectors;
    std::string printed;
    int ends = 0;
    bool printable = true;
    // An operation without its operands; only a failed parse may leave such a stream.
    bool broken = false;

private:
    void named(const char* what, const String& name) { calls.push_back(std::string(what) + " " + name.toUtf8()); }

    // On an empty stack it marks the stream broken and supplies a placeholder, so recording can
    // continue. Whether that matters is decided in parseChecked, once the parse result is known.
    std::string pop()
    {
        if (stack.empty()) {
            broken = true;
            return "0";
        }
        std::string top = std::move(stack.back());
        stack.pop_back();
        return top;
    }
};

vlx::MathParseResult parseChecked(const std::string& utf8, Printer& printer)
{
    const String text = String::fromUtf8(utf8);
    // Measured after the conversion to String and back, since invalid UTF-8 can change length on
    // the way; offsets are checked against this size, not the raw input's.
    const auto size = static_cast<std::int64_t>(text.toUtf8().size());
    std::vector<vlx::MathTerm> terms;
    const vlx::MathParseResult result = kelm::parsers::MathParser::parse(text, printer, &terms, nullptr);
    // The length is widened to 64 bits so the sum can't overflow. An empty text counts as one
    // long, which leaves room for an error of length 1 at offset 0.
    FUZZ_CHECK(result.errorOffset >= 0 && result.errorLength >= 0 && result.errorOffset + std::int64_t{result.errorLength} <= std::max<std::int64_t>(size, 1),
               "the error's place lies outside the text");
    FUZZ_CHECK(result.ok == result.message.empty(), "a failure without a message, or a success with one");
    FUZZ_CHECK(printer.ends == (result.ok ? 1 : 0), "the end of the statements reported wrongly");
    FUZZ_CHECK(!result.ok || !printer.broken, "a successful parse built an inconsistent stream");
    // Terms are checked after a failed parse too, so those collected before the error must also
    // lie inside the text.
    for (const vlx::MathTerm& term : terms)
        FUZZ_CHECK(term.start >= 0 && term.start <= term.end && term.end <= size, "a term outside the text");
    return result;
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {bytesOf("1 + 2 * 3 ** 4 / 5 % 6 - -x"),
            bytesOf("$a = 'Engine Speed' [rpm] [km/h]; $b += sin(x, 2, f()) # note\n$b"),
            bytesOf("layer($1) (a << 2 >> 3 & 4 | 5 ^ 6 && !7 || ~8 == 9 != 10 < 11 <= 12 > 13 >= 14)"),
            bytesOf("0x1Fu + 0xee + 12i + 12u + 1.5e+3f + 0xFFFFFFFFFFFFFFFF + PI * true"),
            bytesOf("'\\'q\\\\\\n' + \"text\" + @x + $speed <<= 1; x >>= 2; y &= 3; z |= 4; w ^= 5"),
            bytesOf("((((((((((1))))))))))"), bytesOf("1 2"), bytesOf("f(1,)"), bytesOf("[]"), bytesOf("$0"),
            bytesOf("'\xC3\x96l' + \xFF\xFE [\xE2\x82\xAC]")};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    Printer first;
    const vlx::MathParseResult result = parseChecked(text, first);
    // The limit applies to the input's size; the print with its added parentheses may be much
    // longer.
    if (!result.ok || !first.printable || size > RoundTripLimit)
        return 0;
    // Whatever parsed must have built a consistent stream: parse its print strictly.
    Printer again;
    const vlx::MathParseResult reparsed = parseChecked(first.printed, again);
    FUZZ_CHECK(reparsed.ok, "the printed text does not parse: " + first.printed + " : " + reparsed.message.toUtf8());
    // Compares the recorded calls, not the texts, so a lost suffix, a changed grouping or a
    // swapped operand shows up here.
    FUZZ_CHECK(again.calls == first.calls, "the printed text parses differently: " + first.printed);
    return 0;
}
