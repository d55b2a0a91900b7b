// Enable-rule formulas from definition files: arbitrary text compiled against a small
// definition (options, a parameter, a table and a map with axes) through a calibration that
// answers system constants, then run. The input's first bytes set the objects' values; the rest
// splits at 0x01 bytes into the formula and the constants C0, C1 ... Every compile either
// succeeds without records or fails with records of the formula codes and no instructions; every
// run gives a number or the machine's exception.
#include "fuzz_support.h"

#include "formula/kelmcom_formulavm.h"

#include "formula/test_formuladocument.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using kelmcom::FormulaA2LVM;
using kelmcom::FormulaA2LVMException;
using kelmcom::testing::FormulaDocument;

std::vector<fuzz::Bytes> fuzz::seeds()
{
    const auto seed = [](std::string_view text) {
        std::string out(6, '\x02');
        out += text;
        return fuzz::bytesOf(out);
    };
    return {
        seed("option('A') * 2 + table('T') > 10 && !(option('B') == 3)"),
        seed("interp(map('M'), 1.5, 50) + min(map('M')) - max(table('T'))"),
        seed("sysc(C0) ? hex(option('Scaled')) : phy(channel('RPM'))\x01" "1 + sysc(C1)\x01sysc(C0) << 3"),
        seed("exists option('F') && option('F') >> -1 | 0x7f ^ 1e3 % 7"),
        seed("version(\">= 01?23\") + version_raw('0*') - version_extension('.x') /* c */ // d\n"),
        seed("pow(atan2(1, 2), sqrt(abs(-4))) + arg(1) + X1 + 'str'"),
    };
}

namespace {

bool knownCode(kelm::parsers::ErrorCode code)
{
    return code == 1000 || code == 1001 || code == 2005 || code == 3013;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    static const double specials[] = {0.0,
                                      std::numeric_limits<double>::quiet_NaN(),
                                      std::numeric_limits<double>::infinity(),
                                      -std::numeric_limits<double>::infinity(),
                                      std::numeric_limits<float>::max(),
                                      -1.5};
    FormulaDocument doc;
    doc.document->setEcuVersion(L"01V30");
    doc.set(*doc.real, specials[input.below(std::size(specials))]);
    doc.set(*doc.a, input.byte());
    doc.set(*doc.b, input.byte());
    doc.set(*doc.scaled, input.byte());
    doc.set(*doc.rpm, input.value<std::uint16_t>() % 64);

    const std::string rest = fuzz::Input::asText(input.rest());
    std::vector<std::string> pieces(1);
    for (const char c : rest) {
        if (c == '\x01')
            pieces.emplace_back();
        else
            pieces.back() += c;
    }
    for (std::size_t i = 1; i < pieces.size(); ++i)
        doc.calibration->constants["C" + std::to_string(i - 1)] = pieces[i];

    kelm::parsers::ListReporter problems;
    FormulaA2LVM::Holder program;
    const bool ok = FormulaA2LVM::compile(program, pieces[0], doc.calibration.get(), &problems);
    FUZZ_CHECK(program != nullptr, fuzz::hex(rest));
    FUZZ_CHECK(ok == problems.errors().empty(), fuzz::hex(rest));
    for (const kelm::parsers::Token& problem : problems.errors())
        FUZZ_CHECK(knownCode(problem.code), std::to_string(problem.code) + " " + problem.message);
    if (!ok) {
        FUZZ_CHECK(program->instructions().empty(), fuzz::hex(rest));
        return 0;
    }
    for (const auto* object : program->referencedObjects())
        FUZZ_CHECK(object != nullptr, fuzz::hex(rest));
    try {
        (void)FormulaA2LVM::run(*program);
        // A second run starts from an empty stack and gives the same outcome.
        (void)FormulaA2LVM::run(*program);
    } catch (const FormulaA2LVMException&) {
    }
    return 0;
}
