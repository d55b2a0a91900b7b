#include "maths/machine/vlx_mathmachine.h"

#include "maths/language/vlx_mathexception.h"
#include "maths/machine/vlx_mathconvert.h"
#include "maths/machine/vlx_mathoperators.h"
#include "maths/machine/vlx_mathoptimiser.h"
#include "maths/machine/vlx_mathprogramlink.h"
#include "maths/machine/vlx_realsamples.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace vlx {

namespace {

// A batch keeps the reads of at most this many cursors; those of the others are not kept.
constexpr std::size_t KeptReads = 8;
constexpr std::uint64_t QuietNaN = 0x7FF8000000000000u;

kelm::String decimal(std::int64_t value)
{
    return kelm::String::number(static_cast<long long>(value));
}

std::size_t batchOf(std::size_t count) noexcept
{
    return std::clamp<std::size_t>(count, 1, MathVM::MaxBatchSize);
}

std::int64_t saturatingAdd(std::int64_t left, std::int64_t right) noexcept
{
    std::int64_t sum = 0;
    if (__builtin_add_overflow(left, right, &sum))
        return right > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return sum;
}

// A sample as the machine's number: reals, signed and unsigned integers by its type code.
MathValue realOf(const Sample& sample)
{
    return MathValue::real(sample.toDouble());
}

bool isFloating(std::int32_t type) noexcept
{
    return (type & 0x40) != 0;
}

bool isReferenceKind(std::int32_t kind) noexcept
{
    return MathKind::isChannel(kind) || kind == MathKind::Variable || kind == MathKind::InputVariable;
}

// Clears the program reference and the instruction pointer however a run ends.
class RunScope
{
public:
    RunScope(MathProgram*& program, const MathInstruction*& ip) : m_program(program), m_ip(ip) {}
    ~RunScope()
    {
        m_program = nullptr;
        m_ip = nullptr;
    }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

private:
    MathProgram*& m_program;
    const MathInstruction*& m_ip;
};

const MathValueBlock& emptyValueBlock()
{
    static const MathValueBlock empty;
    return empty;
}

const MathBlock& emptyBlock()
{
    static const MathBlock empty{};
    return empty;
}

} // namespace

MathBlock::MathBlock(const MathBlock& other)
    : kind(other.kind), count(other.count), reference(other.reference),
      values(other.values ? std::make_unique<MathValueBlock>(*other.values) : nullptr)
{
    if (isNumbers())
        std::memcpy(bits, other.bits, count * sizeof bits[0]);
}

MathBlock& MathBlock::operator=(const MathBlock& other)
{
    if (this == &other)
        return *this;
    kind = other.kind;
    count = other.count;
    reference = other.reference;
    if (isNumbers())
        std::memcpy(bits, other.bits, count * sizeof bits[0]);
    if (other.values) {
        if (values)
            *values = *other.values;
        else
            values = std::make_unique<MathValueBlock>(*other.values);
    }
    return *this;
}

MathValue MathBlock::valueAt(std::size_t i) const noexcept
{
    if (isNumbers())
        return MathValue{kind, bits[i], 0};
    if (isTagged())
        return values ? values->values[i] : MathValue{};
    return reference;
}

std::uint64_t MathBlock::payloadAt(std::size_t i) const noexcept
{
    if (isNumbers())
        return bits[i];
    if (isTagged())
        return values ? values->values[i].payload : 0;
    return reference.payload;
}

std::size_t MathVM::VariableSlots::size() const noexcept
{
    if (count <= 0)
        return 0;
    return std::min(static_cast<std::size_t>(count), values.size());
}

namespace {

// Whether a program pushes one cursor more than once: only then are the reads of a batch kept.
bool readsACursorTwice(const MathProgram& program) noexcept
{
    const std::vector<MathInstruction>& code = program.instructions();
    if (code.size() > 256)
        return true;
    for (std::size_t i = 0; i < code.size(); ++i) {
        if (code[i].code() != MathCode::PushCursor)
            continue;
        for (std::size_t j = i + 1; j < code.size(); ++j)
            if (code[j].code() == MathCode::PushCursor && code[j].operand.payload == code[i].operand.payload)
                return true;
    }
    return false;
}

} // namespace

void MathVM::begin(MathProgram& program, std::size_t count)
{
    m_keepReads = readsACursorTwice(program);
    m_layersInUse = program.usesLayers();
    m_batchSize = batchOf(count);
    if (m_stack.empty())
        m_stack.resize(StackChunk);
    m_frames.clear();
    m_reads.clear();
    m_timeBase = program.timeBase();
    m_currentTime = m_timeBase ? m_timeBase->currentTime() : 0;
    m_currentIndex = m_timeBase ? m_timeBase->position() : 0;
    m_timeBaseMoved = false;
    m_currentLayer = program.currentLayerIndex();
}

