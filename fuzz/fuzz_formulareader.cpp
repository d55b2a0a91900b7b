// The stored-formula reader on any term sequence: it may refuse only with a maths exception, and
// a formula it reads, printed exactly and compiled again as display maths, must compile to
// terms that, stored and read back, print and compile to the very same terms.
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

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {Bytes{0, 1, 5, 0, 3, 255, 8, 6}, Bytes{255, 4, 2, 255, 8, 2, 255, 12}, Bytes{19}, Bytes{25, 5, 255, 4, 6},
            Bytes{40, 5, 255, 2, 0, 6}, Bytes{2, 5, 255, 4, 1, 255, 8, 6}, Bytes{0, 18, 5, 255, 8, 6}, Bytes{17, 5, 6},
            Bytes{41, 255, 4, 5, 0, 3, 0, 6}, Bytes{43, 5, 42, 2, 0, 6}, Bytes{255, 4, 4, 255, 0}};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<FormulaTerm> terms = termsOf(data, size);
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
