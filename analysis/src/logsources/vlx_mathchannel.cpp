/*
 * Compiles the expression of a maths channel on demand and leaves producing the samples to an
 * evaluator. Two counters carry the state: an invalidation raises the definition revision, and the
 * channel is stale until a compile, successful or not, records that number as the compiled
 * revision. Most of a compile runs without the channel lock, so its result is accepted only while
 * its revision is still the current one. Changes of other channels, of names, inputs or settings
 * lead to an invalidation, and the host may then be asked to recompute. A second channel type
 * forwards its reads to the nearest maths channel up its source chain.
 */
#include "logsources/vlx_mathchannel.h"

#include "logdata/vlx_logdatacursor.h"
#include "logdata/vlx_logdatasource.h"
#include "maths/language/kelm_mathparser.h"
#include "maths/language/vlx_mathexception.h"
#include "maths/machine/vlx_mathprogram.h"
#include "logsources/vlx_mathchannelevaluator.h"

#include "base/kelm_stringarg.h"

#include <algorithm>
#include <optional>
#include <set>
#include <utility>

namespace vlx {

namespace {

// The copy a maths channel owns: its own rate, 64-bit reals with a sensor, a rate that the
// first compile decides, and for a filtered definition the expression of its filter.
std::shared_ptr<LogChannelInfo> mathsInfoFrom(const std::shared_ptr<LogChannelInfo>& given)
{
    // The changes below are made on a clone, so the caller's information keeps its own rate and
    // type; a null one starts from a default object.
    auto info = given ? LogChannelInfo::deepClone(*given) : std::make_shared<LogChannelInfo>();
    info->flags |= LogChannelInfo::OwnRate;
    info->rawType = LogChannelInfo::RawReal64;
    info->sampleWidth = 8;
    info->ensureSensorInfo();
    info->rate = RateSpec::undefined();
    if (info->hasFlag(LogChannelInfo::Adjustment))
        info->buildFilterExpression();
    return info;
}

bool sameStatus(const MathStatus& left, const MathStatus& right)
{
    // compile uses this to tell a new failure from a repeated one: when a recompile fails at the
    // same place with the same message, it does not invalidate the base again.
    return left.ok == right.ok && left.errorOffset == right.errorOffset && left.errorLength == right.errorLength &&
           left.message == right.message;
}

// The record fields that tell two bindings of a layer apart.
bool sameInput(const MathLayerInput& left, const MathLayerInput& right)
{
    // Sources are compared by address, so two sources with equal contents still count as different
    // inputs.
    return left.source.get() == right.source.get() && left.link == right.link &&
           left.referenceTime == right.referenceTime && left.timeShift == right.timeShift &&
           left.distanceShift == right.distanceShift;
}

bool sameUnits(const LogChannelInfo& left, const LogChannelInfo& right)
{
    return left.units == right.units && left.unitsOverride == right.unitsOverride &&
           left.scaleUnits == right.scaleUnits && left.scale == right.scale && left.offset == right.offset;
}

// Compares the same nine settings that takeFilter copies, and the two must stay in step. A setting
// only copied there would let updateDefinition miss an edit of it; one only compared here would be
// reported as changed on each update. The offset and threshold are compared by type and payload,
// so the same number held in another type is a change.
bool sameFilter(const LogChannelInfo& left, const LogChannelInfo& right)
{
    return left.adjustmentBase == right.adjustmentBase && left.filter == right.filter &&
           left.declick == right.declick && left.adjustmentOffset.type() == right.adjustmentOffset.type() &&
           left.adjustmentOffset.payload() == right.adjustmentOffset.payload() && left.filterHz1 == right.filterHz1 &&
           left.filterHz2 == right.filterHz2 && left.filterTaps == right.filterTaps &&
           left.declickThreshold.type() == right.declickThreshold.type() &&
           left.declickThreshold.payload() == right.declickThreshold.payload() &&
           left.declickMaxWidth == right.declickMaxWidth;
}

void takeFilter(LogChannelInfo& to, const LogChannelInfo& from)
{
    to.adjustmentBase = from.adjustmentBase;
    to.filter = from.filter;
    to.declick = from.declick;
    to.adjustmentOffset = from.adjustmentOffset;
    to.filterHz1 = from.filterHz1;
    to.filterHz2 = from.filterHz2;
    to.filterTaps = from.filterTaps;
    to.declickThreshold = from.declickThreshold;
    to.declickMaxWidth = from.declickMaxWidth;
}

void setFlag(LogChannelInfo& info, std::uint32_t flag, bool on)
{
    if (on)
        info.flags |= flag;
    else
        info.flags &= ~flag;
}

bool flagDiffers(const LogChannelInfo& left, const LogChannelInfo& right, std::uint32_t flag)
{
    // The exclusive or keeps the bits that differ and the mask picks the one asked for: flags 0x41
    // and 0x01 differ in 0x40 but not in 0x01.
    return ((left.flags ^ right.flags) & flag) != 0;
}

} // namespace

MathVMWaitingForContextException::MathVMWaitingForContextException()
    : kelm::Exception(kelm::translate(L"Waiting for maths context..."))
{
}

// The channel lock for the life of the hold, or until it is released early.
class MathChannel::Hold
{
public:
    // If the lock throws, the constructor does not complete and the destructor does not run, so a
    // lock that was not obtained is not released.
    explicit Hold(MathChannel& channel) : m_channel(&channel) { channel.lockChannel(); }
    ~Hold() { release(); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

    void release() noexcept
    {
        // The pointer is cleared before unlocking, so a second release, or the destructor after an
        // early one, does nothing.
        if (m_channel)
            std::exchange(m_channel, nullptr)->unlockChannel();
    }

private:
    MathChannel* m_channel;
};

MathChannel::MathChannel(const std::shared_ptr<LogChannelInfo>& info, LogDataSource* source)
    : LogChannel(mathsInfoFrom(info), source), m_evaluator(std::make_unique<MathChannelEvaluator>(*this))
{
}

MathChannel::~MathChannel()
{
    // Resetting by hand fixes the order of release whatever the order of the members in the class:
    // the evaluator goes last, after the references the channel itself holds.
    m_mathInfo.reset();
    m_compilingThreads.clear();
    m_dependencies.clear();
    m_inputs.clear();
    m_evaluator.reset();
}

// --- Reading and times -----------------------------------------------------------------------

std::int64_t MathChannel::readSamples(SampleBlock& block, std::int64_t& nextIndex)
{
    return m_evaluator->read(block, nextIndex);
}

bool MathChannel::indexAtTime(std::int64_t time, std::int64_t& index)
{
    const auto information = info();
    const RateSpec rate = information->rateSpec();
    if (rate.kind == RateSpec::Fixed) {
        const std::int64_t interval = rate.toNanoseconds();
        // A zero interval would divide by zero below. The caller's index is left as it was
        // whenever the result is false.
        if (interval <= 0)
            return false;
        // Truncated toward zero and compared unsigned: a time before the first sample by a
        // whole interval or more gives none.
        const std::int64_t at = time / interval;
        // With an interval of 10,000,000 ns and 500 samples, a time of 25,000,000 gives index 2
        // and -5,000,000 truncates to index 0. A time of -10,000,000 gives -1, which is huge as an
        // unsigned number and is refused, as is 5,000,000,000 with its index 500.
        if (static_cast<std::uint64_t>(at) >= static_cast<std::uint64_t>(information->sampleCount))
            return false;
        index = at;
        return true;
    }
    return m_evaluator->indexAtTimeByBase(time, index);
}

std::int64_t MathChannel::timeAtIndex(std::int64_t index)
{
    const RateSpec rate = info()->rateSpec();
    if (rate.kind == RateSpec::Fixed)
        return index * rate.toNanoseconds();
    return m_evaluator->timeAtIndexByBase(index);
}

std::int64_t MathChannel::duration()
{
    const auto information = info();
    const RateSpec rate = information->rateSpec();
    // The length reaches one interval past the last sample: 500 samples 10,000,000 ns apart last
    // 5,000,000,000 ns, while the last one lies at 4,990,000,000.
    if (rate.kind == RateSpec::Fixed)
        return information->sampleCount * rate.toNanoseconds();
    return m_evaluator->durationByBase();
}

bool MathChannel::timeWindow(std::int64_t&, std::int64_t&)
{
    // A maths channel reports no window of its own, and both outputs stay untouched.
    return false;
}

bool MathChannel::hasSamples()
{
    // Does not compile: a stale channel answers false even when its information still carries the
    // sample count of an earlier compile.
    return !isStale() && info()->sampleCount != 0;
}

// --- Compiling -------------------------------------------------------------------------------

bool MathChannel::isStale() const
{
    // Equal revisions mean that the definition has been tried, not that it compiled; success is
    // told by the status.
    return m_compiledRevision.load(std::memory_order_acquire) != m_definitionRevision.load(std::memory_order_acquire);
}

std::uint32_t MathChannel::compiledRevision()
{
    const Hold hold(*this);
    return static_cast<std::uint32_t>(m_compiledRevision.load());
}

// Returns the stored status when the definition is current; otherwise makes attempts until one is
// accepted or fails with an exception. Exceptions of the library's base type raised inside the try
// block become a failed status, but the recursion check before it throws to the caller.
MathParseResult MathChannel::compile()
{
    for (;;) {
        const auto source = holdSource();   // let go after the lock: the source may end with it
        Hold hold(*this);
        if (m_compiledRevision.load() == m_definitionRevision.load())
            return m_status;

        // A thread that comes back to the definition it is compiling reads its own channel.
        const std::thread::id self = std::this_thread::get_id();
        // Take A as 'B' + 1 and B as 'A' * 2. Compiling A compiles B while binding, and B in turn
        // asks for A on the same thread. The entry for this thread then names the revision being
        // attempted, which ends the recursion.
        const std::int32_t attempt = m_definitionRevision.load();
        std::optional<std::int32_t> previous;
        if (const auto found = m_compilingThreads.find(self); found != m_compilingThreads.end()) {
            if (found->second == attempt)
                throw MathVMException(L"Recursive channel reference [%0]", {info()->name});
            // The same thread is further up its stack compiling an older revision of this channel.
            // That entry is overwritten for the nested attempt and put back when it ends.
            previous = found->second;
        }
        // Entries are kept per thread because two threads may compile the same channel at once,
        // which is no recursion.
        m_compilingThreads[self] = attempt;
        struct Leave
        {
            MathChannel& channel;
            std::thread::id self;
            std::optional<std::int32_t> previous;
            ~Leave()
            {
                // A destructor must not let an exception out, least of all while another one
                // unwinds the stack: the program would be terminated.
                try {
                    const Hold again(channel);
                    if (previous)
                        channel.m_compilingThreads[self] = *previous;
                    else
                        channel.m_compilingThreads.erase(self);
                } catch (...) {
                    // The lock refused this thread; the entry names a revision that is done.
                }
            }
        } leave{*this, self, previous};

        MathStatus status;
        std::unique_ptr<MathProgram> program;
        bool applied = false;
        bool upToDate = true;
        // Kept for the comparison at the end, since accepting the result overwrites the member.
        const MathStatus before = m_status;
        try {
            // Inputs, script and maths information are copied while the lock is held; once it is
            // released, setInputs or setMathInfo may replace the members during the compile.
            std::vector<MathLayerInput> inputs = m_inputs;
            std::int32_t inputRevision = m_inputRevision;
            if (source)
                source->cancelLimits(kelm::RCPtr<LogChannel>(this));
            const auto information = info();
            const kelm::String text = information->script;
            if (!information->hasFlag(LogChannelInfo::MathsAllowed))
                throw kelm::Exception(kelm::translate(L"Maths is not allowed on this file"));
            // This failure is recorded for the current revision, so compile does not try again
            // until an invalidation. refreshMathInfo makes one when the channel had no information
            // before.
            if (!m_mathInfo)
                throw MathVMWaitingForContextException();
            const kelm::RCPtr<MathInfo> mathInfo = m_mathInfo;
            hold.release();

            // Other channels compile inside the binding, so no channel lock is held here.
            program = std::make_unique<MathProgram>(mathInfo);
            status = kelm::parsers::MathParser::parse(text, *program, nullptr, mathInfo);
            if (status.ok) {
                // An expression that uses no layers is bound to the channel's own source as its
                // single input, with revision 0; the inputs given through setInputs serve the
                // others.
                if (!program->usesLayers() && source) {
                    inputs = {makeLayerInput(source)};
                    inputRevision = 0;
                }
                if (!program->compile(inputs, this, inputRevision))
                    status.ok = false;
                else if (readsItself(*program))
                    throw MathVMException(L"Recursive channel reference [%0]", {information->name});
            }
            // Has to be asked before install, which takes the program away.
            upToDate = program->isUpToDate();
            applied = m_evaluator->install(std::move(program), attempt, status);
        } catch (const kelm::Exception& error) {
            // The exception may come from the checks made under the lock or from the unlocked
            // part. Releasing here covers both, so the evaluator is called without the channel
            // lock.
            hold.release();
            // Hands over the names the failed program refers to, because onChannelChanged and
            // onNameChanged match against the evaluator's names when deciding on another try. The
            // pointer is null when the failure came before the program was made.
            m_evaluator->takeReferencedNames(program.get());
            program.reset();
            m_evaluator->reset();
            const Hold again(*this);
            // When the definition has moved on, the compiled revision is left alone, so the
            // channel stays stale and the next compile takes up the new definition.
            if (m_definitionRevision.load() == attempt)
                m_compiledRevision.store(attempt);
            MathStatus failed;
            failed.ok = false;
            failed.errorOffset = -1;
            failed.errorLength = status.errorLength;
            failed.message = error.message();
            m_status = failed;
            return failed;
        }

        // Something the program depends on changed during the compile, so the host is asked for
        // another round even if this result is accepted.
        if (!upToDate)
            notifyChanged();
        if (applied) {
            if (status.ok) {
                if (source)
                    source->queueLimits(kelm::RCPtr<LogChannel>(this));
                LogChannel::invalidate();
            } else if (!sameStatus(status, before)) {
                LogChannel::invalidate();
            }
            return status;
        }
        // The definition moved on while this attempt ran: compile the new one.
    }
}

bool MathChannel::readsItself(const MathProgram& program)
{
    // The channels the binding compiled are current, so their dependencies are too.
    std::vector<kelm::RCPtr<LogChannel>> reached;
    if (const ChannelSampleCursor* const timeBase = program.timeBase(); timeBase && timeBase->channel())
        reached.push_back(timeBase->channel());
    program.boundChannels(reached);
    const std::size_t direct = reached.size();
    // The loop appends to the vector it reads, so it stops at the direct channels: their
    // dependencies arrive already expanded. The pointer is copied out because an append may move
    // the elements and leave a reference dangling.
    for (std::size_t i = 0; i < direct; ++i)
        if (const kelm::RCPtr<LogChannel> channel = reached[i])
            channel->collectDependencies(reached);
    return std::any_of(reached.begin(), reached.end(),
                       [this](const kelm::RCPtr<LogChannel>& channel) { return channel.get() == this; });
}

bool MathChannel::applyCompileResult(const MathProgram* program, std::int32_t revision, const MathStatus& status)
{
    const Hold hold(*this);
    // A result is refused when the definition has moved on or when another thread has already
    // finished this revision. In an attempt at 4, for example, the result is dropped if the
    // definition is at 5 by then.
    if (revision != m_definitionRevision.load() || revision == m_compiledRevision.load())
        return false;
    m_compiledRevision.store(revision);
    m_errorText.clear();
    m_errorDetail.clear();
    if (status.ok && program) {
        const ChannelSampleCursor* const timeBase = program->timeBase();
        LogChannel* const base = timeBase ? timeBase->channel().get() : nullptr;
        // Readers may hold the present information object, so changes go into a clone that
        // replaces it whole; they see the old values or the new ones, not a mixture.
        auto copy = LogChannelInfo::clone(*info());
        // The time base decides rate and length: over a base of 500 samples the channel has 500
        // too. An expression without a time base becomes a constant with one sample.
        if (base) {
            const auto baseInfo = base->info();
            copy->rate = baseInfo->rateSpec();
            copy->setSampleCount(baseInfo->sampleCount);
        } else {
            copy->rate = RateSpec::ofKind(RateSpec::Constant);
            copy->setSampleCount(1);
        }
        setFlag(*copy, 0x40, program->usesLayers());
        setInfo(std::move(copy));
        m_dependencies.clear();
        if (base)
            m_dependencies.emplace_back(base);
        // The time base stands first in the list and is often bound as an operand as well; the
        // search keeps each channel to one entry.
        std::vector<kelm::RCPtr<LogChannel>> bound;
        program->boundChannels(bound);
        for (auto& channel : bound)
            if (channel && std::find(m_dependencies.begin(), m_dependencies.end(), channel) == m_dependencies.end())
                m_dependencies.push_back(std::move(channel));
    } else if (info()->sampleCount != 0) {
        // The revision now counts as compiled, so without a count of 0 hasSamples would answer
        // true for a definition that failed.
        auto copy = LogChannelInfo::clone(*info());
        copy->setSampleCount(0);
        setInfo(std::move(copy));
    }
    m_status = status;
    return true;
}

void MathChannel::recordEvaluationError(const kelm::String& text, const kelm::String& detail)
{
    const Hold hold(*this);
    m_errorText = text;
    m_errorDetail = detail;
    // The compiled revision stays as it is, so compile returns this failure instead of running
    // again until the definition is invalidated. onNameChanged does that for a failed status.
    m_status = MathStatus{false, 0, 0, kelm::String()};
}

// --- Invalidation ----------------------------------------------------------------------------

void MathChannel::invalidateDefinition()
{
    // Each caller in this class holds the channel lock, which keeps the definition and its
    // revision in step for a compile that is about to start.
    if (const auto source = holdSource())
        source->cancelLimits(kelm::RCPtr<LogChannel>(this));
    m_evaluator->setInvalid();
    // Raising the number also turns away a compile already running for the old one: its attempt no
    // longer matches in applyCompileResult.
    m_definitionRevision.fetch_add(1);
    clearPeakData();
}

void MathChannel::invalidateAndNotify()
{
    {
        const Hold hold(*this);
        invalidateDefinition();
    }
    // Sent after the lock is released, so listeners do not run under this channel's lock.
    notifyPeakDataChanged();
}

void MathChannel::notifyChanged()
{
    if (const auto source = holdSource())
        if (const auto host = source->host())
            host->requestMathsRecompute();
}

bool MathChannel::onChannelChanged(LogChannel* channel)
{
    // The channel reports itself to the source further down, so its own report must not invalidate
    // it again.
    if (channel == this || !channel)
        return false;
    bool changed = false;
    {
        const Hold hold(*this);
        // Even a stale channel is invalidated once more, because a compile in progress may already
        // have used the other channel's former state; the higher revision makes its result
        // unacceptable.
        if (isStale()) {
            invalidateDefinition();
            changed = true;
        }
    }
    const kelm::String otherName = channel->name();
    const std::set<kelm::String> names = m_evaluator->referencedNames();
    // Names are tried before the program, since a failed compile leaves no program installed but
    // may have left the names it was looking for.
    if (names.count(otherName) != 0) {
        invalidateAndNotify();
        notifyChanged();
        return true;
    }
    if (changed) {
        notifyChanged();
        return true;
    }
    // Catches a channel the program is bound to although its present name is not among the names.
    // The source is told as well, so that the change is passed on from this channel.
    if (m_evaluator->programReads(channel)) {
        invalidateAndNotify();
        if (const auto source = holdSource())
            source->channelChanged(this);
        notifyChanged();
        return true;
    }
    return false;
}

bool MathChannel::onNameChanged(const kelm::String& name)
{
    bool changed = false;
    {
        const Hold hold(*this);
        // A failed definition is tried again on a change of any name: an expression over 'Speed'
        // that found no such channel may compile once one bears that name.
        if (isStale() || !m_status.ok) {
            // Makes the next setMathInfo or refreshMathInfo invalidate once more, and is cleared
            // there.
            m_refreshPending = true;
            invalidateDefinition();
            changed = true;
        }
    }
    if (changed) {
        notifyChanged();
        return true;
    }
    if (m_evaluator->referencedNames().count(name) != 0) {
        {
            const Hold hold(*this);
            m_refreshPending = true;
        }
        invalidateAndNotify();
        if (const auto source = holdSource())
            source->channelChanged(this);
        notifyChanged();
        return true;
    }
    return false;
}

bool MathChannel::needsRefresh()
{
    // A request by the evaluator is turned into an invalidation, so the next compile really runs;
    // without one the answer is simply whether the channel is stale.
    if (m_evaluator->needsReevaluation()) {
        invalidateAndNotify();
        return true;
    }
    return isStale();
}

// --- Maths information and inputs ------------------------------------------------------------

void MathChannel::setMathInfo(kelm::RCPtr<MathInfo> mathInfo)
{
    {
        const Hold hold(*this);
        m_mathInfo = std::move(mathInfo);
        // New information alone does not make the definition stale here; only a refresh left
        // pending by a name change does, and it is used up by this call.
        if (m_refreshPending) {
            m_refreshPending = false;
            invalidateDefinition();
        }
    }
    notifyChanged();
}

void MathChannel::refreshMathInfo()
{
    // Fetched before the lock is taken, so the host is not called with this channel locked.
    // Without a source or host the result is null, and the channel loses its information.
    kelm::RCPtr<MathInfo> current;
    if (const auto source = holdSource())
        if (const auto host = source->host())
            current = host->getMathInfo();
    {
        const Hold hold(*this);
        const bool hadNone = !m_mathInfo;
        m_mathInfo = std::move(current);
        if (m_refreshPending || hadNone) {
            m_refreshPending = false;
            invalidateDefinition();
        }
    }
    notifyChanged();
}

kelm::RCPtr<MathInfo> MathChannel::mathInfo() const
{
    // Taking the lock needs a non-const channel, hence the cast here and in the other const
    // accessors.
    const Hold hold(const_cast<MathChannel&>(*this));
    return m_mathInfo;
}

void MathChannel::setInputs(const std::vector<MathLayerInput>& parameters, std::uint32_t revision)
{
    const Hold hold(*this);
    // Setting equal inputs again keeps the compiled program. The sizes are compared first because
    // this form of std::equal reads as many elements from the second range as the first one has.
    const bool same = static_cast<std::int32_t>(revision) == m_inputRevision && parameters.size() == m_inputs.size() &&
                      std::equal(parameters.begin(), parameters.end(), m_inputs.begin(), sameInput);
    if (same)
        return;
    m_inputRevision = static_cast<std::int32_t>(revision);
    m_inputs = parameters;
    invalidateDefinition();
}

void MathChannel::clearInputs()
{
    m_evaluator->reset();
    const Hold hold(*this);
    // The input revision is kept. A later setInputs with a non-empty list still differs in size
    // and therefore invalidates.
    m_inputs.clear();
}

void MathChannel::resetEvaluation()
{
    m_evaluator->resetState();
}

// Appends the direct dependencies and then, depth first, those of each. Duplicates are not
// removed: if A reads B and C and both read D, D appears twice. The channel itself appears only
// when a cycle leads back to it, which is what readsItself looks for.
void MathChannel::collectDependencies(std::vector<kelm::RCPtr<LogChannel>>& channels)
{
    // The channels this thread is collecting for: a cycle (made by edits of channels that
    // compiled on their own) ends where it comes back round instead of recursing for ever.
    thread_local std::vector<const LogChannel*> collecting;
    if (std::find(collecting.begin(), collecting.end(), this) != collecting.end())
        return;
    collecting.push_back(this);
    // Removes the mark on exceptions too; a mark left behind would make later collections on this
    // thread skip the channel.
    const struct Leave
    {
        ~Leave() { collecting.pop_back(); }
    } leave;
    // The list is copied so that the recursion runs without this lock. Holding it while locking
    // the dependencies could deadlock with a thread that locks them in the opposite order.
    std::vector<kelm::RCPtr<LogChannel>> own;
    {
        const Hold hold(*this);
        own = m_dependencies;
    }
    channels.insert(channels.end(), own.begin(), own.end());
    for (const auto& dependency : own)
        dependency->collectDependencies(channels);
}

// --- Definition ------------------------------------------------------------------------------

void MathChannel::definitionTexts(kelm::String& first, kelm::String& second, bool& empty)
{
    const Hold hold(*this);
    first = m_errorText;
    second = m_errorDetail;
    empty = first.empty() && second.empty();
}

void MathChannel::definitionTexts(kelm::String& errorText, kelm::String& errorDetail, MathStatus& status) const
{
    // One hold covers all three, so the texts and the status belong to the same moment.
    const Hold hold(const_cast<MathChannel&>(*this));
    errorText = m_errorText;
    errorDetail = m_errorDetail;
    status = m_status;
}

MathStatus MathChannel::status() const
{
    const Hold hold(const_cast<MathChannel&>(*this));
    return m_status;
}

std::int32_t MathChannel::definitionRevision() const
{
    return m_definitionRevision.load(std::memory_order_acquire);
}

void MathChannel::setExpression(const kelm::String& text)
{
    const Hold hold(*this);
    // Setting the same text again costs no recompile.
    if (info()->script == text)
        return;
    auto copy = LogChannelInfo::clone(*info());
    copy->script = text;
    setInfo(std::move(copy));
    invalidateDefinition();
}

kelm::String MathChannel::expression() const
{
    const Hold hold(const_cast<MathChannel&>(*this));
    return info()->script;
}

// Carries over the edited settings that differ and returns whether new information was installed.
// Changes of script, name, fixed output rate, requested period or extra rate invalidate the
// definition; units, range and format leave the compiled program valid. Limits are dealt with at
// the end, outside the lock.
bool MathChannel::updateDefinition(const LogChannelInfo& edited)
{
    bool result = false;
    bool limits = false;
    {
        const Hold hold(*this);
        auto copy = LogChannelInfo::clone(*info());
        bool changed = false;
        if (copy->script != edited.script) {
            copy->script = edited.script;
            invalidateDefinition();
            changed = true;
        } else if (flagDiffers(*copy, edited, LogChannelInfo::Enabled)) {
            setFlag(*copy, LogChannelInfo::Enabled, edited.hasFlag(LogChannelInfo::Enabled));
            changed = true;
        }
        if (copy->name != edited.name) {
            copy->name = edited.name;
            invalidateDefinition();
            changed = true;
        }
        if (!sameUnits(*copy, edited)) {
            copy->assignUnits(edited);
            changed = true;
            // A stale channel needs no request here, since a successful compile queues the limits
            // itself.
            limits = !isStale();
        }
        if (flagDiffers(*copy, edited, LogChannelInfo::AutoRange)) {
            setFlag(*copy, LogChannelInfo::AutoRange, edited.hasFlag(LogChannelInfo::AutoRange));
            changed = true;
            if (edited.hasFlag(LogChannelInfo::AutoRange))
                limits = true;
        }
        if (copy->minimum != edited.minimum || copy->maximum != edited.maximum) {
            copy->minimum = edited.minimum;
            copy->maximum = edited.maximum;
            changed = true;
            // The flag was brought up to date just above, so the edited choice counts: switching
            // to a manual range of 0 to 100 in one edit reports the new limits.
            if (!copy->hasFlag(LogChannelInfo::AutoRange))
                limits = true;
        }
        if (copy->formatText != edited.formatText) {
            copy->formatText = edited.formatText;
            copy->updateFormatter();
            changed = true;
        }
        if (flagDiffers(*copy, edited, LogChannelInfo::FixedOutputRate)) {
            setFlag(*copy, LogChannelInfo::FixedOutputRate, edited.hasFlag(LogChannelInfo::FixedOutputRate));
            // This count holds only until the next successful compile, which sets it from the time
            // base.
            copy->setSampleCount(edited.sampleCount);
            invalidateDefinition();
            changed = true;
        }
        if (copy->requestedPeriod != edited.requestedPeriod) {
            copy->requestedPeriod = edited.requestedPeriod;
            copy->setSampleCount(edited.sampleCount);
            invalidateDefinition();
            changed = true;
        }
        if (copy->rateExtra != edited.rateExtra) {
            copy->rateExtra = edited.rateExtra;
            invalidateDefinition();
            changed = true;
        }
        if (edited.hasFlag(LogChannelInfo::Adjustment)) {
            // A filtered definition's expression is its filter's: only the settings count.
            result = !sameFilter(*copy, edited);
            takeFilter(*copy, edited);
            copy->buildFilterExpression();
        } else {
            result = changed;
        }
        if (result)
            setInfo(std::move(copy));
    }
    const auto source = holdSource();
    if (result) {
        LogChannel::invalidate();
        if (source)
            source->queueLimits(kelm::RCPtr<LogChannel>(this));
    }
    if (limits) {
        // An automatic range has to be worked out from the samples, so it is queued; a manual one
        // is already known and only needs announcing.
        if (info()->hasFlag(LogChannelInfo::AutoRange)) {
            if (source)
                source->queueLimits(kelm::RCPtr<LogChannel>(this));
        } else {
            notifyLimitsChanged();
        }
    }
    return result;
}

// --- Derived maths channel -------------------------------------------------------------------

namespace {

// The identity of the first source up the chain whose information is a maths channel's.
kelm::Uuid nearestMathsSource(const std::shared_ptr<LogChannelInfo>& info)
{
    // The walk starts at the parent, so a channel is not its own source. The set ends it if the
    // chain loops. For a chain of X, Y and Z where only Z has the own-rate flag, which
    // mathsInfoFrom sets, the result for X is Z's identifier; with none it is the default one.
    std::set<const LogChannelInfo*> seen;
    for (auto source = info ? info->sourceChannel() : nullptr; source; source = source->sourceChannel()) {
        if (!seen.insert(source.get()).second)
            break;
        if (source->hasFlag(LogChannelInfo::OwnRate))
            return source->identifier;
    }
    return kelm::Uuid();
}

} // namespace

DerivedMathChannel::DerivedMathChannel(LogDataSource* source, const std::shared_ptr<LogChannelInfo>& info)
    : LogChannel(info, source), m_mathsSource(nearestMathsSource(info))
{
}

// Only the identifier is stored and the channel is looked up on each call, so a replacement with
// the same identifier is picked up. The result is null when the source is gone, when no maths
// source was found at construction or when the lookup finds nothing.
kelm::RCPtr<LogChannel> DerivedMathChannel::target() const
{
    const auto source = holdSource();
    if (!source || m_mathsSource == kelm::Uuid())
        return {};
    return source->findChannelById(m_mathsSource);
}

std::int64_t DerivedMathChannel::readSamples(SampleBlock& block, std::int64_t& nextIndex)
{
    if (const auto channel = target())
        return channel->readSamples(block, nextIndex);
    // Without a target the next index stays at the start of the block, together with a count of 0.
    nextIndex = block.startIndex;
    return 0;
}

bool DerivedMathChannel::indexAtTime(std::int64_t time, std::int64_t& index)
{
    const auto channel = target();
    return channel ? channel->indexAtTime(time, index) : false;
}

std::int64_t DerivedMathChannel::timeAtIndex(std::int64_t index)
{
    const auto channel = target();
    return channel ? channel->timeAtIndex(index) : 0;
}

bool DerivedMathChannel::hasSamples()
{
    const auto channel = target();
    return channel ? channel->hasSamples() : false;
}

std::int64_t DerivedMathChannel::duration()
{
    const auto channel = target();
    return channel ? channel->duration() : 0;
}

bool DerivedMathChannel::onChannelChanged(LogChannel* channel)
{
    // Matched by identifier rather than address, so a new channel object with the same identity
    // counts as well. The default identifier is ruled out first, as it stands for having no maths
    // source.
    if (!channel || m_mathsSource == kelm::Uuid() || channel->identifier() != m_mathsSource)
        return false;
    {
        const std::lock_guard<LogChannel> hold(*this);
        const auto other = channel->info();
        // Rate, count and range follow the target; the rest, such as name and units, stays this
        // channel's own.
        auto copy = LogChannelInfo::clone(*info());
        copy->rate = other->rateSpec();
        copy->setSampleCount(other->sampleCount);
        copy->minimum = other->minimum;
        copy->maximum = other->maximum;
        setFlag(*copy, LogChannelInfo::AutoRange, other->hasFlag(LogChannelInfo::AutoRange));
        setInfo(std::move(copy));
    }
    // Reported once the lock is released, so the source does not call other channels while this
    // one is locked.
    if (const auto source = holdSource())
        source->channelChanged(this);
    return true;
}

} // namespace vlx