// Runs the program; false when it left nothing.
bool MathVM::execute(MathProgram& program)
{
    const std::vector<MathInstruction>& instructions = program.instructions();
    if (instructions.empty())
        return false;
    m_program = &program;
    m_top = 0;
    m_ip = instructions.data();
    const RunScope scope(m_program, m_ip);
    // A compiled program ends with End; the bound only keeps an unfinished one in its array.
    const MathInstruction* const end = instructions.data() + instructions.size();
    m_last = end - 1;
    while (m_ip != end && dispatch(*m_ip))
        ++m_ip;
    if (m_top == 0)
        return false;
    resolveNumbers(block());
    return true;
}

const MathBlock& MathVM::runBlock(MathProgram& program, std::size_t count)
{
    begin(program, count);
    if (!execute(program))
        return emptyBlock();
    return block();
}

namespace {

// The block's first out.size() slots as logged samples, as the machine's results are logged.
void samplesOfBlock(const MathBlock& block, std::span<Sample> out) noexcept
{
    const std::size_t filled = std::min(block.size(), out.size());
    if (block.kind == MathKind::Real) {
        realsToSamples(block.real, filled, out.data());
    } else {
        for (std::size_t i = 0; i < filled; ++i) {
            const MathValue value = block.isNumbers() ? MathValue{block.kind, block.bits[i], 0} : block.valueAt(i);
            const MathValue::SampleBits bits = value.toSample();
            out[i] = Sample::make(bits.type, bits.bits);
        }
    }
    const MathValue::SampleBits none = MathValue{}.toSample();
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(filled), out.end(), Sample::make(none.type, none.bits));
}

} // namespace

void MathVM::runSamples(MathProgram& program, std::span<Sample> out)
{
    begin(program, out.size());
    struct Release
    {
        MathVM& machine;
        ~Release()
        {
            machine.m_resultSamples = {};
            machine.m_resultInSamples = false;
        }
    } release{*this};
    m_resultSamples = out;
    m_resultInSamples = false;
    if (!execute(program)) {
        samplesOfBlock(emptyBlock(), out);
        return;
    }
    const MathBlock& result = block();
    if (m_resultInSamples) {
        // The last step wrote its count samples; slots beyond them are as for any result.
        const std::size_t written = std::min(result.size(), out.size());
        samplesOfBlock(emptyBlock(), out.subspan(written));
        return;
    }
    samplesOfBlock(result, out);
}

Sample* MathVM::resultSamples(const MathBlock& block, std::size_t count) noexcept
{
    const bool isResult = !m_resultSamples.empty() && count <= m_resultSamples.size() && m_program && m_ip &&
                          m_top == 1 && &block == &m_stack[0] && m_ip + 1 == m_last &&
                          m_last->code() == MathCode::End;
    if (!isResult)
        return nullptr;
    m_resultInSamples = true;
    return m_resultSamples.data();
}

const MathValueBlock& MathVM::run(MathProgram& program, std::size_t count)
{
    const MathBlock& result = runBlock(program, count);
    if (result.size() == 0 && !result.isTagged())
        return emptyValueBlock();
    if (result.isTagged())
        return result.values ? *result.values : emptyValueBlock();
    if (m_result.empty())
        m_result.resize(1);
    MathValueBlock& out = m_result.front();
    out.count = static_cast<std::int64_t>(result.count);
    out.uniform = true;
    for (std::size_t i = 0; i < result.count; ++i)
        out.values[i] = result.valueAt(i);
    return out;
}

std::size_t MathVM::batchSizeFor(const MathProgram& program) noexcept
{
    return program.variableNames().empty() ? SubBatchSize : 1;
}

std::size_t MathVM::runBatchSizeFor(const MathProgram& program) noexcept
{
    return program.variableNames().empty() ? MaxBatchSize : 1;
}

bool MathVM::dispatch(const MathInstruction& instruction)
{
    if (!instruction.handler.routine)
        throw MathVMException(L"Unhandled Instruction.");
    return instruction.handler.routine(*this);
}

