// Maths channels over logged data: a channel whose samples a compiled expression computes on
// the reading thread, the channel that takes its samples from the maths channel it derives
// from, and the exception of a compile that has no maths information to resolve names with.
#pragma once

#include "base/kelm_exception.h"
#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"
#include "data/kelm_uuid.h"
#include "logdata/vlx_logdatachannel.h"
#include "logdata/vlx_logdatachannelinfo.h"
#include "logdata/vlx_mathlayerinput.h"
#include "maths/language/vlx_mathinfo.h"
#include "maths/language/vlx_mathprogrambuilder.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace vlx {

class LogDataSource;
class MathChannelEvaluator;
class MathProgram;

// The outcome of a compile: ok, the two values that locate a parse error, and the message.
using MathStatus = MathParseResult;

// A compile asked for before the maths information arrived; "Waiting for maths context...".
class MathVMWaitingForContextException : public kelm::Exception
{
public:
    MathVMWaitingForContextException();
};

// Counted like every channel. Compiled lazily: readers call compile first, which does the
// work only when the definition moved on since the last compile. Lock order: the evaluator's
// lock, then the channel lock; the evaluator's write and upgrade paths refuse a thread that
// holds the channel lock ("Lock ordering violation").
class MathChannel : public LogChannel
{
public:
    // The channel takes a full copy of info (the caller's stays as it is), marked maths:
    // own rate, 64-bit real samples, a sensor information, an undefined rate until the first
    // compile; a filtered information gets its expression from its filter settings.
    MathChannel(const std::shared_ptr<LogChannelInfo>& info, LogDataSource* source);
    ~MathChannel() override;

    // --- Slots -----------------------------------------------------------------------------
    std::int64_t readSamples(SampleBlock& block, std::int64_t& nextIndex) override;
    bool indexAtTime(std::int64_t time, std::int64_t& index) override;
    using LogChannel::indexAtTime;
    std::int64_t timeAtIndex(std::int64_t index) override;
    // The status of this call's compile, or the stored one when nothing had to be done.
    // Throws MathVMException "Recursive channel reference [name]" when this thread is
    // compiling the channel's current definition already.
    MathParseResult compile() override;
    bool isStale() const override;
    // Asks the source's host to recompute maths.
    void notifyChanged() override;
    bool hasSamples() override;
    bool onChannelChanged(LogChannel* channel) override;
    bool onNameChanged(const kelm::String& name) override;
    bool needsRefresh() override;
    std::int64_t duration() override;
    // Takes the host's current maths information.
    void refreshMathInfo() override;
    void setMathInfo(kelm::RCPtr<MathInfo> info) override;
    bool timeWindow(std::int64_t& first, std::int64_t& last) override;
    // The last evaluation failure's message and detail; empty when both are.
    void definitionTexts(kelm::String& first, kelm::String& second, bool& empty) override;
    void resetEvaluation() override;
    bool isComputed() override { return true; }
    // Nothing changes for the same revision and equal bindings; otherwise the channel takes
    // them and is invalidated.
    void setInputs(const std::vector<MathLayerInput>& parameters, std::uint32_t revision) override;
    void clearInputs() override;
    std::uint32_t compiledRevision() override;
    // The channels the compiled program reads, then each one's own dependencies.
    void collectDependencies(std::vector<kelm::RCPtr<LogChannel>>& channels) override;

    // --- Operations --------------------------------------------------------------------------
    // The error text, its detail and the status, read together.
    void definitionTexts(kelm::String& errorText, kelm::String& errorDetail, MathStatus& status) const;
    MathStatus status() const;
    std::int32_t definitionRevision() const;
    kelm::RCPtr<MathInfo> mathInfo() const;

    // A changed text is installed on a copy of the information and invalidates the channel.
    void setExpression(const kelm::String& text);
    kelm::String expression() const;
    // Takes the definition's edits that matter to the channel; true when anything changed.
    // A filtered definition answers whether its filter settings changed.
    bool updateDefinition(const LogChannelInfo& edited);
    // An evaluation failed: the texts are kept and the status fails with an empty message.
    void recordEvaluationError(const kelm::String& text, const kelm::String& detail);
    // The compile result of a revision: applied only while that revision is the current
    // definition and was not applied before. Called by the evaluator's install, which holds
    // its own lock.
    bool applyCompileResult(const MathProgram* program, std::int32_t revision, const MathStatus& status);

    // With the channel lock held: the limits work is dropped, the evaluator stops reading, the
    // definition moves on and the peak data empties.
    void invalidateDefinition();
    // Takes the channel lock, invalidates, releases it, then tells about the peak data.
    void invalidateAndNotify();

    MathChannelEvaluator& evaluator() noexcept { return *m_evaluator; }

    // The channel lock, taken through the channel itself, records its holder so that the
    // evaluator can refuse a thread that would take the locks in the wrong order.
    void lockChannel();
    void unlockChannel() noexcept;
    void lock() { lockChannel(); }
    void unlock() noexcept { unlockChannel(); }
    bool holdsChannelLock() const noexcept;

private:
    class Hold;

    std::unique_ptr<MathChannelEvaluator> m_evaluator;
    MathStatus m_status;
    kelm::String m_errorText;
    kelm::String m_errorDetail;
    // Written under the channel lock; read without it.
    std::atomic<std::int32_t> m_definitionRevision{1};
    std::atomic<std::int32_t> m_compiledRevision{0};
    std::vector<kelm::RCPtr<LogChannel>> m_dependencies;
    std::vector<MathLayerInput> m_inputs;
    std::int32_t m_inputRevision = 0;
    // Per thread, the definition revision it is compiling.
    std::map<std::thread::id, std::int32_t> m_compilingThreads;
    kelm::RCPtr<MathInfo> m_mathInfo;
    bool m_refreshPending = true;

    std::atomic<std::thread::id> m_lockOwner{};
    std::uint32_t m_lockDepth = 0;
};

// Samples of the maths channel up its information's source chain, looked up by identity
// through the data source on every call.
class DerivedMathChannel : public LogChannel
{
public:
    DerivedMathChannel(LogDataSource* source, const std::shared_ptr<LogChannelInfo>& info);

    std::int64_t readSamples(SampleBlock& block, std::int64_t& nextIndex) override;
    bool indexAtTime(std::int64_t time, std::int64_t& index) override;
    using LogChannel::indexAtTime;
    std::int64_t timeAtIndex(std::int64_t index) override;
    bool hasSamples() override;
    // The maths channel it derives from changed: the rate, count, value range and limits
    // flag are taken over.
    bool onChannelChanged(LogChannel* channel) override;
    std::int64_t duration() override;
    bool timeWindow(std::int64_t&, std::int64_t&) override { return false; }
    bool isComputed() override { return true; }

    // The null identifier when no source up the chain is a maths channel.
    const kelm::Uuid& mathsSource() const noexcept { return m_mathsSource; }

private:
    kelm::RCPtr<LogChannel> target() const;

    kelm::Uuid m_mathsSource;
};

} // namespace vlx
