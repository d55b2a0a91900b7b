/*
 * Turns builder calls into a postfix instruction list, then compiles that list into a runnable
 * program. The add methods append instructions whose payloads are numbers, table indexes or
 * function pointers, while failed lookups become entries in the error table. Compiling runs in a
 * fixed order: layers are set up, channels bound, units resolved, constants folded, handlers
 * linked and argument ranges recorded. The later steps keep addresses of instructions, so the
 * instruction vector must not grow or move after them. Cloning copies the compiled result and
 * redirects every pointer into the original's lists to the copy's own nodes.
 */
#include "maths/machine/vlx_mathprogram.h"

#include "base/kelm_stringarg.h"
#include "maths/language/vlx_constmathfunctionmodel.h"
#include "maths/language/vlx_mathexception.h"
#include "maths/machine/vlx_mathprogramlink.h"

#include <algorithm>
#include <unordered_map>

namespace vlx {

namespace {

// Finds a name's slot by linear search and appends the name when it is new, so repeated names
// share one index. Adding a, b, a yields 0, 1, 0. Instructions store these indexes, so entries
// must never be reordered or removed while instructions refer to them.
std::size_t indexOf(std::vector<kelm::String>& names, const kelm::String& name)
{
    const auto found = std::find(names.begin(), names.end(), name);
    if (found != names.end())
        return static_cast<std::size_t>(found - names.begin());
    names.push_back(name);
    return names.size() - 1;
}

kelm::String decimal(std::int64_t value)
{
    return kelm::String::number(static_cast<long long>(value));
}

} // namespace

const wchar_t* const MathProgram::OwnTimeBaseId = L"{8D858F0F-7FFD-4c9f-B6EB-94B76740F91A}";

MathProgram::MathProgram(kelm::RCPtr<MathInfo> info) : m_info(std::move(info))
{
}

MathProgram::~MathProgram() = default;

// The handler stays empty here; link fills it in once the instruction list is final.
void MathProgram::emit(std::int32_t code, std::uint64_t payload, std::uint64_t extra)
{
    m_instructions.push_back({MathHandler{nullptr, nullptr, -1}, MathValue{code, payload, extra}});
}

// Stores the message and emits an Error instruction whose payload is the index of that entry, so
// the entry must be pushed before the size is read.
void MathProgram::recordError(const kelm::String& message, const kelm::String& name, std::int32_t offset)
{
    MathParseResult error;
    error.ok = false;
    error.errorOffset = offset;
    // The length counts UTF-8 bytes, not characters: a two-letter name with one accented letter of
    // two bytes gives 3.
    error.errorLength = static_cast<std::int32_t>(name.toUtf8().size());
    error.message = message;
    m_errors.push_back(std::move(error));
    emit(MathCode::Error, m_errors.size() - 1);
}

void MathProgram::begin(const kelm::String& text)
{
    m_sourceText = text;
}

void MathProgram::clear()
{
    m_instructions.clear();
    m_unitsTexts.clear();
    m_errors.clear();
    // These two point into the cursor list that is emptied next, so they must not outlive it.
    m_timeBase = nullptr;
    m_distanceCursor = nullptr;
    m_cursors.clear();
    m_ownChannel.reset();
    m_timeBaseRate = -1.0;
    m_usesLaps = m_usesDistance = m_usesLayers = m_needsRegularTimeBase = m_cacheResults = false;
    m_layerSet.callStates.clear();
    // The remembered call state belongs to the map just cleared; leaving it set would let
    // callState return a destroyed object.
    m_lastCall = nullptr;
    m_lastCallState = nullptr;
    m_layerSet.argumentRanges.clear();
    for (const auto& layer : m_layerSet.layers)
        layer->reset();
    m_calledFunctions.clear();
    m_functionRecords.clear();
}

void MathProgram::addOperator(std::int32_t code)
{
    emit(code);
    if (code == MathCode::EnterLayer)
        m_usesLayers = true;
}

void MathProgram::addInteger(std::int64_t value)
{
    emit(MathCode::PushInteger, static_cast<std::uint64_t>(value));
}

void MathProgram::addUnsigned(std::uint64_t value)
{
    emit(MathCode::PushUnsigned, value);
}

void MathProgram::addReal(double value)
{
    // The payload is a 64-bit integer field, so the real travels in the form MathValue gives it
    // rather than as a numeric cast, which would drop the fraction.
    emit(MathCode::PushReal, MathValue::real(value).payload);
}

void MathProgram::addChannel(const kelm::String& name, std::int32_t, const kelm::RCPtr<MathInfo>&)
{
    emit(MathCode::PushChannel, indexOf(m_channelNames, name));
}

// The ConvertUnits instruction is emitted before the units are checked, so unknown units leave it
// in the program followed by an Error instruction. Without a maths context nothing is checked
// here; a context that has no units model counts every unit as undefined.
void MathProgram::addUnits(const kelm::String& units, std::int32_t offset, const kelm::RCPtr<MathInfo>& info)
{
    m_unitsTexts.push_back(units);
    emit(MathCode::ConvertUnits, m_unitsTexts.size() - 1);
    if (!info)
        return;
    const auto& model = info->units();
    if (!model || model->findUnit(kelm::units::UnitID(units)) == nullptr)
        recordError(kelm::translate(L"Undefined units: '%0'.").arg(units), units, offset);
}

void MathProgram::addVariable(const kelm::String& name, std::int32_t, const kelm::RCPtr<MathInfo>&)
{
    emit(MathCode::PushVariable, indexOf(m_variableNames, name));
}

void MathProgram::addInputVariable(const kelm::String& name, std::int32_t index, std::int32_t,
                                   const kelm::RCPtr<MathInfo>&)
{
    // The slot number is read before the name is pushed, so it is the index the new entry will
    // get. With five channel names present, input 2 maps to slot 5, which then holds "$2". The
    // entry is appended without a search, unlike ordinary channel names.
    m_inputVariableChannels[index] = m_channelNames.size();
    // Widening the index sign-extends it, exactly as the payload below does, so inputVariableName
    // finds the name from the instruction's payload even for a negative index.
    m_inputVariableNames[static_cast<std::uint64_t>(index)] = name;
    m_channelNames.push_back(L"$" + decimal(index));
    emit(MathCode::PushInputVariable, static_cast<std::uint64_t>(static_cast<std::int64_t>(index)));
}

void MathProgram::addFunctionCall(const kelm::String& name, std::int32_t argumentCount, std::int32_t offset,
                                  const kelm::RCPtr<MathInfo>& info)
{
    m_calledFunctions.insert(name);
    MathFunctionLookup lookup;
    if (info && info->functions())
        lookup = findMathFunction(*info->functions(), name, argumentCount);
    if (lookup.function) {
        // The instruction carries only a raw pointer, so this reference must live as long as the
        // instruction does.
        m_functionRecords.emplace_back(lookup.function);
        emit(MathCode::Call, reinterpret_cast<std::uintptr_t>(lookup.function),
             static_cast<std::uint32_t>(argumentCount));
        return;
    }
    // Three failures are told apart: the name is unknown, the name exists with one allowed
    // argument count, or it exists with a range of counts. Each ends in an Error instruction in
    // place of the call.
    if (!lookup.nameFound)
        recordError(kelm::translate(L"Undefined function: '%0'.").arg(name), name, offset);
    else if (lookup.minArgs == lookup.lastArgs)
        recordError(kelm::translate(L"Invalid number of arguments for function: '%0'. %1 expected.")
                        .arg(name)
                        .arg(lookup.minArgs),
                    name, offset);
    else
        recordError(
            kelm::translate(L"Invalid number of arguments for function: '%0'. Between %1 and %2 arguments expected.")
                .arg(name)
                .arg(lookup.minArgs)
                .arg(lookup.lastArgs),
            name, offset);
}

void MathProgram::addConstant(const kelm::String& name, std::int32_t offset, const kelm::RCPtr<MathInfo>& info)
{
    const MathConstant* constant = info ? info->findConstant(name) : findMathConstant({}, name);
    if (!constant) {
        recordError(kelm::translate(L"Undefined constant: '%0'.").arg(name), name, offset);
        return;
    }
    // The constant's whole value becomes the operand, so its own code serves as the instruction
    // code and it runs like any other pushed literal.
    m_instructions.push_back({MathHandler{nullptr, nullptr, -1}, constant->value});
}

// Works on the instructions in place, so the builder must have finished adding before it runs. A
// false result from bind stops the work before units, folding and linking, and leaves no argument
// ranges behind.
bool MathProgram::compile(const std::vector<MathLayerInput>& layers, LogChannel* owner,
                          std::int32_t alignment)
{
    m_owner = owner;
    m_currentLayerIndex = -1;
    m_currentLayer = nullptr;
    m_alignByDistance = alignment == 1;

    m_layerSet.layers.clear();
    for (const MathLayerInput& input : layers) {
        auto layer = std::make_unique<MathLayer>();
        layer->reset();
        static_cast<MathLayerInput&>(*layer) = input;
        // One cursor slot per channel name, all unbound; the index in a channel instruction
        // selects the slot, so the name table must be complete by now.
        layer->cursors.assign(m_channelNames.size(), nullptr);
        m_layerSet.layers.push_back(std::move(layer));
    }
    // Call states are keyed by instruction address, and folding may put a different instruction at
    // the same address.
    m_layerSet.callStates.clear();
    m_lastCall = nullptr;
    m_lastCallState = nullptr;

    if (!bind()) {
        m_layerSet.argumentRanges.clear();
        return false;
    }
    // Units must be settled before folding, because the folder rejects conversions that are still
    // unresolved.
    resolveUnits();
    // Folding is an optional hook; without it the program is linked as it stands. The returned
    // count includes End, so cutting the list to it removes only the leftovers behind End.
    if (const auto optimize = mathMachineLink().optimize) {
        const std::size_t keep = optimize(*this);
        if (keep < m_instructions.size())
            m_instructions.resize(keep);
    }
    // Linking follows folding because the folder rewrites instruction codes, and a handler chosen
    // earlier would no longer match. The ranges come last since they hold addresses of the
    // surviving instructions.
    link();
    recordArgumentRanges();
    return true;
}

// Gives each instruction the routine that will run it. A call takes the handler of its own
// function, so it is tested before the table lookup; other codes index the machine's routine
// table, and codes outside the table get an empty handler.
void MathProgram::link()
{
    const MathMachineLink& machine = mathMachineLink();
    for (MathInstruction& instruction : m_instructions) {
        const std::int32_t code = instruction.code();
        if (code == MathCode::Call) {
            const MathFunction* function = instruction.function();
            if (!function || !function->handler().routine)
                throw MathVMException(L"Unresolved function call");
            instruction.handler = function->handler();
        } else if (code >= 0 && code < MathCode::Count) {
            instruction.handler = machine.routines[static_cast<std::size_t>(code)];
        } else {
            instruction.handler = {};
        }
    }
}

// Wraps the code in an instruction with no argument count, so a Call asked about this way reports
// that empty count, not the real one.
std::int32_t MathProgram::getArity(std::int32_t code)
{
    return getArity(MathInstruction{{}, MathValue{code, 0, 0}});
}

// Classifies codes by ranges, so the result depends on the order of the MathCode values: a new
// code has to be placed inside the range with its operand count, or it throws or reports a wrong
// one.
std::int32_t MathProgram::getArity(const MathInstruction& instruction)
{
    const std::int32_t code = instruction.code();
    switch (code) {
    case MathCode::Error:
    case MathCode::LeaveLayer:
        return 0;
    case MathCode::Call:
        return instruction.argumentCount();
    default:
        break;
    }
    if (code >= MathCode::Negate && code <= MathCode::BitwiseNot)
        return 1;
    if (code >= MathCode::Add && code <= MathCode::LessEqual)
        return 2;
    if (code >= MathCode::PushInteger && code <= MathCode::PushInputVariable)
        return code == MathCode::ConvertUnits ? 1 : 0;
    if (code >= MathCode::MultiplyBy && code <= MathCode::DivideInto)
        return 1;
    if (code >= MathCode::Assign && code <= MathCode::XorAssign)
        return 2;
    if (code >= MathCode::ScaleUnits && code <= MathCode::EnterLayer)
        return 1;
    throw MathVMException(L"MathProgram::getArity unhandled instruction type");
}

namespace {

// How an instruction changes the number of values still needed when walking back over it: a
// push supplies one, an operator consumes its operands and supplies one. The pops of the layer
// instructions say what they do to the stack, which leaves a layer block's own instructions
// out of the walk; here LeaveLayer consumes the value and the layer that its EnterLayer
// entered, and EnterLayer turns the layer number into that layer.
std::int64_t neededBefore(const MathInstruction& instruction)
{
    switch (instruction.code()) {
    case MathCode::LeaveLayer:
        return 1;
    case MathCode::EnterLayer:
        return 0;
    default:
        return MathProgram::getArity(instruction) - 1;
    }
}

} // namespace

// Walks backwards, counting values still to be supplied, and stops when none is left. For 2, 3,
// Add starting at Add, the need goes 1, 2, 1, 0 and the start is the instruction pushing 2. For 1,
// EnterLayer, channel, LeaveLayer it goes 1, 2, 1, 1, 0, so the layer number is included. An index
// past the end starts at the last instruction.
std::optional<std::size_t> MathProgram::findSubexpressionStart(const std::vector<MathInstruction>& code,
                                                               std::size_t index)
{
    std::int64_t need = 1;
    for (std::size_t at = std::min(index + 1, code.size()); at-- > 0;) {
        need += neededBefore(code[at]);
        if (need <= 0)
            return at;
    }
    return std::nullopt;
}

std::size_t MathProgram::subexpressionStart(std::size_t index) const
{
    // The walk never goes below the first instruction.
    return findSubexpressionStart(m_instructions, index).value_or(0);
}

// Records the instructions that compute the arguments of calls to functions needing argument
// history, so they can be found by the call's address. Both ends of a range are inclusive. It has
// to run again whenever the instructions move, as clone does for its copy.
void MathProgram::recordArgumentRanges()
{
    auto& ranges = m_layerSet.argumentRanges;
    ranges.clear();
    // Starts at 1 because a call in first place has no instructions before it, which also leaves
    // the first instruction's key free for the whole program.
    for (std::size_t i = 1; i < m_instructions.size(); ++i) {
        const MathInstruction& call = m_instructions[i];
        if (call.code() != MathCode::Call)
            continue;
        const MathFunction* function = call.function();
        const std::int32_t count = call.argumentCount();
        if (!function || !function->hasRequirement(MathFunction::ArgumentHistory) || function->argCount() <= 0 ||
            count <= 0)
            continue;
        // Steps back one argument at a time, each ending just before the start of the one after
        // it. For f(a, b + 1), laid out as a, b, 1, Add, Call at 0 to 4, first goes 4, 1, 0,
        // giving the range 0 to 3.
        std::size_t first = i;
        for (std::int32_t argument = 0; argument < count && first > 0; ++argument)
            first = subexpressionStart(first - 1);
        ranges[&call] = {&m_instructions[first], &m_instructions[i - 1]};
    }
    if (m_instructions.size() >= 2)
        ranges[&m_instructions.front()] = {&m_instructions.front(), &m_instructions[m_instructions.size() - 2]};
}

MathArgumentRange MathProgram::argumentRange(const MathInstruction* instruction)
{
    // The lookup inserts an empty entry on a miss, so even a query can change the map.
    return m_layerSet.argumentRanges[instruction];
}

// Remembers the last call asked for, which spares the map lookup when the same instruction asks
// repeatedly. Each state is held through its own pointer, so its address survives later
// insertions; clearing the map must also clear the remembered pair.
MathCallState& MathProgram::callState(const MathInstruction* instruction)
{
    if (instruction == m_lastCall && m_lastCallState)
        return *m_lastCallState;
    auto& state = m_layerSet.callStates[instruction];
    if (!state)
        state = std::make_unique<MathCallState>();
    m_lastCall = instruction;
    m_lastCallState = state.get();
    return *state;
}

// Cursors live in a list, so the returned reference and pointers stored in instructions stay valid
// as more are appended.
ChannelSampleCursor& MathProgram::appendCursor(const kelm::RCPtr<LogChannel>& channel, std::int64_t blockSize)
{
    return m_cursors.emplace_back(channel, blockSize);
}

// Copies tables, flags and linked instructions, then rebuilds whatever holds addresses. Call
// states are not copied, so the new program starts its history empty. Function records are shared,
// which keeps the copied call pointers valid.
std::unique_ptr<MathProgram> MathProgram::clone() const
{
    auto copy = std::make_unique<MathProgram>(m_info);
    copy->m_instructions = m_instructions;
    copy->m_sourceText = m_sourceText;
    copy->m_variableNames = m_variableNames;
    copy->m_channelNames = m_channelNames;
    copy->m_unitsTexts = m_unitsTexts;
    copy->m_errors = m_errors;
    copy->m_timeBaseRate = m_timeBaseRate;
    copy->m_referencedChannels = m_referencedChannels;
    copy->m_calledFunctions = m_calledFunctions;
    copy->m_functionRecords = m_functionRecords;
    copy->m_inputVariableNames = m_inputVariableNames;
    copy->m_inputVariableChannels = m_inputVariableChannels;
    copy->m_usesLaps = m_usesLaps;
    copy->m_usesDistance = m_usesDistance;
    copy->m_usesLayers = m_usesLayers;
    copy->m_needsRegularTimeBase = m_needsRegularTimeBase;
    copy->m_cacheResults = m_cacheResults;
    copy->m_alignByDistance = m_alignByDistance;
    copy->m_needsTiming = m_needsTiming;
    copy->m_readsOtherSamples = m_readsOtherSamples;
    copy->m_currentLayerIndex = m_currentLayerIndex;
    for (const auto& layer : m_layerSet.layers)
        copy->m_layerSet.layers.push_back(std::make_unique<MathLayer>(*layer));

    // Maps the address of each original factor entry and cursor to its twin; it must be filled
    // completely before the instructions are patched below.
    std::unordered_map<const void*, void*> moved;
    for (const auto& factors : m_unitFactors)
        moved[&factors] = &copy->m_unitFactors.emplace_back(factors);
    for (const auto& factors : m_layerUnitFactors)
        moved[&factors] = &copy->m_layerUnitFactors.emplace_back(factors);
    for (const ChannelSampleCursor& cursor : m_cursors) {
        kelm::RCPtr<LogChannel> channel = cursor.channel();
        // Cursors on the program's own time base channel get a new channel in the copy, made once
        // at the first such cursor and shared by the rest. Other channels are shared with the
        // original.
        if (m_ownChannel && channel == m_ownChannel) {
            if (!copy->m_ownChannel)
                copy->m_ownChannel = kelm::makeRC<NullChannel>(LogChannelInfo::clone(*m_ownChannel->info()));
            channel = copy->m_ownChannel;
        }
        ChannelSampleCursor& twin = copy->appendCursor(channel, cursor.blockSize());
        twin.setDistanceMark(cursor.distanceMark());
        moved[&cursor] = &twin;
    }
    // An address that was not copied, including null, maps to null, so a program without a time
    // base or distance cursor yields a copy without one.
    const auto movedTo = [&moved](const void* pointer) -> void* {
        const auto found = moved.find(pointer);
        return found == moved.end() ? nullptr : found->second;
    };
    for (MathInstruction& instruction : copy->m_instructions) {
        const std::int32_t code = instruction.code();
        // Only these payloads are pointers into the lists. ScaleUnits with a zero payload has no
        // factors to redirect and is left alone.
        if (code == MathCode::PushCursor || code == MathCode::ScaleUnitsPerLayer ||
            (code == MathCode::ScaleUnits && instruction.operand.payload != 0))
            instruction.setPayload(movedTo(reinterpret_cast<const void*>(
                static_cast<std::uintptr_t>(instruction.operand.payload))));
    }
    copy->m_timeBase = static_cast<ChannelSampleCursor*>(movedTo(m_timeBase));
    copy->m_distanceCursor = static_cast<ChannelSampleCursor*>(movedTo(m_distanceCursor));
    // The current-layer pointer must refer to the copy's own layer, so it is selected afresh
    // instead of being copied.
    if (!copy->m_layerSet.layers.empty())
        copy->selectLayer(0);
    // The ranges are keyed by and point to instruction addresses, and the copy's vector has its
    // own.
    copy->recordArgumentRanges();
    return copy;
}

// Keeps the compiled instructions, bindings and argument ranges, so the program can run again
// without compiling.
void MathProgram::resetState()
{
    m_layerSet.callStates.clear();
    m_lastCall = nullptr;
    m_lastCallState = nullptr;
    for (ChannelSampleCursor& cursor : m_cursors)
        cursor.reset();
}

bool MathProgram::isUpToDate() const
{
    if (m_timeBase && !m_timeBase->channel())
        return false;
    for (const ChannelSampleCursor& cursor : m_cursors)
        if (!cursor.channel() || cursor.channel()->isStale())
            return false;
    return true;
}

void MathProgram::boundChannels(std::vector<kelm::RCPtr<LogChannel>>& out) const
{
    for (const ChannelSampleCursor& cursor : m_cursors)
        out.push_back(cursor.channel());
}

// The time base is checked separately from the cursor list, by channel identity and not by name.
bool MathProgram::readsChannel(const LogChannel* channel) const
{
    if (m_timeBase && m_timeBase->channel().get() == channel)
        return true;
    return std::any_of(m_cursors.begin(), m_cursors.end(),
                       [channel](const ChannelSampleCursor& cursor) { return cursor.channel().get() == channel; });
}

kelm::String MathProgram::inputVariableName(std::uint64_t input) const
{
    const auto found = m_inputVariableNames.find(input);
    return found == m_inputVariableNames.end() ? kelm::String() : found->second;
}

std::int64_t MathProgram::timeBaseSampleCount() const
{
    return m_timeBase ? m_timeBase->sampleCount() : 1;
}

bool MathProgram::seekTimeBase(std::int64_t index)
{
    return m_timeBase && m_timeBase->seek(index);
}

std::int64_t MathProgram::timeAt(std::int64_t index) const
{
    return m_timeBase ? m_timeBase->timeAt(index) : 0;
}

std::int64_t MathProgram::indexAt(std::int64_t time) const
{
    return m_timeBase ? m_timeBase->indexAt(time) : 0;
}

std::shared_ptr<const kelm::units::UnitsModel> MathProgram::unitSystem() const
{
    return m_info ? m_info->units() : nullptr;
}

} // namespace vlx
