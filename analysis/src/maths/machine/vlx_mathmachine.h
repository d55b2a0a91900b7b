// The stack machine that runs compiled maths programs over logged data. One run evaluates the
// whole program for a batch of up to 1024 consecutive samples of the program's time base:
// every stack entry is a block with one value per sample, and every instruction works on
// whole blocks. A block holds numbers of one kind as plain 64-bit lanes, so that operators
// and functions run as loops over arrays; only blocks whose slots differ keep tagged values.
#pragma once

#include "maths/machine/vlx_mathprogram.h"
#include "maths/language/vlx_mathvalue.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <vector>

namespace vlx {

// The kinds of run-time values: the codes of the instructions that push them.
struct MathKind
{
    enum : std::int32_t
    {
        Integer = MathCode::PushInteger,
        Unsigned = MathCode::PushUnsigned,
        Real = MathCode::PushReal,
        Channel = MathCode::PushChannel,  // payload: channel name index, found in each value's layer
        Cursor = MathCode::PushCursor,  // payload: a bound ChannelSampleCursor
        Variable = MathCode::PushVariable,  // payload: variable index
        InputVariable = MathCode::PushInputVariable,  // payload: input number
    };

    static constexpr bool isNumber(std::int32_t kind) noexcept { return kind >= Integer && kind <= Real; }
    static constexpr bool isChannel(std::int32_t kind) noexcept { return kind == Channel || kind == Cursor; }
};

// A block of tagged values: a value per sample of the batch, each with its own kind. Uniform:
// every value has the first value's kind (and, for references, its payload), which lets
// conversions decide once per block. Handlers that work value by value see the stack's blocks
// in this form.
struct MathValueBlock
{
    static constexpr std::size_t Capacity = 1024;

    std::array<MathValue, Capacity> values{};
    std::int64_t count = 0;
    bool uniform = false;

    // The slots in use.
    std::size_t size() const noexcept
    {
        if (count <= 0)
            return 0;
        return count >= static_cast<std::int64_t>(Capacity) ? Capacity : static_cast<std::size_t>(count);
    }
    MathValue& operator[](std::size_t slot) noexcept { return values[slot]; }
    const MathValue& operator[](std::size_t slot) const noexcept { return values[slot]; }
};

// One stack entry, in one of three forms:
// - numbers: kind is MathKind::Integer, Unsigned or Real and the lanes hold the count values
//   (real, integer and bits are three views of the same lanes);
// - a reference: kind is a reference kind and every slot holds reference;
// - tagged (kind Tagged): values holds the slots one by one with its own count and uniform
//   flag. Blocks whose slots differ in kind or reference take this form, and so does a block
//   handed to a handler as a MathValueBlock.
// Numbers and references are what a tagged block of uniform values would hold, slot for slot.
struct MathBlock
{
    static constexpr std::size_t Capacity = MathValueBlock::Capacity;
    static constexpr std::int32_t Tagged = -1;

    MathBlock() = default;
    MathBlock(const MathBlock& other);
    MathBlock& operator=(const MathBlock& other);
    MathBlock(MathBlock&&) noexcept = default;
    MathBlock& operator=(MathBlock&&) noexcept = default;
    ~MathBlock() = default;

    bool isNumbers() const noexcept { return MathKind::isNumber(kind); }
    bool isTagged() const noexcept { return kind == Tagged; }
    // Numbers, or a reference to a bound cursor: what the block machine reads without tagging.
    bool isPlain() const noexcept { return isNumbers() || kind == MathKind::Cursor; }
    // The slots in use, in any form.
    std::size_t size() const noexcept { return isTagged() ? (values ? values->size() : 0) : count; }
    // Slot i as a tagged value, its payload, and its payload read as a real.
    MathValue valueAt(std::size_t i) const noexcept;
    std::uint64_t payloadAt(std::size_t i) const noexcept;
    double realAt(std::size_t i) const noexcept { return std::bit_cast<double>(payloadAt(i)); }