bool MathVM::evaluate(const MathArgumentRange& range, std::size_t count)
{
    if (!range.first || !range.last)
        return true;
    const std::size_t savedBatch = m_batchSize;
    struct Restore
    {
        MathVM& machine;
        const MathInstruction* ip;
        const MathInstruction* last;
        std::size_t batch;
        std::span<Sample> resultSamples;
        ~Restore()
        {
            machine.m_ip = ip;
            machine.m_last = last;
            machine.m_batchSize = batch;
            machine.m_resultSamples = resultSamples;
        }
    } restore{*this, m_ip, m_last, savedBatch, m_resultSamples};
    m_last = range.last;
    // What is evaluated here is never the run's result.
    m_resultSamples = {};

    m_batchSize = batchOf(m_program ? std::min(count, batchSizeFor(*m_program)) : count);
    m_currentTime = m_timeBase ? m_timeBase->currentTime() : 0;
    m_currentIndex = m_timeBase ? m_timeBase->position() : 0;
    for (m_ip = range.first; m_ip <= range.last; ++m_ip) {
        if (dispatch(*m_ip))
            continue;
        if (m_ip->code() == MathCode::End)
            throw MathVMException(L"Unexpected program termination");
        return false;
    }
    return true;
}

bool MathVM::evaluateInto(const MathArgumentRange& range, MathValueBlock& block, std::size_t count)
{
    const bool done = evaluate(range, count);
    if (m_top > 0) {
        block = top();
        pop();
    }
    return done;
}

bool MathVM::seek(std::int64_t index)
{
    if (!m_timeBase)
        return false;
    const bool found = m_timeBase->seek(index);
    m_currentIndex = index;
    m_currentTime = m_timeBase->timeAt(index);
    m_timeBaseMoved = false;
    return found;
}

std::int64_t MathVM::timeOfSample(std::size_t i) const
{
    if (i == 0)
        return m_currentTime;
    if (!m_timeBase)
        return 0;
    return m_timeBase->timeAt(saturatingAdd(m_currentIndex, static_cast<std::int64_t>(i)));
}

void MathVM::timesOfSamples(std::span<std::int64_t> out) const
{
    if (out.empty())
        return;
    out[0] = m_currentTime;
    if (!m_timeBase) {
        std::fill(out.begin() + 1, out.end(), 0);
        return;
    }
    m_timeBase->timesAt(saturatingAdd(m_currentIndex, 1), out.subspan(1));
}

std::int64_t MathVM::timeAfterIntervals(std::size_t i) const noexcept
{
    std::int64_t offset = 0;
    if (__builtin_mul_overflow(static_cast<std::int64_t>(i), m_timeBase->interval(), &offset))
        offset = std::numeric_limits<std::int64_t>::max();
    return saturatingAdd(m_currentTime, offset);
}

std::int32_t MathVM::layerOfValue(std::size_t i) const noexcept
{
    if (m_frames.empty() || i >= MathBlock::Capacity)
        return 0;
    return m_frames.back().layers[i];
}

void MathVM::selectLayerOfValue(std::size_t i)
{
    if (!m_layersInUse || !m_program)
        return;
    const std::int32_t wanted = layerOfValue(i);
    if (wanted == m_currentLayer)
        return;
    m_program->selectLayer(wanted);
    m_currentLayer = m_program->currentLayerIndex();
}

std::int64_t MathVM::timeOfValue(std::size_t i)
{
    const std::int64_t time = timeOfSample(i);
    if (!m_layersInUse || !m_program)
        return time;
    const std::int32_t index = layerOfValue(i);
    if (index == 0)
        return time;
    if (index < 0)
        throw MathVMException(L"Invalid layer '%0'.", {decimal(std::int64_t{index} + 1)});
    MathLayer& layer = m_program->layer(index);
    if (!m_program->alignByDistance())
        return saturatingAdd(time, layer.timeOffset);
    if (!layer.distance.channel())
        throw MathVMException(L"Invalid distance channel on layer %0", {decimal(std::int64_t{index} + 1)});
    MathLayer& main = m_program->layer(0);
    if (!main.distance.channel())
        throw MathVMException(L"Invalid distance channel on main layer");
    const double distance = main.distance.valueAt(saturatingAdd(time, main.timeOffset));
    return layer.distance.timeAt(distance - main.startDistance + layer.startDistance);
}

MathBlock& MathVM::nextBlock()
{
    if (m_stack.empty())
        m_stack.resize(StackChunk);
    return m_stack[m_top];
}

void MathVM::raiseTop()
{
    ++m_top;
    if (m_top < m_stack.size())
        return;
    if (m_stack.size() >= StackLimit) {
        --m_top;
        throw MathVMException(L"Stack overflow error");
    }
    // A deque keeps the blocks where they are, so handlers may hold on to their arguments.
    m_stack.resize(m_stack.size() + StackChunk);
}

