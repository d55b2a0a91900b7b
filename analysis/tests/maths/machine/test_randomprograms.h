// Random maths programs for the property tests of the machine: a fixed-seed generator of
// expression texts over the channels of one in-memory log, and the hash of the values a run
// gives. The same seed always gives the same programs, on any platform.
#pragma once

#include "maths/language/vlx_mathexception.h"
#include "maths/language/vlx_mathvalue.h"
#include "maths/machine/vlx_mathmachine.h"
#include "support/inmemorylogdatasource.h"
#include "support/mathmachinetesting.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace test {

// Samples of the time base 'x' (100 Hz); a batch of 1024 and a short one cover them.
constexpr std::size_t RandomProgramSamples = 1100;

// 'x' a 100 Hz wave with zeros, NaN and infinities; 'n' scaled signed integers and 'u'
// unsigned ones at the same rate; 'y' at 50 Hz, 'v' at irregular times (linear
// interpolation), 'f' 32-bit reals with a scale, 'c' a constant.
inline kelm::RCPtr<InMemoryLogDataSource> randomProgramSource()
{
    constexpr std::int64_t Ms = 1000000;
    auto source = kelm::makeRC<InMemoryLogDataSource>();
    std::vector<vlx::Sample> x;
    std::vector<vlx::Sample> n;
    std::vector<vlx::Sample> u;
    std::vector<vlx::Sample> f;
    for (std::size_t i = 0; i < RandomProgramSamples; ++i) {
        const double t = static_cast<double>(i);
        double value = 40.0 * std::sin(t * 0.07) + 0.02 * t;
        if (i % 97 == 5)
            value = 0.0;
        if (i == 300)
            value = std::numeric_limits<double>::quiet_NaN();
        if (i == 700)
            value = std::numeric_limits<double>::infinity();
        if (i == 701)
            value = -std::numeric_limits<double>::infinity();
        x.push_back(vlx::Sample::real(value));
        n.push_back(vlx::Sample::signedInteger(static_cast<std::int64_t>((i * 37) % 201) - 100));
        u.push_back(vlx::Sample::unsignedInteger(i % 5 == 0 ? 0xFFFFFFFFFFFFFF00u + i % 256 : i * 1013));
        f.push_back(vlx::Sample::real32(static_cast<float>(std::cos(t * 0.11) * 3.0)));
    }
    source->addFixedRate(L"x", 10 * Ms, x);
    auto scaled = source->addFixedRate(L"n", 10 * Ms, n);
    scaled->info()->scale = 0.5;
    scaled->info()->offset = 1.0;
    source->addFixedRate(L"u", 10 * Ms, u);
    std::vector<vlx::Sample> y;
    for (std::size_t i = 0; i < RandomProgramSamples / 2; ++i)
        y.push_back(vlx::Sample::real(std::fmod(static_cast<double>(i) * 1.7, 13.0) - 6.0));
    source->addFixedRate(L"y", 20 * Ms, y);
    std::vector<std::int64_t> times;
    std::vector<vlx::Sample> v;
    std::int64_t at = 0;
    for (std::size_t i = 0; at < static_cast<std::int64_t>(RandomProgramSamples) * 10 * Ms; ++i) {
        times.push_back(at);
        v.push_back(vlx::Sample::real(static_cast<double>((i * 7) % 11) - 5.0));
        at += static_cast<std::int64_t>(13 + (i * 29) % 71) * Ms;
    }
    source->addTimed(L"v", times, v)->info()->interpolation = 1;
    source->addFixedRate(L"f", 10 * Ms, f)->info()->scale = 2.0;
    source->addFixedRate(L"c", 10 * Ms, InMemoryLogDataSource::reals({2.5}));
    return source;
}

// Expression texts drawn from the operators, the element-wise functions, the conditional, the
// timing functions, the history functions and the filters; some assign a variable first.
class RandomPrograms
{
public:
    explicit RandomPrograms(std::uint64_t seed) : m_state(seed) {}

    std::string next()
    {
        m_calls = 0;
        m_variable = false;
        if (below(6) == 0) {
            std::string first = expression(3, false);
            m_variable = true;
            return "$a = " + first + "; " + expression(4, false);
        }
        return expression(5, false);
    }

private:
    // splitmix64.
    std::uint64_t draw()
    {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(draw() % n); }
    template <std::size_t N>
    const char* pick(const std::array<const char*, N>& options)
    {
        return options[below(N)];
    }

    std::string leaf()
    {
        static constexpr std::array<const char*, 22> leaves{
            "'x'", "'x'", "'x'", "'n'", "'u'", "'y'", "'v'", "'f'", "'c'", "2.5", "3", "0", "-0.5", "1e300",
            "5i", "-3i", "7u", "0u", "0x10", "PI", "invalid()", "1i"};
        if (m_variable && below(3) == 0)
            return "$a";
        return pick(leaves);
    }

