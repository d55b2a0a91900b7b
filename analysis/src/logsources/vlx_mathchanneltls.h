// Per-thread evaluation contexts of maths channels: each reading thread runs its own clone of
// a channel's program on its own machine, so direct reads of one channel never wait for one
// another.
#pragma once

#include "core/kelm_rcobject.h"
#include "logdata/vlx_logdatasample.h"
#include "logdata/vlx_samplecachestore.h"
#include "maths/machine/vlx_mathmachine.h"
#include "maths/machine/vlx_mathprogram.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace vlx {

class MathChannelEvaluator;

// One per pair of reading thread and evaluator; used only by the thread that keys it.
class MathChannelTlsData : public kelm::RCObject
{
public:
    // The thread's clone of the evaluator's program; null until the first direct read.
    std::unique_ptr<MathProgram> program;
    MathVM vm;
    // The evaluator's generation when program was cloned.
    std::int32_t generation = 0;
    // Scratch of the cached reads; they only grow.
    std::vector<Sample> fixedBuffer;
    std::vector<TimedSample> timedBuffer;

    // Back to the state of a new context (no clone, a new machine, generation 0), keeping
    // the buffers' room.
    void makeBlank();
};

// One per process. Contexts live in the registry from a thread's first read of an evaluator
// until the evaluator is reset or destroyed; a read holds its own reference meanwhile, so a
// removed context lives on until that read ends.
class MathChannelTlsRegistry
{
public:
    static MathChannelTlsRegistry& instance();

    // The calling thread's context for the evaluator, made on first use; never null.
    kelm::RCPtr<MathChannelTlsData> acquire(const MathChannelEvaluator* evaluator);
    // Drops the evaluator's context of every thread.
    void removeEvaluator(const MathChannelEvaluator* evaluator);
    // How many threads keep a context of the evaluator.
    std::size_t contextCount(const MathChannelEvaluator* evaluator) const;

private:
    MathChannelTlsRegistry() = default;

    using Contexts = std::map<const MathChannelEvaluator*, kelm::RCPtr<MathChannelTlsData>>;

    mutable std::recursive_mutex m_lock;
    // By the system's id of the thread.
    std::map<std::uint32_t, std::unique_ptr<Contexts>> m_threads;
};

} // namespace vlx
