// Stored display formulas from both ends, chosen by the input's first byte (even: terms, odd:
// text). Terms: the stored-formula reader on any term sequence may refuse only with a maths
// exception, and a formula it reads, printed exactly and compiled again as display maths, must
// compile to terms that, stored and read back, print and compile to the very same terms.
// Text: whatever display maths compiles, its stored terms must carry: they read back, and the
// formula read compiles again, unrefused, to the same terms.
#include "fuzz_support.h"

#include "maths/language/vlx_displaybuilder.h"
#include "maths/language/vlx_displayprinter.h"
#include "maths/language/vlx_formulareader.h"
#include "maths/language/vlx_mathexception.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace vlx::ObsidiaMath;

// Each term is one byte of code (0 to 3 an input, 255 a constant from the next byte) so short
// inputs reach the grammar's every branch.
std::vector<FormulaTerm> termsOf(const std::uint8_t* data, std::size_t size)
{
    std::vector<FormulaTerm> terms;
    std::int32_t inputs = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t c = data[i];
        if (c < 4)
            terms.push_back({-(inputs++ % 256), 0});
        else if (c == 255 && i + 1 < size)
            terms.push_back({ConstantTerm, static_cast<double>(data[++i]) / 4.0});
        else
            terms.push_back({c, 0});
    }
    return terms;
}

// A setup keeps every input as code 0 and numbers them by appearance when it reads them.
std::vector<FormulaTerm> stored(std::vector<FormulaTerm> terms)
{
    std::int32_t inputs = 0;
    for (FormulaTerm& term : terms) {
        if (term.code <= 0)
            term.code = -inputs++;
    }
    return terms;
}

// Folding may leave a not-a-number constant, which equals no double, not even itself.
bool sameTerms(const std::vector<FormulaTerm>& a, const std::vector<FormulaTerm>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const FormulaTerm& x, const FormulaTerm& y) {
        return x.code == y.code && (x.value == y.value || (std::isnan(x.value) && std::isnan(y.value)));
    });
}

std::string describe(const std::vector<FormulaTerm>& terms)
{
    std::string out;
    for (const FormulaTerm& term : terms)
        out += (term.code == ConstantTerm ? "{" + std::to_string(term.value) + "}" : std::to_string(term.code)) + " ";
    return out;
}

bool readText(const std::vector<FormulaTerm>& terms, kelm::String& out)
{
    SensorInfoRecord record;
    record.terms = terms;
    AstContext context;
    try {
        if (!FormulaTermReader::readFormula(record, context).ok)
            return false;
        context.toText(out, nullptr, true);
    } catch (const vlx::MathVMException&) {
        return false;
    }
    return true;
}

// The terms of a printed formula; false when display maths refuses it.
bool compiledTerms(const kelm::String& text, std::vector<FormulaTerm>& terms)
{
    AstContext compiled;
    const vlx::MathParseResult result = compileDisplayMaths(text, compiled, nullptr);
    FUZZ_CHECK(result.ok, "the printed formula does not parse: " + text.toUtf8() + " : " + result.message.toUtf8());
    if (!compiled.errors().empty())
        return false;
    try {
        compiled.toTerms(terms);
    } catch (const vlx::MathVMException&) {
        return false;
    }
    return true;
}

// A PI call reads back as PI, which compiles to the constant: the same number.
std::vector<FormulaTerm> piAsConstant(const std::vector<FormulaTerm>& terms)
{
    constexpr std::int32_t Pi = 17;
    std::vector<FormulaTerm> out;
    for (std::size_t i = 0; i < terms.size(); ++i) {
        if (terms[i].code == Pi && i + 2 < terms.size() && terms[i + 1].code == 5 && terms[i + 2].code == 6) {
            out.push_back({ConstantTerm, 3.141592653589793});
            i += 2;
        } else {
            out.push_back(terms[i]);
        }
    }
    return out;
}