void MathVM::push(const MathValue& value)
{
    MathBlock& block = nextBlock();
    if (MathKind::isNumber(value.kind) && value.extra == 0) {
        block.kind = value.kind;
        block.count = m_batchSize;
        std::fill_n(block.bits, m_batchSize, value.payload);
    } else if (isReferenceKind(value.kind)) {
        block.kind = value.kind;
        block.count = m_batchSize;
        block.reference = value;
    } else {
        MathValueBlock& values = tagged(block);
        std::fill_n(values.values.begin(), m_batchSize, value);
        values.count = static_cast<std::int64_t>(m_batchSize);
        values.uniform = true;
    }
    raiseTop();
}

void MathVM::push(const MathValueBlock& block)
{
    MathBlock& next = nextBlock();
    tagged(next) = block;
    settle(next);
    raiseTop();
}

MathValueBlock& MathVM::pushResult()
{
    MathValueBlock& values = tagged(nextBlock());
    values.count = static_cast<std::int64_t>(m_batchSize);
    values.uniform = false;
    raiseTop();
    return values;
}

MathBlock& MathVM::pushNumbers(std::int32_t kind)
{
    MathBlock& block = nextBlock();
    block.kind = kind;
    block.count = m_batchSize;
    raiseTop();
    return block;
}

MathBlock& MathVM::block(std::size_t depth)
{
    if (depth >= m_top)
        throw MathVMException(L"Stack underflow error");
    return m_stack[m_top - 1 - depth];
}

MathValueBlock& MathVM::top(std::size_t depth)
{
    return tagged(block(depth));
}

void MathVM::pop(std::size_t count) noexcept
{
    m_top -= std::min(count, m_top);
}

MathValueBlock& MathVM::tagged(MathBlock& block)
{
    if (!block.values)
        block.values = std::make_unique<MathValueBlock>();
    MathValueBlock& values = *block.values;
    if (block.isTagged())
        return values;
    values.count = static_cast<std::int64_t>(block.count);
    values.uniform = true;
    if (block.isNumbers()) {
        for (std::size_t i = 0; i < block.count; ++i)
            values.values[i] = MathValue{block.kind, block.bits[i], 0};
    } else {
        std::fill_n(values.values.begin(), block.count, block.reference);
    }
    block.kind = MathBlock::Tagged;
    return values;
}

void MathVM::settle(MathBlock& block) noexcept
{
    if (!block.isTagged() || !block.values)
        return;
    const MathValueBlock& values = *block.values;
    if (!values.uniform || values.count <= 0 || values.count > static_cast<std::int64_t>(MathBlock::Capacity))
        return;
    const std::size_t count = values.size();
    const MathValue& first = values.values[0];
    if (MathKind::isNumber(first.kind)) {
        for (std::size_t i = 0; i < count; ++i)
            if (values.values[i].kind != first.kind || values.values[i].extra != 0)
                return;
        for (std::size_t i = 0; i < count; ++i)
            block.bits[i] = values.values[i].payload;
    } else if (isReferenceKind(first.kind)) {
        for (std::size_t i = 1; i < count; ++i)
            if (!(values.values[i] == first))
                return;
        block.reference = first;
    } else {
        return;
    }
    block.kind = first.kind;
    block.count = count;
}

void MathVM::prepareScratch(const MathInstruction& instruction)
{
    m_batchSize = 1;
    m_top = 0;
    m_frames.clear();
    m_reads.clear();
    m_keepReads = false;
    m_program = nullptr;
    m_layersInUse = false;
    m_timeBase = nullptr;
    m_currentIndex = 0;
    m_currentTime = 0;
    m_currentLayer = 0;
    m_variables.clear();
    m_ip = &instruction;
    m_last = &instruction;
}

ChannelSampleCursor* MathVM::channelOfValue(const MathValue& value, std::size_t i)
{
    if (value.kind == MathKind::Cursor)
        return reinterpret_cast<ChannelSampleCursor*>(static_cast<std::uintptr_t>(value.payload));
    if (value.kind == MathKind::Channel && m_program) {
        selectLayerOfValue(i);
        return m_program->channelOf(static_cast<std::size_t>(value.payload));
    }
    throw MathVMException(L"Failure to get channel from non-channel instruction");
}

