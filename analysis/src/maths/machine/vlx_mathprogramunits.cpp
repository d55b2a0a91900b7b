// The units pass of a bound program: every value on the stack is followed by its unit, and
// each units conversion becomes a scale and an offset (one pair per layer when the program
// reaches other layers).
#include "maths/machine/vlx_mathprogram.h"

#include "maths/language/vlx_mathexception.h"

#include <algorithm>

namespace vlx {

namespace {

using kelm::units::ConversionPair;
using kelm::units::Unit;

// The unit of one stack value in every layer (one entry without layers).
using UnitEntry = std::vector<const Unit*>;

bool isNone(const UnitEntry& entry)
{
    return std::all_of(entry.begin(), entry.end(), [](const Unit* unit) { return unit == nullptr; });
}

// A missing model or an empty id means "no unit" and is not an error here; callers that need a
// unit check for null themselves.
const Unit* findUnit(const std::shared_ptr<const kelm::units::UnitsModel>& model, const kelm::units::UnitID& id)
{
    if (!model || id.isEmpty())
        return nullptr;
    return model->findUnit(id);
}

// Equal units stay, a missing one takes the other's; once any layer disagrees the value has
// no unit in any layer.
void combine(UnitEntry& left, const UnitEntry& right)
{
    // With layers {km, none} against {km, m} the result is {km, m}; {km, m} against {km, s} loses
    // both. Units are compared by address, so both sides must come from the same units model.
    for (std::size_t layer = 0; layer < left.size() && layer < right.size(); ++layer) {
        if (left[layer] == nullptr) {
            left[layer] = right[layer];
        } else if (right[layer] != nullptr && right[layer] != left[layer]) {
            // Clears the layers already merged too, so a value never keeps a unit in just some
            // layers because of a conflict.
            std::fill(left.begin(), left.end(), nullptr);
            return;
        }
    }
}

class UnitStack
{
public:
    explicit UnitStack(std::size_t layers) : m_none(layers, nullptr) {}

