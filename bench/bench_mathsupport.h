// What the maths benchmarks share: one function table with the built-in units for every
// program, a program parsed and compiled over an in-memory log, and a sandbox for the cache
// files of history functions over long logs.
#pragma once

#include "logdata/vlx_samplecachestore.h"
#include "maths/language/kelm_mathparser.h"
#include "maths/language/vlx_constmathfunctionmodel.h"
#include "maths/machine/vlx_mathmachine.h"
#include "support/inmemorylogdatasource.h"
#include "units/kelm_units.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace bench {

// History functions over more than 116 508 samples keep what they remember in cache files,
// which need the namer the application installs at start-up. Here: a folder of its own under
// the system's temporary folder for the life of the process, removed at exit.
class CacheFileSandbox
{
public:
    CacheFileSandbox()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "screenmill-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("the benchmarks' cache folder cannot be made");
        m_folder = pattern;
        vlx::setTempFileNamer([folder = m_folder, made = std::make_shared<std::atomic<unsigned>>(0)](
                                  const kelm::String& stem) {
            const std::string name = stem.toUtf8() + "-" + std::to_string(++*made) + ".tmp";
            return kelm::String::fromUtf8((folder / name).string());
        });
    }
    ~CacheFileSandbox()
    {
        vlx::setTempFileNamer({});
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    CacheFileSandbox(const CacheFileSandbox&) = delete;
    CacheFileSandbox& operator=(const CacheFileSandbox&) = delete;

private:
    std::filesystem::path m_folder;
};

// Made as the benchmarks start, before any of them runs, whichever of them include this.
inline const CacheFileSandbox cacheFileSandbox;

inline kelm::RCPtr<vlx::MathInfo> mathInfo()
{
    static const kelm::RCPtr<vlx::MathInfo> shared = [] {
        auto made = kelm::makeRC<vlx::MathInfo>();
        made->setFunctions(vlx::mathFunctionList());
        made->setUnits(std::make_shared<const kelm::units::UnitsModel>(kelm::units::builtinUnits()));
        return made;
    }();
    return shared;
}

inline std::unique_ptr<vlx::MathProgram> parsedProgram(const kelm::String& text)
{
    auto program = std::make_unique<vlx::MathProgram>(mathInfo());
    if (!kelm::parsers::MathParser::parse(text, *program, nullptr, mathInfo()).ok)
        throw std::runtime_error("the benchmark's program does not parse");
    return program;
}

inline std::unique_ptr<vlx::MathProgram> compiledProgram(const kelm::String& text,
                                                         const kelm::RCPtr<test::InMemoryLogDataSource>& source)
{
    auto program = parsedProgram(text);
    if (!program->compile({vlx::makeLayerInput(source)}, nullptr, 0))
        throw std::runtime_error("the benchmark's program does not compile");
    return program;
}

// The values of a 100 Hz channel of a slow wave with noise, the same in every run.
inline std::vector<double> noisyWave(std::size_t samples)
{
    std::vector<double> values(samples);
    std::uint64_t state = 0x2545F4914F6CDD1Du;
    for (std::size_t i = 0; i < samples; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        const double noise = static_cast<double>(state >> 11) / 9007199254740992.0 - 0.5;
        values[i] = 40.0 * std::sin(static_cast<double>(i) * 0.0031) + 8.0 * noise;
    }
    return values;
}

} // namespace bench