const MathValue& MathVM::variableValue(const MathValue& reference, std::size_t slot) const
{
    const bool input = reference.kind == MathKind::InputVariable;
    if (!input && reference.kind != MathKind::Variable)
        throw MathVMException(L"Can not assign a value to a non-variable.");
    const std::vector<VariableSlots>& table = input ? m_inputs : m_variables;
    const std::uint64_t index = reference.payload;
    // A slot that no assignment reached has no value either.
    if (index < table.size() && slot < table[index].size())
        return table[index].values[slot];

    kelm::String name;
    if (input && m_program)
        name = m_program->inputVariableName(index);
    else if (m_program && index < m_program->variableNames().size())
        name = m_program->variableName(index);
    if (name.empty())
        name = L"$" + decimal(static_cast<std::int64_t>(index));
    throw MathVMException(L"Variable '%0' does not have a value", {name});
}

void MathVM::storeVariable(const MathValue& target, std::size_t slot, const MathValue& value)
{
    // Only the compiler makes variable references: their index is below the name count.
    if (target.kind != MathKind::Variable || slot >= MathBlock::Capacity ||
        (m_program && target.payload >= m_program->variableNames().size()))
        throw MathVMException(L"Internal error: assigning to non-variable.");
    const auto index = static_cast<std::size_t>(target.payload);
    if (index >= m_variables.size())
        m_variables.resize(index + 1);
    VariableSlots& slots = m_variables[index];
    slots.count = static_cast<std::int64_t>(m_batchSize);
    // Slots no assignment reached read as the empty value, as in a fresh block.
    if (slots.values.size() < std::max(m_batchSize, slot + 1))
        slots.values.resize(std::max(m_batchSize, slot + 1));
    slots.values[slot] = value;
}

MathVM::VariablesGuard::VariablesGuard(MathVM& machine) : m_machine(machine)
{
    machine.m_savedVariables.push_back(machine.m_variables);
}

MathVM::VariablesGuard::~VariablesGuard()
{
    m_machine.m_variables = std::move(m_machine.m_savedVariables.back());
    m_machine.m_savedVariables.pop_back();
}

void MathVM::checkUniform(MathValueBlock& block) noexcept
{
    const std::size_t size = block.size();
    if (size == 0)
        return;
    const MathValue& first = block.values[0];
    const bool reference = !MathKind::isNumber(first.kind);
    for (std::size_t i = 1; i < size; ++i) {
        const MathValue& value = block.values[i];
        if (value.kind != first.kind || (reference && value.payload != first.payload)) {
            block.uniform = false;
            return;
        }
    }
}

void MathVM::resolveNumbers(MathValueBlock& block)
{
    resolve(block, Reading::Numbers);
}

void MathVM::resolveNumbers(MathBlock& block)
{
    resolve(block, Reading::Numbers);
}

void MathVM::resolveKeepingIntegers(MathValueBlock& block)
{
    resolve(block, Reading::KeepingIntegers);
}

void MathVM::resolveKeepingIntegers(MathBlock& block)
{
    resolve(block, Reading::KeepingIntegers);
}

void MathVM::returnTimeBase()
{
    if (m_timeBaseMoved && m_timeBase)
        m_timeBase->seek(m_currentIndex);
    m_timeBaseMoved = false;
}

void MathVM::resolve(MathBlock& block, Reading reading)
{
    if (block.isNumbers())
        return;
    if (block.kind == MathKind::Cursor) {
        readCursor(block, reinterpret_cast<ChannelSampleCursor*>(static_cast<std::uintptr_t>(block.reference.payload)),
                   reading);
        return;
    }
    // Channels named in layers and variables are read value by value.
    resolve(tagged(block), reading);
    settle(block);
}

const MathVM::ChannelRead* MathVM::keptRead(const ChannelSampleCursor* cursor, Reading reading,
                                            std::size_t count) const noexcept
{
    for (const ChannelRead& read : m_reads)
        if (read.cursor == cursor && read.reading == reading && read.index == m_currentIndex &&
            read.time == m_currentTime && read.count == count)
            return &read;
    return nullptr;
}

const double* MathVM::realsOf(MathBlock& block)
{
    if (block.kind == MathKind::Cursor) {
        const auto* cursor =
            reinterpret_cast<const ChannelSampleCursor*>(static_cast<std::uintptr_t>(block.reference.payload));
        if (const ChannelRead* read = keptRead(cursor, Reading::Numbers, block.count))
            return reinterpret_cast<const double*>(read->bits.data());
    }
    castF64(block);
    return block.real;
}

bool MathVM::readsByIndex(const ChannelSampleCursor& cursor) const noexcept
{
    // The time base is read by index, and so is a cursor at its rate; any other at the
    // batch's times.
    const bool regularBase = m_timeBase && m_timeBase->isFixedRate() && m_timeBase->interval() > 0;
    return &cursor == m_timeBase ||
           (regularBase && cursor.isFixedRate() && cursor.interval() == m_timeBase->interval());
}