    void push(UnitEntry entry) { m_entries.push_back(std::move(entry)); }
    void pushNone() { m_entries.push_back(m_none); }
    // A program the parser built never pops more than it pushed; anything else pops nothing.
    UnitEntry pop()
    {
        if (m_entries.empty())
            return m_none;
        UnitEntry top = std::move(m_entries.back());
        m_entries.pop_back();
        return top;
    }
    // Has to be asked before top(), which creates an entry and so hides that the stack was empty.
    bool empty() const { return m_entries.empty(); }
    // The top entry, made when there is none.
    UnitEntry& top()
    {
        // The returned reference points into the vector and is invalid after the next push.
        if (m_entries.empty())
            pushNone();
        return m_entries.back();
    }
    const UnitEntry& none() const { return m_none; }

private:
    UnitEntry m_none;
    std::vector<UnitEntry> m_entries;
};

} // namespace

// Gives the unit of a pushed channel in one layer. In a layered program a name index is looked up
// in that layer, which changes the current selection; resolveUnits() restores it at the end.
const kelm::units::Unit* MathProgram::unitsOf(const MathInstruction& instruction, std::int32_t layerIndex)
{
    ChannelSampleCursor* cursor = nullptr;
    if (instruction.code() == MathCode::PushCursor) {
        // A cursor is already tied to one channel, so layerIndex has no effect and all layers get
        // the same unit.
        cursor = instruction.cursor();
    } else {
        if (m_usesLayers)
            selectLayer(layerIndex);
        // Throws when the layer lacks the channel, so in a layered program the name must exist in
        // all layers, even ones the program does not enter.
        cursor = channelOf(static_cast<std::size_t>(instruction.operand.payload));
    }
    if (!cursor || !cursor->channel())
        return nullptr;
    return findUnit(unitSystem(), cursor->channel()->info()->effectiveUnit());
}

// Checks that source and target can be converted and returns the factors with the target unit. It
// reads the units text through the instruction's payload, so it must run before that operand is
// overwritten.
MathProgram::UnitConversion MathProgram::conversion(const MathInstruction& instruction, const Unit& source) const
{
    const kelm::String& text = m_unitsTexts.at(static_cast<std::size_t>(instruction.operand.payload));
    const auto model = unitSystem();
    const Unit* target = findUnit(model, kelm::units::UnitID(text));
    if (!target)
        throw MathVMException(L"Invalid Unit Reference [%0]", {text});
    if (source.id.unit.empty())
        throw MathVMException(
            L"Cannot convert from [%0] to [%1].  Source unit scaling is not defined in this project.",
            {source.name, target->id.unit});
    // Only units of the same quantity have a scale and offset between them; a length cannot become
    // a time.
    if (source.id.quantity != target->id.quantity)
        throw MathVMException(L"Cannot convert between quantities: [%0] and [%1]",
                              {source.id.quantity, target->id.quantity});
    UnitConversion out;
    out.unit = target;
    model->convert(source.id, target->id, out.factors);
    return out;
}

// Walks the instructions once in order and rewrites conversions in place. It depends on bind()
// having run, which decides whether layers are used and which channels have cursors.
void MathProgram::resolveUnits()
{
    const bool layered = m_usesLayers;
    const std::size_t width = layered ? m_layerSet.layers.size() : 1;
    // Remembered because unitsOf() selects one layer after another.
    const std::int32_t selected = m_currentLayerIndex;
    UnitStack stack(width);

    for (MathInstruction& instruction : m_instructions) {
        const std::int32_t code = instruction.code();
        switch (code) {
        // Literals and variables carry no unit, so in a product of a channel and 2 the channel's
        // unit survives the merge.
        case MathCode::PushInteger:
        case MathCode::PushUnsigned:
        case MathCode::PushReal:
        case MathCode::PushVariable:
        case MathCode::PushInputVariable:
            stack.pushNone();
            break;
        case MathCode::PushChannel:
        case MathCode::PushCursor: {
            UnitEntry entry(width, nullptr);
            for (std::size_t layer = 0; layer < width; ++layer)
                entry[layer] = unitsOf(instruction, layered ? static_cast<std::int32_t>(layer) : m_currentLayerIndex);
            stack.push(std::move(entry));
            break;
        }
        // These leave the stack depth as it is, so the top entry already describes the result.
        // LeaveLayer belongs here because the value computed inside the layer stays on the stack.
        case MathCode::Negate:
        case MathCode::LogicalNot:
        case MathCode::BitwiseNot:
        case MathCode::MultiplyBy:
        case MathCode::AddConstant:
        case MathCode::SubtractFrom:
        case MathCode::DivideInto:
        case MathCode::ScaleUnits:
        case MathCode::ScaleUnitsPerLayer:
        case MathCode::End:
        case MathCode::LeaveLayer:
            break;
        case MathCode::Add:
        case MathCode::Subtract:
        case MathCode::Multiply:
        case MathCode::Divide:
        case MathCode::ShiftLeft:
        case MathCode::ShiftRight:
        case MathCode::Power:
        case MathCode::BitwiseAnd:
        case MathCode::BitwiseOr:
        case MathCode::BitwiseXor: {
            // The right operand was pushed last. The left one stays on top and becomes the result.
            // No compound units are formed: km times km remains km.
            const UnitEntry right = stack.pop();
            combine(stack.top(), right);
            break;
        }
        case MathCode::Call: {
            const std::int32_t count = instruction.argumentCount();
            if (count <= 0) {
                stack.pushNone();
                break;
            }
            // Removes all arguments but one, whose entry then becomes the result: with three
            // arguments two are popped and the third is overwritten. Results of functions have no
            // unit.
            for (std::int32_t i = 1; i < count; ++i)
                stack.pop();
            stack.top() = stack.none();
            break;
        }
        case MathCode::EnterLayer:
            // The layer number is consumed and nothing takes its place.
            stack.pop();
            break;
        case MathCode::Error:
            // Compile errors recorded earlier surface here as exceptions, when the pass reaches
            // their instruction.
            throw MathVMException(m_errors.at(static_cast<std::size_t>(instruction.operand.payload)).message);
        case MathCode::ConvertUnits: {
            const kelm::String& text = m_unitsTexts.at(static_cast<std::size_t>(instruction.operand.payload));
            // Looked up before the cases below, because an unknown unit must be refused even when
            // the value has no unit and conversion() is not called.
            const Unit* target = findUnit(unitSystem(), kelm::units::UnitID(text));
            if (!target)
                throw MathVMException(L"Invalid Unit Reference [%0]", {text});
            const bool hadValue = !stack.empty();
            UnitEntry& top = stack.top();
            if (!layered) {
                const Unit* source = hadValue ? top.front() : nullptr;
                if (!source || source->id.isEmpty()) {
                    // A value without a unit is merely labelled with the target: the zero payload
                    // means no scaling, so 5 stays 5.
                    instruction.operand = MathValue{MathCode::ScaleUnits, 0, 0};
                } else {
                    const UnitConversion converted = conversion(instruction, *source);
                    instruction.operand = MathValue{MathCode::ScaleUnits, 0, 0};
                    // The instruction keeps the address of the stored pair, so the container must
                    // not move its elements as later conversions are added.
                    instruction.setPayload(&m_unitFactors.emplace_back(converted.factors));
                    target = converted.unit;
                }
                top.assign(1, target);
            } else if (!hadValue || isNone(top)) {
                // No layer has a unit, so one instruction without factors serves them all.
                instruction.operand = MathValue{MathCode::ScaleUnits, 0, 0};
                top.assign(width, target);
            } else {
                std::vector<ConversionPair> factors(width);
                for (std::size_t layer = 0; layer < width; ++layer) {
                    // A layer without a unit keeps its default pair and remains without a unit,
                    // while the others are converted.
                    if (top[layer] == nullptr)
                        continue;
                    const UnitConversion converted = conversion(instruction, *top[layer]);
                    factors[layer] = converted.factors;
                    top[layer] = converted.unit;
                }
                // Written after the loop, since conversion() needs the text index in the old
                // operand for each layer that has a unit.
                instruction.operand = MathValue{MathCode::ScaleUnitsPerLayer, 0, 0};
                instruction.setPayload(&m_layerUnitFactors.emplace_back(std::move(factors)));
            }
            break;
        }
        default:
            // The result keeps the left operand's unit.
            if (code == MathCode::Remainder || (code >= MathCode::LogicalAnd && code <= MathCode::LessEqual) ||
                (code >= MathCode::Assign && code <= MathCode::XorAssign)) {
                // Dropping the right operand leaves the left entry on top. The range tests above
                // rely on the numbering of the codes, so a code added inside a range is treated
                // the same way.
                stack.pop();
                break;
            }
            throw MathVMException(L"Unhandled Instruction.");
        }
    }
    // Undoes the selections made by unitsOf(); a negative index means none had been made before
    // the pass.
    if (layered && selected >= 0)
        selectLayer(selected);
}

} // namespace vlx
