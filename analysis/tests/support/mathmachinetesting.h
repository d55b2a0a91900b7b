// What tests that run maths programs share: a function list with the machine's handlers, and
// programs compiled on in-memory log data and run sample by sample or in batches.
#pragma once

#include "inmemorylogdatasource.h"
#include "maths/language/vlx_constmathfunctionmodel.h"
#include "maths/language/vlx_mathinfo.h"
#include "maths/machine/vlx_mathmachine.h"
#include "maths/machine/vlx_mathprogram.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

namespace test {

// Every built-in record with its own handler; the rows that have none yet get one that keeps
// the stack as a call leaves it and gives NaN.
const kelm::RCPtrConst<vlx::ConstMathFunctionModel>& machineFunctionList();
// The built-in units and that list.
kelm::RCPtr<vlx::MathInfo> machineInfo();

// Parsed and compiled on the layers (by default one, on source; may be null for programs that
// read no channel). The parse and the compile must succeed; compile errors are thrown.
std::unique_ptr<vlx::MathProgram> compileProgram(const kelm::String& text,
                                                 const kelm::RCPtr<vlx::LogDataSource>& source = {},
                                                 std::vector<vlx::MathLayerInput> layers = {},
                                                 std::int32_t alignment = 0);
// The first value of one run for one sample of a program that reads no channel.
vlx::MathValue valueOf(const kelm::String& text);
// The message of the MathVMException that call throws, or "" when it throws none.
kelm::String mathError(const std::function<void()>& call);
// The message that compiling text, or running it for one sample, throws; "" when neither does.
kelm::String runError(const kelm::String& text);
// The values of count samples from first, run in batches of at most batch samples.
std::vector<vlx::MathValue> runSamples(vlx::MathVM& machine, vlx::MathProgram& program, std::int64_t first,
                                       std::size_t count, std::size_t batch);
// The values as reals; each must be a real.
std::vector<double> reals(const std::vector<vlx::MathValue>& values);
// The value of text compiled on source at one sample, run alone.
vlx::MathValue valueAt(vlx::MathVM& machine, const kelm::String& text, const kelm::RCPtr<vlx::LogDataSource>& source,
                       std::int64_t sample);

// A program, a sample, and the real it gives there.
struct RealAtSample
{
    const wchar_t* text;
    std::int64_t sample;
    double want;
};
// Each case compiled on source and run alone, its result within tolerance of the wanted one.
void expectRealsAt(vlx::MathVM& machine, const kelm::RCPtr<vlx::LogDataSource>& source,
                   std::initializer_list<RealAtSample> cases, double tolerance);

} // namespace test