    // A leaf may stand for the whole expression only where leafAllowed.
    std::string expression(int depth, bool leafAllowed = true)
    {
        if (depth <= 0 || (leafAllowed && below(10) < 3))
            return leaf();
        const std::size_t choice = below(100);
        if (choice < 8) {
            static constexpr std::array<const char*, 3> unary{"-", "!", "~"};
            return std::string(pick(unary)) + "(" + expression(depth - 1) + ")";
        }
        if (choice < 50) {
            static constexpr std::array<const char*, 19> binary{"+", "-", "*", "/", "**", "%", "<<", ">>", "&", "|",
                                                                "^", "&&", "||", "==", "!=", ">", "<", ">=", "<="};
            return "(" + expression(depth - 1) + " " + pick(binary) + " " + expression(depth - 1) + ")";
        }
        if (choice < 68) {
            static constexpr std::array<const char*, 31> single{
                "sin", "cos", "sqrt", "abs", "sgn", "floor", "ceil", "frac", "sqr", "exp", "ln", "log10", "log2",
                "int", "uint", "bool", "real", "raw", "round", "tanh", "atan", "eswap16", "bitrev8", "mask",
                "is_valid", "noise", "reinterpret_float64", "reinterpret_int", "degtorad", "asinh", "atanh"};
            return std::string(pick(single)) + "(" + expression(depth - 1) + ")";
        }
        if (choice < 76) {
            static constexpr std::array<const char*, 9> pair{"atan2", "pow", "mod", "min", "max",
                                                             "near", "combine8", "complement", "avg"};
            return std::string(pick(pair)) + "(" + expression(depth - 1) + ", " + expression(depth - 1) + ")";
        }
        if (choice < 84) {
            static constexpr std::array<const char*, 3> triple{"if", "clamp", "max"};
            return std::string(pick(triple)) + "(" + expression(depth - 1) + ", " + expression(depth - 1) + ", " +
                   expression(depth - 1) + ")";
        }
        if (choice < 88) {
            static constexpr std::array<const char*, 6> timing{"seconds()", "sample_pos()", "msecs()",
                                                               "rate_hz()", "sample_count()", "sample_count('y')"};
            return pick(timing);
        }
        // At most two calls that read other samples, so that every program stays quick.
        if (m_calls >= 2)
            return leaf();
        ++m_calls;
        const std::string argument = expression(depth - 2);
        switch (below(16)) {
        case 0: return "integrate(" + argument + ")";
        case 1: return "integrate_sum(" + argument + ")";
        case 2: return "integrate_add(" + argument + ")";
        case 3: return "integrate(" + argument + ", 'n' > 40)";
        case 4: return "delta(" + argument + ")";
        case 5: return "abs_delta(" + argument + ")";
        case 6: return "prev(" + argument + ")";
        case 7: return "(prev() * 0.5 + " + argument + ")";
        case 8: return "derivative(" + argument + ")";
        case 9: return "derivative(" + argument + ", 3)";
        case 10: return "at_sample(" + argument + ", sample_pos() - 5)";
        case 11: return "filter_lp(" + argument + ", 5)";
        case 12: return "filter_avg(" + argument + ", 7)";
        case 13: return "filter_gaussian(" + argument + ")";
        case 14: return "filter_hp(" + argument + ", 10, 11)";
        default: return "declick(" + argument + ", 4, 3)";
        }
    }

    std::uint64_t m_state;
    int m_calls = 0;
    bool m_variable = false;
};

// What a program gives over its samples: the values in sample order, or the message of the
// first MathVMException a batch threw.
struct ProgramOutcome
{
    std::vector<vlx::MathValue> values;
    kelm::String error;
};

// How one batch is run: the values of count samples from sample first on.
using BatchRunner = std::function<std::vector<vlx::MathValue>(vlx::MathVM& machine, vlx::MathProgram& program,
                                                              std::int64_t first, std::size_t count)>;

// Compiles text on source and runs it over min(RandomProgramSamples, the time base's samples)
// samples in batches of batch, the batches in order or, jumbled, in a fixed shuffled order;
// each batch by runSamples unless another runner is given.
inline ProgramOutcome runRandomProgram(vlx::MathVM& machine, const kelm::String& text,
                                       const kelm::RCPtr<InMemoryLogDataSource>& source, std::size_t batch,
                                       bool jumbled, const BatchRunner& runner = {})
{
    ProgramOutcome outcome;
    std::unique_ptr<vlx::MathProgram> program;
    try {
        program = compileProgram(text, source);
    } catch (const vlx::MathVMException& e) {
        outcome.error = e.message();
        return outcome;
    }
    const std::size_t count =
        std::min<std::size_t>(RandomProgramSamples, static_cast<std::size_t>(program->timeBaseSampleCount()));
    std::vector<std::size_t> starts;
    for (std::size_t first = 0; first < count; first += batch)
        starts.push_back(first);
    if (jumbled) {
        std::uint64_t state = 0x5EED;
        for (std::size_t i = starts.size(); i > 1; --i) {
            state = state * 6364136223846793005u + 1442695040888963407u;
            std::swap(starts[i - 1], starts[static_cast<std::size_t>((state >> 33) % i)]);
        }
    }
    outcome.values.resize(count);
    try {
        for (const std::size_t first : starts) {
            const std::size_t now = std::min(batch, count - first);
            const auto at = static_cast<std::int64_t>(first);
            const std::vector<vlx::MathValue> got =
                runner ? runner(machine, *program, at, now) : runSamples(machine, *program, at, now, now);
            if (got.size() != now)
                throw vlx::MathVMException(L"a batch of another size");
            std::copy(got.begin(), got.end(), outcome.values.begin() + static_cast<std::ptrdiff_t>(first));
        }
    } catch (const vlx::MathVMException& e) {
        outcome.values.clear();
        outcome.error = e.message();
    }
    return outcome;
}

// FNV-1a over the kind, payload and extra of every value.
inline std::uint64_t hashOfValues(const std::vector<vlx::MathValue>& values)
{
    std::uint64_t hash = 0xCBF29CE484222325u;
    const auto add = [&hash](std::uint64_t word) {
        for (int byte = 0; byte < 8; ++byte) {
            hash ^= (word >> (8 * byte)) & 0xFFu;
            hash *= 0x100000001B3u;
        }
    };
    for (const vlx::MathValue& value : values) {
        add(static_cast<std::uint64_t>(static_cast<std::uint32_t>(value.kind)));
        add(value.payload);
        add(value.extra);
    }
    return hash;
}

} // namespace test