std::span<const Sample> MathVM::storedSamplesOf(const MathBlock& block) const noexcept
{
    if (block.kind != MathKind::Cursor || m_keepReads || block.count == 0)
        return {};
    const auto* cursor =
        reinterpret_cast<const ChannelSampleCursor*>(static_cast<std::uintptr_t>(block.reference.payload));
    if (!cursor || !(cursor->scale() == 1.0 && cursor->offset() == 0.0) || !readsByIndex(*cursor))
        return {};
    return cursor->loadedSamples(m_currentIndex, block.count);
}

void MathVM::readCursor(MathBlock& block, ChannelSampleCursor* cursor, Reading reading)
{
    const std::size_t count = block.count;
    if (const ChannelRead* read = keptRead(cursor, reading, count)) {
        block.kind = read->kind;
        std::memcpy(block.bits, read->bits.data(), count * sizeof block.bits[0]);
        return;
    }

    block.kind = MathKind::Real;
    if (!cursor) {
        std::fill_n(block.bits, count, QuietNaN);
    } else {
        const bool regularBase = m_timeBase && m_timeBase->isFixedRate() && m_timeBase->interval() > 0;
        const bool byIndex = readsByIndex(*cursor);
        if (!byIndex) {
            m_times.resize(count);
            if (regularBase)
                for (std::size_t i = 0; i < count; ++i)
                    m_times[i] = timeAfterIntervals(i);
            else
                timesOfSamples(m_times);
        }
        const std::int32_t type = cursor->sampleType();
        if (reading == Reading::Numbers) {
            const std::span<double> out(block.real, count);
            if (byIndex)
                cursor->readValues(m_currentIndex, out);
            else
                cursor->readValuesAt(m_times, out);
        } else {
            m_entries.resize(count);
            if (byIndex)
                cursor->readEntries(m_currentIndex, m_entries);
            else
                cursor->readEntriesAt(m_times, m_entries);
            if (type != 0 && !isFloating(type)) {
                // The raw integers as the channel delivers them, without their scaling.
                const bool whole = type == Sample::Unsigned64;
                block.kind = whole ? MathKind::Unsigned : MathKind::Integer;
                for (std::size_t i = 0; i < count; ++i) {
                    const Sample& entry = m_entries[i];
                    if (!isFloating(entry.type))
                        block.bits[i] = entry.bits();
                    else if (whole)
                        block.bits[i] = realToUnsigned(entry.toDouble());
                    else
                        block.bits[i] = static_cast<std::uint64_t>(realToInteger(entry.toDouble()));
                }
            } else {
                // A cursor gives its loaded entries, unscaled.
                for (std::size_t i = 0; i < count; ++i)
                    block.real[i] = m_entries[i].toDouble();
            }
        }
    }
    block.count = count;

    // Kept reads are never dropped during a run: handlers may be reading them in place.
    if (!m_keepReads || m_reads.size() >= KeptReads)
        return;
    if (m_reads.capacity() < KeptReads)
        m_reads.reserve(KeptReads);
    ChannelRead& kept = m_reads.emplace_back();
    kept.cursor = cursor;
    kept.reading = reading;
    kept.index = m_currentIndex;
    kept.time = m_currentTime;
    kept.count = count;
    kept.kind = block.kind;
    kept.bits.assign(block.bits, block.bits + count);
}

void MathVM::resolve(MathValueBlock& block, Reading reading)
{
    const std::size_t size = block.size();
    if (size == 0)
        return;
    struct ReturnTimeBase
    {
        MathVM& machine;
        ~ReturnTimeBase() { machine.returnTimeBase(); }
    } back{*this};

    const std::int32_t kind = block.values[0].kind;
    if (block.uniform && MathKind::isNumber(kind))
        return;
    if (block.uniform && MathKind::isChannel(kind)) {
        resolveUniformChannel(block, reading);
        return;
    }
    bool variables = false;
    for (std::size_t i = 0; i < size; ++i) {
        MathValue& value = block.values[i];
        variables = variables || value.kind == MathKind::Variable || value.kind == MathKind::InputVariable;
        value = resolveValue(value, i, reading);
    }
    // Variables hold whatever their slots were given.
    if (block.uniform && variables)
        checkUniform(block);
}

