// The stack machine that runs compiled maths programs over logged data. One run evaluates the
// whole program for a batch of up to 64 consecutive samples of the program's time base: every
// stack entry is a block with one value per sample, and every instruction works on whole blocks.
#pragma once

#include "maths/machine/vlx_mathprogram.h"
#include "maths/language/vlx_mathvalue.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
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

// One stack entry: a value per sample of the batch. Uniform: every value has the first value's
// kind (and, for references, its payload), which lets conversions decide once per block.
struct MathValueBlock
{
    static constexpr std::size_t Capacity = 64;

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

// Used by one thread at a time. A copy has copies of every block, table and position. Every
// error is thrown as MathVMException; a handler that cannot obtain data returns false instead,
// which ends the run with the block then on top.
class MathVM
{
public:
    static constexpr std::size_t MaxBatchSize = MathValueBlock::Capacity;
    // The stack grows by StackChunk blocks; the push that fills block StackLimit throws.
    static constexpr std::size_t StackChunk = 32;
    static constexpr std::size_t StackLimit = 512;

    // Evaluates the program for count samples (1 to 64; others are brought into that range)
    // from the time base's current position, and returns the top block resolved to numbers:
    // the empty block when the program leaves nothing.
    MathValueBlock run(MathProgram& program, std::size_t count);
    // 64 for a program without variables; one with variables runs a sample at a time, as each
    // assignment feeds the next statement's samples.
    static std::size_t batchSizeFor(const MathProgram& program) noexcept;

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
    // timeOfSample mapped into the layer of value i.
    std::int64_t timeOfValue(std::size_t i);

    // Pushes a uniform block of batch-size copies of the value.
    void push(const MathValue& value);
    void push(const MathValueBlock& block);
    // The next free block with its count set to the batch size and its uniform flag clear,
    // for a handler to fill.
    MathValueBlock& pushResult();
    // depth 0 is the top block.
    MathValueBlock& top(std::size_t depth = 0);
    void pop(std::size_t count = 1) noexcept;
    std::size_t stackDepth() const noexcept { return m_top; }

    // The cursor of a channel value; for a channel name, in the layer of value i.
    ChannelSampleCursor* channelOfValue(const MathValue& value, std::size_t i);
    // Every reference becomes a number: channels their real value at the value's time,
    // variables their stored value.
    void resolveNumbers(MathValueBlock& block);
    // The same, but channels of integer sample types give their raw integers, unscaled.
    void resolveKeepingIntegers(MathValueBlock& block);
    // Clears the uniform flag when the values differ in kind or, for references, in payload.
    static void checkUniform(MathValueBlock& block) noexcept;

    // Conversions of a block in place, references resolved first (see vlx_mathconvert.cpp).
    void castInt(MathValueBlock& block);
    void castUInt(MathValueBlock& block);
    void castBool(MathValueBlock& block);
    void castF64(MathValueBlock& block);
    void castRaw(MathValueBlock& block);
    // Brings two operand blocks to one kind before an integer operator or %.
    void promote(MathValueBlock& left, MathValueBlock& right);
    // Single values, for value slot i: to a real, and to an integer keeping the integer sample
    // types of channels.
    double toReal(const MathValue& value, std::size_t i);
    MathValue toRaw(const MathValue& value, std::size_t i);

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
        std::array<std::int32_t, MathValueBlock::Capacity> layers{};
    };

    bool dispatch(const MathInstruction& instruction);
    MathValueBlock& nextBlock();
    void raiseTop();
    std::int32_t layerOfValue(std::size_t i) const noexcept;
    std::int64_t timeAfterIntervals(std::size_t i) const noexcept;
    void resolve(MathValueBlock& block, Reading reading);
    void resolveUniformChannel(MathValueBlock& block, Reading reading);
    MathValue resolveValue(const MathValue& value, std::size_t i, Reading reading);
    MathValue readChannel(ChannelSampleCursor* cursor, Place place, Reading reading, bool byName);
    void returnTimeBase();

    std::deque<MathValueBlock> m_stack;
    std::vector<LayerFrame> m_frames;
    std::int64_t m_currentTime = 0;
    std::int64_t m_currentIndex = 0;
    std::size_t m_batchSize = 1;
    MathProgram* m_program = nullptr;
    bool m_layersInUse = false;
    std::size_t m_top = 0;
    const MathInstruction* m_ip = nullptr;
    std::vector<MathValueBlock> m_variables;
    std::vector<MathValueBlock> m_inputs;
    std::vector<std::vector<MathValueBlock>> m_savedVariables;
    std::int32_t m_currentLayer = 0;
    ChannelSampleCursor* m_timeBase = nullptr;
    // Set when a read moved the time base away from the current index.
    bool m_timeBaseMoved = false;
};

} // namespace vlx