    std::int32_t kind = Tagged;
    std::size_t count = 0;
    MathValue reference;
    union
    {
        alignas(64) double real[Capacity];
        std::int64_t integer[Capacity];
        std::uint64_t bits[Capacity];
    };
    // The tagged form's values; kept once made, for the next time the block is tagged.
    std::unique_ptr<MathValueBlock> values;
};

// Used by one thread at a time. A copy has copies of every block, table and position. Every
// error is thrown as MathVMException; a handler that cannot obtain data returns false instead,
// which ends the run with the block then on top.
class MathVM
{
public:
    // The most samples one run evaluates, and the most one sub-evaluation of a program without
    // variables covers.
    static constexpr std::size_t MaxBatchSize = MathBlock::Capacity;
    static constexpr std::size_t SubBatchSize = 64;
    // The stack grows by StackChunk blocks; the push that fills block StackLimit throws.
    static constexpr std::size_t StackChunk = 32;
    static constexpr std::size_t StackLimit = 512;

    // Evaluates the program for count samples (1 to MaxBatchSize; others are brought into that
    // range) from the time base's current position, and returns the top block resolved to
    // numbers: the empty block when the program leaves nothing. The block stays valid until
    // the next run.
    const MathValueBlock& run(MathProgram& program, std::size_t count);
    // The same result as run, in the machine's own form: numbers of one kind where the values
    // allow it (tagged otherwise), without a count when the program leaves nothing.
    const MathBlock& runBlock(MathProgram& program, std::size_t count);
    // runBlock for an owner that keeps logged samples: out.size() samples (1 to MaxBatchSize)
    // from the time base's current position, each slot as MathValue::toSample makes it, a
    // slot the result does not reach (or a program that leaves nothing) a quiet NaN real. A
    // last step that makes reals writes its samples there itself, in the pass that computes
    // them (see resultSamples). After an exception out may hold anything.
    void runSamples(MathProgram& program, std::span<Sample> out);
    // The most samples a sub-evaluation covers: SubBatchSize for a program without variables;
    // one with variables runs a sample at a time, as each assignment feeds the next
    // statement's samples. History catch-up and the reads of filters beyond a batch take
    // blocks of this size.
    static std::size_t batchSizeFor(const MathProgram& program) noexcept;
    // The batch an owner runs: MaxBatchSize for a program without variables, else 1.
    static std::size_t runBatchSizeFor(const MathProgram& program) noexcept;

    // During a run: evaluates the instructions first to last (inclusive) of a range at the
    // current index for count samples, leaving the result on the stack. False when a handler
    // cannot compute; throws "Unexpected program termination" when the range reaches End.
    // count is brought into 1 to batchSizeFor(program): the variables of a program hold the
    // values of one sample, so such a program is evaluated a sample at a time, and callers
    // take the number of samples done from the blocks it leaves.
    bool evaluate(const MathArgumentRange& range, std::size_t count);
    // evaluate, then the top block popped into block.
    bool evaluateInto(const MathArgumentRange& range, MathValueBlock& block, std::size_t count);
    // Moves the time base to a sample and makes it the current one; false when there is no
    // such sample, and false without doing anything when there is no time base.
    bool seek(std::int64_t index);
    // The time of sample current index + i of the time base (0 without one).
    std::int64_t timeOfSample(std::size_t i) const;
    // timeOfSample of every slot of the batch, 0 to out.size() - 1.
    void timesOfSamples(std::span<std::int64_t> out) const;
    // timeOfSample mapped into the layer of value i.
    std::int64_t timeOfValue(std::size_t i);

    // Pushes a block of batch-size copies of the value.
    void push(const MathValue& value);
    void push(const MathValueBlock& block);
    // The next free block with its count set to the batch size and its uniform flag clear,
    // for a handler that fills tagged values.
    MathValueBlock& pushResult();
    // The next free block as numbers of a kind, count the batch size, for a handler to fill.
    MathBlock& pushNumbers(std::int32_t kind);
    // Where a handler that replaces the top block with count reals, and that can no longer
    // fail, may write them as samples instead of into the block's lanes: the buffer of
    // runSamples when the block is the run's result (the only block, and the next instruction
    // ends the program) and the buffer holds count samples; null otherwise. A handler that
    // writes there sets the block's kind and count as usual and leaves its lanes as they are.
    Sample* resultSamples(const MathBlock& block, std::size_t count) noexcept;
    // depth 0 is the top block. top gives it as tagged values, block in its own form.
    MathValueBlock& top(std::size_t depth = 0);
    MathBlock& block(std::size_t depth = 0);
    void pop(std::size_t count = 1) noexcept;
    std::size_t stackDepth() const noexcept { return m_top; }

