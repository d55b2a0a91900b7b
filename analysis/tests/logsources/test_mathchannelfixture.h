// What the maths channel tests share: an in-memory source with a fixed-rate channel "x"
// (0, 1, 2, ... every 10 ms), maths channels made on it, a function list with a counting and a
// failing function, and a read of a channel's samples.
#pragma once

#include "support/inmemorylogdatasource.h"
#include "support/mathmachinetesting.h"

#include "logsources/vlx_mathchannel.h"
#include "logsources/vlx_mathchannelevaluator.h"
#include "maths/language/vlx_constmathfunctionmodel.h"
#include "maths/language/vlx_mathexception.h"
#include "maths/machine/vlx_mathmachine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace test {

inline constexpr std::int64_t Ms = 1000000;

// counted(v) gives v and counts the machine runs that reach it; failing(v) gives v, or throws a
// kelm::Exception while failNow is set; nothing(v) leaves nothing on the stack. All read the
// sample timing, so none is folded.
struct MathChannelFunctions
{
    static inline std::atomic<int> runs{0};
    static inline std::atomic<bool> failNow{false};

    static bool counted(vlx::MathVM&)
    {
        runs.fetch_add(1);
        return true;
    }
    static bool failing(vlx::MathVM&)
    {
        if (failNow.load())
            throw kelm::Exception(L"Evaluation broke", L"at the sample");
        return true;
    }

    static bool nothing(vlx::MathVM& machine)
    {
        machine.pop();
        return true;
    }

    static kelm::RCPtr<vlx::MathInfo> info()
    {
        static const kelm::RCPtrConst<vlx::ConstMathFunctionModel> list = [] {
            auto model = kelm::makeRC<vlx::ConstMathFunctionModel>();
            for (int row = 0; row < machineFunctionList()->rowCount(); ++row)
                model->append(machineFunctionList()->rowAt(row));
            model->append(kelm::makeRC<vlx::MathFunction>(vlx::MathHandler{&counted, nullptr, 0}, L"counted",
                                                          L"counted(v)", 1, L"", vlx::MathFunction::TimeBase));
            model->append(kelm::makeRC<vlx::MathFunction>(vlx::MathHandler{&failing, nullptr, 0}, L"failing",
                                                          L"failing(v)", 1, L"", vlx::MathFunction::TimeBase));
            model->append(kelm::makeRC<vlx::MathFunction>(vlx::MathHandler{&nothing, nullptr, 0}, L"nothing",
                                                          L"nothing(v)", 1, L"", vlx::MathFunction::TimeBase));
            return kelm::RCPtrConst<vlx::ConstMathFunctionModel>(model);
        }();
        auto info = machineInfo();
        info->setFunctions(list);
        return info;
    }
};

struct ReadResult
{
    std::vector<vlx::Sample> samples;
    std::vector<std::int64_t> times;
    std::int64_t next = -2;
};

// One readSamples call from start for at most count samples; with times, a times area too.
inline ReadResult readOnce(vlx::LogChannel& channel, std::int64_t start, std::uint64_t count, bool withTimes = false)
{
    vlx::SampleBlock block;
    block.startIndex = start;
    block.elementCount = count;
    block.values.resize(count);
    if (withTimes)
        block.times.resize(count, -1);
    ReadResult out;
    const std::int64_t delivered = channel.readSamples(block, out.next);
    out.samples.assign(block.values.begin(), block.values.begin() + delivered);
    if (withTimes)
        out.times.assign(block.times.begin(), block.times.begin() + delivered);
    return out;
}

inline std::vector<double> realsOf(const std::vector<vlx::Sample>& samples)
{
    std::vector<double> out;
    for (const vlx::Sample& sample : samples)
        out.push_back(sample.toDouble());
    return out;
}

class MathChannelTest : public ::testing::Test
{
protected:
    static constexpr std::int64_t Interval = 10 * Ms;
    static constexpr std::size_t Count = 200;

    MathChannelTest()
    {
        MathChannelFunctions::runs = 0;
        MathChannelFunctions::failNow = false;
        m_x = m_source->addFixedRate(L"x", Interval, InMemoryLogDataSource::ramp(Count));
    }

    ~MathChannelTest() override
    {
        // A compiled program holds the source that holds the channel: let go of it.
        for (const auto& channel : m_maths)
            channel->clearInputs();
    }

    // A maths channel named name on the source with the maths information installed (unless
    // withInfo is false); flags are added to the information's.
    kelm::RCPtr<vlx::MathChannel> addMaths(const kelm::String& name, const kelm::String& expression,
                                           std::uint32_t flags = 0, bool withInfo = true)
    {
        auto info = std::make_shared<vlx::LogChannelInfo>();
        info->name = name;
        info->script = expression;
        info->flags |= flags;
        auto channel = kelm::makeRC<vlx::MathChannel>(info, m_source.get());
        if (withInfo)
            channel->setMathInfo(MathChannelFunctions::info());
        m_source->addChannel(channel);
        m_maths.push_back(channel);
        return channel;
    }

    kelm::RCPtr<InMemoryLogDataSource> m_source = kelm::makeRC<InMemoryLogDataSource>();
    kelm::RCPtr<InMemoryChannel> m_x;
    std::vector<kelm::RCPtr<vlx::MathChannel>> m_maths;
};

} // namespace test