void MathVM::resolveUniformChannel(MathValueBlock& block, Reading reading)
{
    const std::size_t size = block.size();
    const MathValue first = block.values[0];
    const bool byName = first.kind == MathKind::Channel;
    if (byName && m_layersInUse) {
        for (std::size_t i = 0; i < size; ++i)
            block.values[i] = readChannel(channelOfValue(first, i), {false, timeOfValue(i)}, reading, true);
        return;
    }
    ChannelSampleCursor* const cursor = channelOfValue(first, 0);
    const auto offset = [this](std::size_t i) { return saturatingAdd(m_currentIndex, static_cast<std::int64_t>(i)); };
    if (cursor && cursor == m_timeBase) {
        for (std::size_t i = 0; i < size; ++i)
            block.values[i] = readChannel(cursor, {true, offset(i)}, reading, byName);
        return;
    }
    if (byName || !cursor) {
        for (std::size_t i = 0; i < size; ++i)
            block.values[i] = readChannel(cursor, {false, timeOfValue(i)}, reading, byName);
        return;
    }
    // A cursor: read by index when it keeps the time base's rate, else at the batch's times.
    const bool regularBase = m_timeBase && m_timeBase->isFixedRate() && m_timeBase->interval() > 0;
    const bool sameRate = regularBase && cursor->isFixedRate() && cursor->interval() == m_timeBase->interval();
    for (std::size_t i = 0; i < size; ++i) {
        Place place{false, 0};
        if (sameRate)
            place = {true, offset(i)};
        else if (regularBase)
            place.at = timeAfterIntervals(i);
        else
            place.at = timeOfSample(i);
        block.values[i] = readChannel(cursor, place, reading, false);
    }
}

MathValue MathVM::resolveValue(const MathValue& value, std::size_t i, Reading reading)
{
    MathValue current = value;
    // A variable holds a number or a channel; an input variable, whatever its table was given.
    for (int hop = 0; hop < 4; ++hop) {
        if (current.kind == MathKind::Variable || current.kind == MathKind::InputVariable) {
            current = variableValue(current, i);
            continue;
        }
        if (MathKind::isChannel(current.kind))
            return readChannel(channelOfValue(current, i), {false, timeOfValue(i)}, reading,
                               current.kind == MathKind::Channel && value.kind == current.kind);
        return current;
    }
    return current;
}

MathValue MathVM::readChannel(ChannelSampleCursor* cursor, Place place, Reading reading, bool byName)
{
    if (!cursor)
        return MathValue::real(std::numeric_limits<double>::quiet_NaN());
    m_timeBaseMoved = m_timeBaseMoved || cursor == m_timeBase;
    if (reading == Reading::Numbers) {
        if (!place.byIndex)
            return realOf(cursor->readBlock(place.at));
        cursor->seek(place.at);
        return realOf(cursor->currentSample());
    }

    if (place.byIndex)
        cursor->seek(place.at);
    else
        cursor->load(place.at);
    const std::int32_t type = cursor->sampleType();
    if (type != 0 && !isFloating(type)) {
        // The raw integer as the channel delivers it, without its scaling.
        const Sample entry = cursor->currentEntry();
        const bool floating = isFloating(entry.type);
        if (type == Sample::Unsigned64)
            return MathValue::unsignedInteger(floating ? realToUnsigned(entry.toDouble()) : entry.bits());
        return MathValue::integer(floating ? realToInteger(entry.toDouble()) : static_cast<std::int64_t>(entry.bits()));
    }
    // A channel named by the program scales its real samples; cursors and untyped channels
    // give the loaded entry.
    if (byName && (type == Sample::Real32 || type == Sample::Real64))
        return realOf(cursor->currentSample());
    return realOf(cursor->currentEntry());
}

// The handlers that belong to the machine itself: stops, pushes, calls, units, layers and
// assignment. The operators are in vlx_mathoperators.cpp.
struct MathMachineRoutines
{
    static bool stop(MathVM&) { return false; }

    [[noreturn]] static bool unhandled(MathVM&) { throw MathVMException(L"Unhandled Instruction."); }

    [[noreturn]] static bool unresolvedUnits(MathVM&) { throw MathVMException(L"Unresolved Units."); }

    static bool pushOperand(MathVM& machine)
    {
        machine.push(machine.instruction().operand);
        return true;
    }

    static bool call(MathVM& machine)
    {
        const MathFunction* function = machine.instruction().function();
        if (!function || !function->handler().routine)
            throw MathVMException(L"Unresolved function call");
        return function->handler().routine(machine);
    }