    // The cursor of a channel value; for a channel name, in the layer of value i.
    ChannelSampleCursor* channelOfValue(const MathValue& value, std::size_t i);
    // Every reference becomes a number: channels their real value at the value's time,
    // variables their stored value.
    void resolveNumbers(MathValueBlock& block);
    void resolveNumbers(MathBlock& block);
    // The same, but channels of integer sample types give their raw integers, unscaled.
    void resolveKeepingIntegers(MathValueBlock& block);
    void resolveKeepingIntegers(MathBlock& block);
    // Clears the uniform flag when the values differ in kind or, for references, in payload.
    static void checkUniform(MathValueBlock& block) noexcept;

    // Conversions of a block in place, references resolved first (see vlx_mathconvert.cpp).
    // Each leaves a MathBlock as numbers of the kind it converts to (castRaw: integers or
    // unsigned values), tagged only where its slots still differ in kind.
    void castInt(MathValueBlock& block);
    void castInt(MathBlock& block);
    void castUInt(MathValueBlock& block);
    void castUInt(MathBlock& block);
    void castBool(MathValueBlock& block);
    void castBool(MathBlock& block);
    void castF64(MathValueBlock& block);
    void castF64(MathBlock& block);
    void castRaw(MathValueBlock& block);
    void castRaw(MathBlock& block);
    // Brings two operand blocks to one kind before an integer operator or %.
    void promote(MathValueBlock& left, MathValueBlock& right);
    void promote(MathBlock& left, MathBlock& right);
    // Single values, for value slot i: to a real, and to an integer keeping the integer sample
    // types of channels.
    double toReal(const MathValue& value, std::size_t i);
    MathValue toRaw(const MathValue& value, std::size_t i);

    // The block's values as reals, as castF64 makes them; a cursor already read for the batch
    // is not copied into the block but given where the read is kept, and the block keeps its
    // form until the caller writes reals into its lanes.
    const double* realsOf(MathBlock& block);
    // The samples a cursor block would be read from, as the cursor stores them, for a handler
    // that converts them as it goes (Sample::toDouble of each is what castF64 gives): a cursor
    // read by index, unscaled, that the program reads in this one place, with the batch's
    // samples loaded. Empty for any other block; the block keeps its form either way.
    std::span<const Sample> storedSamplesOf(const MathBlock& block) const noexcept;
    // The block's tagged values: the block takes the tagged form.
    MathValueBlock& tagged(MathBlock& block);
    // Back to numbers (or a reference) when the tagged values are uniform and agree in kind.
    static void settle(MathBlock& block) noexcept;

    // The stored value of variable (or input variable) reference for a value slot; throws
    // "Variable 'name' does not have a value" when it was never assigned for that slot.
    const MathValue& variableValue(const MathValue& reference, std::size_t slot) const;
    // Stores into the variable that target refers to, for one value slot.
    void storeVariable(const MathValue& target, std::size_t slot, const MathValue& value);

    // Makes the layer of value i the program's current layer (when the program uses layers).
    void selectLayerOfValue(std::size_t i);

    // Saves the variable table for the life of the guard, so that evaluations at other samples
    // leave the caller's variables as they were, also when an exception passes.
    class VariablesGuard
    {
    public:
        explicit VariablesGuard(MathVM& machine);
        ~VariablesGuard();
        VariablesGuard(const VariablesGuard&) = delete;
        VariablesGuard& operator=(const VariablesGuard&) = delete;

    private:
        MathVM& m_machine;
    };

