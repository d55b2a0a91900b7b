// What the display maths tests share: stored terms written and read as short texts ("in" an
// input, {x} a constant, any other number a code), a compile that collects terms, errors and
// text, the display's left-to-right reading of stored terms, and the tree read with precedence.
#pragma once

#include "maths/language/vlx_displayast.h"
#include "maths/language/vlx_displaybuilder.h"
#include "maths/language/vlx_mathprogrambuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace test {

inline std::string repeated(const std::string& text, int times)
{
    // A count of zero or less gives an empty string.
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

using namespace vlx::ObsidiaMath;
using kelm::String;

// Each input is written as "in" whatever its index, so equal texts do not prove that two lists use
// the same inputs. Compare the terms themselves for that.
inline std::string termsText(const std::vector<FormulaTerm>& terms)
{
    std::string out;
    for (const FormulaTerm& t : terms) {
        if (!out.empty())
            out += ' ';
        // An input's index is its code negated: 0 is the first input, -1 the second.
        if (t.code <= 0) {
            out += "in";
        } else if (t.code == ConstantTerm) {
            char text[40];
            // %g keeps six significant digits, so 0.12345678 is written as {0.123457}.
            std::snprintf(text, sizeof text, "{%g}", t.value);
            out += text;
        } else {
            out += std::to_string(t.code);
        }
    }
    return out;
}

inline std::vector<FormulaTerm> termsOf(const std::string& text)
{
    std::vector<FormulaTerm> terms;
    std::istringstream in(text);
    std::string word;
    // Inputs are numbered in order of appearance: "in 1 in" gives the codes 0, 1 and -1. A text
    // therefore cannot use the same input twice.
    std::int32_t inputs = 0;
    // stod stops at the closing brace, so the brace needs no trimming. A word that is neither
    // "in", a constant nor a number makes stoi throw.
    while (in >> word) {
        if (word == "in")
            terms.push_back({-inputs++, 0});
        else if (word.front() == '{')
            terms.push_back({ConstantTerm, std::stod(word.substr(1))});
        else
            terms.push_back({std::stoi(word), 0});
    }
    return terms;
}

// The terms are collected even when there are errors, but text stays empty then, so look at errors
// before comparing text.
struct Compiled
{
    vlx::MathParseResult result;
    std::vector<vlx::MathParseResult> errors;
    std::vector<FormulaTerm> terms;
    std::string text;
};

inline Compiled compile(const std::string& formula, bool names = false, bool exact = false)
{
    AstContext context;
    if (names)
        context.allowChannelNames();
    Compiled out;
    out.result = compileDisplayMaths(String::fromUtf8(formula), context, nullptr);
    out.errors = context.errors();
    context.toTerms(out.terms);
    if (out.errors.empty()) {
        String text;
        context.toText(text, nullptr, exact);
        out.text = text.toUtf8();
    }
    return out;
}

inline std::string message(const std::vector<vlx::MathParseResult>& errors)
{
    return errors.empty() ? std::string() : errors.front().message.toUtf8();
}

// The display's reading of stored terms: left to right, a sign only where a group starts.
class DisplayEvaluator
{
public:
    // Returned by run for a formula that the reading rejects. A formula whose real result is
    // 2147483647 cannot be told apart from it.
    static constexpr double Error = 2147483647.0;
    // Both vectors are held by reference and must outlive the evaluator, so do not pass
    // temporaries.
    DisplayEvaluator(const std::vector<FormulaTerm>& terms, const std::vector<double>& inputs)
        : m_terms(terms), m_inputs(inputs)
    {
    }
    double run()
    {
        // Only runtime_error, which fail throws, becomes Error. An input index beyond the given
        // values throws std::out_of_range, a logic_error, and that passes on to the caller.
        try {
            std::size_t end = 0;
            const double v = group(0, end, true);
            return v;
        } catch (const std::runtime_error&) {
            return Error;
        }
    }

private:
    // What was read last in the group: nothing yet, a leading minus, an operator that waits for
    // its right side, or a complete value.
    enum class State { Start, Unary, Operator, Operand };

    // Reads one group from pos and puts the position after it into next. There is no precedence,
    // as v takes in each operand at once: 2 + 3 * 4 gives 5, then 20. An empty group gives 0.
    double group(std::size_t pos, std::size_t& next, bool top)
    {
        double v = 0;
        int pending = 0;
        State s = State::Start;
        // Takes x into v as the state demands and leaves the state at Operand. A leading minus
        // covers just the first operand, so -3 + 4 is 1. Two operands in a row fail.
        const auto combine = [&](double x) {
            switch (s) {
            case State::Start: v = x; break;
            case State::Unary: v = -x; break;
            case State::Operator:
                if (pending == 1) v += x;
                else if (pending == 2) v -= x;
                else if (pending == 3) v *= x;
                else if (pending == 4) {
                    if (x == 0)
                        fail();
                    v /= x;
                } else v = std::pow(v, x);
                break;
            case State::Operand: fail();
            }
            s = State::Operand;
        };
        // Codes that no branch below handles, such as 8 and 9, are passed over without changing
        // the state.
        while (pos < m_terms.size()) {
            const FormulaTerm t = m_terms[pos++];
            if (t.code == ConstantTerm) {
                combine(t.value);
            } else if (t.code <= 0) {
                combine(m_inputs.at(static_cast<std::size_t>(-t.code)));
            } else if (t.code >= 1 && t.code <= 4) {
                // Minus is a sign at the start of a group and nowhere else. After another operator
                // it fails, so 1 * -2 needs brackets around the -2.
                if (s == State::Start && t.code == 2)
                    s = State::Unary;
                else if (s == State::Operand) {
                    pending = t.code;
                    s = State::Operator;
                } else
                    fail();
            } else if (t.code == 5) {
                if (s == State::Operand)
                    fail();
                // pos serves as both start and result: the start is passed by value, so the inner
                // group can write the end back into the same variable.
                combine(group(pos, pos, false));
            } else if (t.code == 6 || t.code == 7) {
                if (top || s == State::Unary || s == State::Operator)
                    fail();
                // Tells the caller whether a closing bracket (6) or a separator (7) ended the
                // group. Each nested group that returns sets it, so the loop for min and max never
                // sees an old value.
                lastEnd = t.code;
                next = pos;
                return v;
            } else if ((t.code >= 10 && t.code <= 16) || (t.code >= 18 && t.code <= 26)) {
                if (pos >= m_terms.size() || m_terms[pos].code != 5)
                    fail();
                ++pos;
                double x = group(pos, pos, false);
                if (t.code == 25 || t.code == 26) {
                    // Each separator announces one more argument, and the group read for it
                    // updates lastEnd, which ends the loop at the closing bracket.
                    while (lastEnd == 7) {
                        const double y = group(pos, pos, false);
                        x = t.code == 25 ? std::min(x, y) : std::max(x, y);
                    }
                    combine(x);
                } else if (t.code == 18) {
                    // Power is read as an operator whose exponent stands in brackets: an input of
                    // 3 followed by 18 5 {2} 6 gives 9. At the start of a group the base is the
                    // initial 0 of v.
                    pending = 18;
                    s = s == State::Start ? State::Operator : s == State::Operand ? State::Operator : s;
                    combine(x);
                } else {
                    combine(apply(t.code, x));
                }
            } else if (t.code == 17) {
                // Pi has ten digits here, about 4e-10 above the double nearest to pi, so compare
                // with a tolerance.
                combine(3.141592654);
            }
        }
        // A nested group has to end with 6 or 7. Only the outermost one may end by running out of
        // terms.
        if (!top)
            fail();
        next = pos;
        return v;
    }
    static double apply(int c, double x)
    {
        switch (c) {
        case 10: return std::acos(x);
        case 11: return std::asin(x);
        case 12: return std::atan(x);
        case 13: return std::cos(x);
        case 14: return std::exp(x);
        case 15: return std::log(x);
        case 16: return std::log10(x);
        case 19: return std::sin(x);
        case 20: return x * x;
        case 21: return std::sqrt(x);
        case 22: return std::tan(x);
        case 23: return std::fabs(x);
        // Code 24 is the one that gets here: it passes the range check in group but has no
        // function.
        default: fail();
        }
    }
    [[noreturn]] static void fail() { throw std::runtime_error("error"); }

    const std::vector<FormulaTerm>& m_terms;
    const std::vector<double>& m_inputs;
    int lastEnd = 0;
};

// The tree with ordinary precedence.
inline double evaluateTree(const AstNode& n, const std::vector<double>& inputs)
{
    // Precedence lies in the shape of the tree, so no order is worked out here: 2 + (3 * 4) gives
    // 14, where the display's reading of the same terms gives 20.
    const auto at = [&](std::size_t i) { return evaluateTree(*n.children.at(i), inputs); };
    switch (n.kind) {
    case 3: return -at(0);
    case 6: return at(0) + at(1);
    case 7: return at(0) - at(1);
    case 8: return at(0) * at(1);
    // Division by zero follows floating point and gives an infinity or NaN, while DisplayEvaluator
    // returns Error for it.
    case 9: return at(0) / at(1);
    case 13: return std::pow(at(0), at(1));
    case 25: case 26: case 27: return n.toF64();
    case 32: return inputs.at(n.value);
    case 33: {
        std::vector<double> args;
        for (std::size_t i = 0; i < n.children.size(); ++i)
            args.push_back(at(i));
        // min and max need at least one argument, since the iterator is dereferenced without a
        // check.
        if (n.name == L"min") return *std::min_element(args.begin(), args.end());
        if (n.name == L"max") return *std::max_element(args.begin(), args.end());
        if (n.name == L"abs") return std::fabs(args.at(0));
        if (n.name == L"sqrt") return std::sqrt(args.at(0));
        if (n.name == L"sin") return std::sin(args.at(0));
        break;
    }
    default: break;
    }
    // The failure is not fatal: the test is marked as failed, and evaluation goes on with 0.
    // Function names not listed above end here too, as kind 33.
    ADD_FAILURE() << "no evaluation for kind " << n.kind;
    return 0;
}

} // namespace test