    static bool scaleUnits(MathVM& machine)
    {
        MathBlock& block = machine.block();
        machine.castF64(block);
        if (const kelm::units::ConversionPair* pair = machine.instruction().factors()) {
            const double m = pair->m;
            const double c = pair->c;
            for (std::size_t i = 0; i < block.count; ++i)
                block.real[i] = m * block.real[i] + c;
        }
        return true;
    }

    static bool scaleUnitsPerLayer(MathVM& machine)
    {
        MathBlock& block = machine.block();
        machine.castF64(block);
        const std::vector<kelm::units::ConversionPair>* pairs = machine.instruction().layerFactors();
        if (!pairs)
            return true;
        for (std::size_t i = 0; i < block.count; ++i) {
            machine.selectLayerOfValue(i);
            const auto layer = static_cast<std::size_t>(machine.m_currentLayer);
            if (machine.m_currentLayer >= 0 && layer < pairs->size())
                block.real[i] = (*pairs)[layer].m * block.real[i] + (*pairs)[layer].c;
        }
        return true;
    }

    static bool enterLayer(MathVM& machine)
    {
        MathBlock& block = machine.block();
        machine.castInt(block);
        MathVM::LayerFrame& frame = machine.m_frames.emplace_back();
        frame.count = static_cast<std::int64_t>(block.count);
        // Layers are numbered from 1 in the language.
        for (std::size_t i = 0; i < block.count; ++i)
            frame.layers[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(block.bits[i]) - 1u);
        machine.pop();
        return true;
    }

    static bool leaveLayer(MathVM& machine)
    {
        // Channels are read while the frame still says which layer each value is in.
        if (machine.stackDepth() > 0)
            machine.resolveNumbers(machine.block());
        if (!machine.m_frames.empty())
            machine.m_frames.pop_back();
        if (machine.m_frames.empty() && machine.m_program) {
            machine.m_program->selectLayer(0);
            machine.m_currentLayer = 0;
        }
        return true;
    }

    static bool assign(MathVM& machine)
    {
        MathValueBlock& target = machine.top(1);
        MathValueBlock& value = machine.top(0);
        const std::size_t size = target.size();
        const auto refuse = [] { throw MathVMException(L"operator=: assignment to a non-variable is not allowed."); };
        if (target.uniform) {
            if (size > 0 && target.values[0].kind != MathKind::Variable)
                refuse();
        } else {
            for (std::size_t i = 0; i < size; ++i)
                if (target.values[i].kind != MathKind::Variable)
                    refuse();
        }
        // A variable keeps a channel reference and reads the channel where it is used; a
        // variable reference is read now.
        const bool keepAsGiven = target.uniform && value.uniform && value.values[0].kind != MathKind::Variable;
        for (std::size_t i = 0; i < size; ++i) {
            MathValue stored = value.values[i];
            if (!keepAsGiven && stored.kind == MathKind::Variable)
                stored = machine.resolveValue(stored, i, MathVM::Reading::Numbers);
            machine.storeVariable(target.values[i], i, stored);
        }
        machine.returnTimeBase();
        machine.pop();
        MathVM::settle(machine.block());
        return true;
    }

    static MathMachineLink makeLink()
    {
        MathMachineLink link;
        const auto set = [&link](std::int32_t code, MathRoutine routine) {
            link.routines[static_cast<std::size_t>(code)] = MathHandler{routine, nullptr, 0};
        };
        for (std::int32_t code = 0; code < MathCode::Count; ++code)
            set(code, &unhandled);
        for (std::int32_t code = 0; code < MathCode::Count; ++code)
            if (const MathRoutine routine = operatorRoutine(code))
                set(code, routine);
        set(MathCode::Halt, &stop);
        set(MathCode::End, &stop);
        for (const std::int32_t code : {MathCode::PushInteger, MathCode::PushUnsigned, MathCode::PushReal,
                                        MathCode::PushChannel, MathCode::PushCursor, MathCode::PushVariable,
                                        MathCode::PushInputVariable})
            set(code, &pushOperand);
        set(MathCode::ConvertUnits, &unresolvedUnits);
        set(MathCode::Call, &call);
        set(MathCode::Assign, &assign);
        set(MathCode::ScaleUnits, &scaleUnits);
        set(MathCode::ScaleUnitsPerLayer, &scaleUnitsPerLayer);
        set(MathCode::EnterLayer, &enterLayer);
        set(MathCode::LeaveLayer, &leaveLayer);
        link.optimize = &optimise;
        return link;
    }
};

const MathMachineLink& standardMathMachineLink()
{
    static const MathMachineLink link = MathMachineRoutines::makeLink();
    return link;
}

} // namespace vlx