void compiledText(const std::uint8_t* data, std::size_t size)
{
    const kelm::String text = kelm::String::fromUtf8(std::string(reinterpret_cast<const char*>(data), size));
    AstContext context;
    if (!compileDisplayMaths(text, context, nullptr).ok || !context.errors().empty())
        return;
    std::vector<FormulaTerm> terms;
    try {
        context.toTerms(terms);
    } catch (const vlx::MathVMException&) {
        // An operator the display has none for: refused when stored.
        return;
    }
    if (terms.empty())
        return;
    terms = stored(terms);
    kelm::String reread;
    FUZZ_CHECK(readText(terms, reread), "the compiled terms of " + text.toUtf8() + " do not read back: " + describe(terms));
    std::vector<FormulaTerm> again;
    FUZZ_CHECK(compiledTerms(reread, again),
               "the formula " + text.toUtf8() + " compiled, and read back as " + reread.toUtf8() + " it is refused");
    FUZZ_CHECK(sameTerms(stored(again), piAsConstant(terms)), "the formula " + text.toUtf8() + " reads back as " +
                                                                  reread.toUtf8() + ", other terms: " + describe(terms) +
                                                                  "/ " + describe(again));
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    std::vector<Bytes> terms = {
        Bytes{0, 1, 5, 0, 3, 255, 8, 6}, Bytes{255, 4, 2, 255, 8, 2, 255, 12}, Bytes{19}, Bytes{25, 5, 255, 4, 6},
        Bytes{40, 5, 255, 2, 0, 6}, Bytes{2, 5, 255, 4, 1, 255, 8, 6}, Bytes{0, 18, 5, 255, 8, 6}, Bytes{17, 5, 6},
        Bytes{41, 255, 4, 5, 0, 3, 0, 6}, Bytes{43, 5, 42, 2, 0, 6}, Bytes{255, 4, 4, 255, 0}};
    std::vector<Bytes> out;
    for (const Bytes& seed : terms) {
        out.push_back({0});
        out.back().insert(out.back().end(), seed.begin(), seed.end());
    }
    const char* const texts[] = {
        "$1 + $2 * $3 - ($4 - $5) / x ** 2", "clamp($1, 0, 10) + sgn($2) * ($3 >= $4) && !w",
        "2 * derivative(filter_avg($2, 3), 0.5) + integrate($1 + $2, 1) - integrate_lap(Y)",
        "min(max($1, PI()), sqrt(abs(-$2)), near($1, $2, 0.5))", "$1 ** sin($2) ** -$3",
        // A history call over a window that is not constant.
        "derivative($1, $2)",
        // Calls whose arguments the stored form cannot carry, and more than one expression.
        "sin($1, $2)", "min($1)", "PI(1)", "integrate()", "1; 2"};
    for (const char* text : texts)
        out.push_back(selectedSeed(1, text));
    // More input terms than the stored form has reference rows, written out and by emulation.
    std::string sum = "$1";
    for (int i = 1; i < 65; ++i)
        sum += "+$1";
    out.push_back(selectedSeed(1, sum));
    out.push_back(selectedSeed(1, "sgn(sgn(sgn(sgn(sgn(sgn(sgn($1)))))))"));
    // Each nested sgn copies its argument: forty levels must be refused before they fill memory.
    std::string nested;
    for (int i = 0; i < 40; ++i)
        nested += "sgn(";
    out.push_back(selectedSeed(1, nested + "1" + std::string(40, ')')));
    return out;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    if ((data[0] & 1) != 0) {
        compiledText(data + 1, size - 1);
        return 0;
    }
    const std::vector<FormulaTerm> terms = termsOf(data + 1, size - 1);
    kelm::String text;
    if (!readText(terms, text) || text.isEmpty())
        return 0;
    try {
        kelm::String flat;
        termsToText(terms, nullptr, flat);
    } catch (const vlx::MathVMException&) {
    }
    std::vector<FormulaTerm> first;
    if (!compiledTerms(text, first) || first.empty())
        return 0;
    first = stored(first);
    kelm::String reread;
    FUZZ_CHECK(readText(first, reread), "the compiled terms do not read back: " + text.toUtf8());
    std::vector<FormulaTerm> again;
    FUZZ_CHECK(compiledTerms(reread, again), "the formula read back is refused: " + reread.toUtf8());
    FUZZ_CHECK(sameTerms(again, first), "read, printed and compiled again, " + reread.toUtf8() + " gives other terms: " +
                                            describe(first) + "/ " + describe(again));
    return 0;
}