    // What handlers read.
    const MathInstruction& instruction() const noexcept { return *m_ip; }
    // The instruction the run executes next, for a handler that can do its work in the same
    // loop; null where the run or the evaluated range ends. skipFollowing passes over it.
    const MathInstruction* following() const noexcept { return m_ip && m_ip != m_last ? m_ip + 1 : nullptr; }
    void skipFollowing() noexcept { ++m_ip; }
    MathProgram* program() const noexcept { return m_program; }
    std::size_t batchSize() const noexcept { return m_batchSize; }
    std::int64_t currentIndex() const noexcept { return m_currentIndex; }
    std::int64_t currentTime() const noexcept { return m_currentTime; }
    ChannelSampleCursor* timeBase() const noexcept { return m_timeBase; }
    std::int32_t currentLayer() const noexcept { return m_currentLayer; }

    // For the constant folder: an empty stack, one value per block, no program, and the
    // instruction a handler will read.
    void prepareScratch(const MathInstruction& instruction);

private:
    friend struct MathMachineRoutines;

    enum class Reading { Numbers, KeepingIntegers };
    // Where a channel is read for a slot: a sample index, or a time.
    struct Place
    {
        bool byIndex = false;
        std::int64_t at = 0;
    };
    struct LayerFrame
    {
        std::int64_t count = 0;
        std::array<std::int32_t, MathBlock::Capacity> layers{};
    };
    // A variable's values, one per slot of the batch that last assigned it.
    struct VariableSlots
    {
        std::int64_t count = 0;
        std::vector<MathValue> values;

        std::size_t size() const noexcept;
    };
    // A channel read for a batch: the numbers a cursor gave at an index, kept for the other
    // references to it in the same batch.
    struct ChannelRead
    {
        const ChannelSampleCursor* cursor = nullptr;
        Reading reading = Reading::Numbers;
        std::int64_t index = 0;
        std::int64_t time = 0;
        std::size_t count = 0;
        std::int32_t kind = 0;
        std::vector<std::uint64_t> bits;
    };

    void begin(MathProgram& program, std::size_t count);
    bool execute(MathProgram& program);
    bool dispatch(const MathInstruction& instruction);
    MathBlock& nextBlock();
    void raiseTop();
    std::int32_t layerOfValue(std::size_t i) const noexcept;
    std::int64_t timeAfterIntervals(std::size_t i) const noexcept;
    void resolve(MathValueBlock& block, Reading reading);
    void resolve(MathBlock& block, Reading reading);
    void resolveUniformChannel(MathValueBlock& block, Reading reading);
    bool readsByIndex(const ChannelSampleCursor& cursor) const noexcept;
    void readCursor(MathBlock& block, ChannelSampleCursor* cursor, Reading reading);
    const ChannelRead* keptRead(const ChannelSampleCursor* cursor, Reading reading, std::size_t count) const noexcept;
    MathValue resolveValue(const MathValue& value, std::size_t i, Reading reading);
    MathValue readChannel(ChannelSampleCursor* cursor, Place place, Reading reading, bool byName);
    void returnTimeBase();

    std::deque<MathBlock> m_stack;
    std::vector<LayerFrame> m_frames;
    std::int64_t m_currentTime = 0;
    std::int64_t m_currentIndex = 0;
    std::size_t m_batchSize = 1;
    MathProgram* m_program = nullptr;
    bool m_layersInUse = false;
    std::size_t m_top = 0;
    const MathInstruction* m_ip = nullptr;
    // The last instruction of the program or of the range being evaluated.
    const MathInstruction* m_last = nullptr;
    std::vector<VariableSlots> m_variables;
    std::vector<VariableSlots> m_inputs;
    std::vector<std::vector<VariableSlots>> m_savedVariables;
    std::int32_t m_currentLayer = 0;
    ChannelSampleCursor* m_timeBase = nullptr;
    // Set when a read moved the time base away from the current index.
    bool m_timeBaseMoved = false;
    std::vector<ChannelRead> m_reads;
    // Set for programs that read a cursor in more than one place.
    bool m_keepReads = true;
    std::vector<Sample> m_entries;
    std::vector<std::int64_t> m_times;
    // The tagged block run returns, made on first use.
    std::vector<MathValueBlock> m_result;
    // The buffer of runSamples for the run under way (none inside evaluations at other
    // samples), and whether the last step wrote the result there.
    std::span<Sample> m_resultSamples;
    bool m_resultInSamples = false;
};

} // namespace vlx
