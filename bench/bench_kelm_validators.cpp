// The number validators over typed and pasted texts: a keystroke's validation and a pasted
// text of 100 000 characters, which the edits validate in one go.
#include "gui/edits/kelm_gui_wx_validator.h"

#include <benchmark/benchmark.h>

using kelm::String;
using namespace kelm::gui::wx;

namespace {

template <class V>
void validateText(benchmark::State& state, V& validator, const String& text)
{
    for (auto _ : state) {
        // validate gets the text and the caret as modifiable variables, so each pass starts from a
        // fresh copy and caret 0; the copy's cost is part of the measured time.
        String copy = text;
        int caret = 0;
        benchmark::DoNotOptimize(validator.validate(copy, caret));
    }
    // One byte is counted per character, 6 an iteration for "-12345".
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.length()));
}

void BM_IntValidatorKeystroke(benchmark::State& state)
{
    IntValidator validator(10);
    validateText(state, validator, L"-12345");
}
BENCHMARK(BM_IntValidatorKeystroke);

void BM_DoubleValidatorKeystroke(benchmark::State& state)
{
    DoubleValidator validator;
    validateText(state, validator, L"-1.2345e+10");
}
BENCHMARK(BM_DoubleValidatorKeystroke);

void BM_UIntValidatorHugePaste(benchmark::State& state)
{
    UIntValidator validator(16);
    // wxString takes the character first and the count second, the reverse of std::wstring.
    validateText(state, validator, String(wxString(L'f', 100000)));
}
BENCHMARK(BM_UIntValidatorHugePaste);

void BM_DoubleValidatorHugePaste(benchmark::State& state)
{
    DoubleValidator validator;
    // A value near 7.8e99999 is far beyond a double's limit of about 1.8e308, so this covers
    // digits no finite double can hold.
    validateText(state, validator, String(wxString(L'7', 100000)));
}
BENCHMARK(BM_DoubleValidatorHugePaste);

} // namespace
