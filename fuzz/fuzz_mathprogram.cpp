// Maths programs compiled from any text against logged data held in memory: whatever the parser
// accepts, compiling either succeeds or throws MathVMException. A compiled program refers only
// to its own cursors and factor pairs, ends with End, has every call linked, and so does its
// clone. Running it, and its clone on a copy of the machine, in batches of both sizes, gives a
// batch of values or ends with MathVMException.
#include "fuzz_mathinfo.h"
#include "fuzz_support.h"

#include "maths/language/kelm_mathparser.h"
#include "support/inmemorylogdatasource.h"
#include "units/kelm_units.h"
#include "maths/language/vlx_constmathfunctionmodel.h"
#include "maths/language/vlx_mathexception.h"
#include "maths/machine/vlx_mathmachine.h"
#include "maths/machine/vlx_mathprogram.h"

#include <algorithm>
#include <string>

namespace {

using kelm::String;
using test::InMemoryLogDataSource;

// Both sources hold speed, v and dist, but only the main one has boost, twice and M. A program
// over two layers can therefore name a channel that one layer lacks.
kelm::RCPtr<InMemoryLogDataSource> makeSource(const kelm::RCPtr<vlx::MathInfo>& info, bool main)
{
    auto source = kelm::makeRC<InMemoryLogDataSource>();
    constexpr std::int64_t Ms = 1000000;
    source->addFixedRate(L"speed", 10 * Ms, InMemoryLogDataSource::ramp(40))->info()->units =
        kelm::units::UnitID(String(L"km/h"));
    source->addTimed(L"v", {0, 3 * Ms, 4 * Ms, 9 * Ms}, InMemoryLogDataSource::reals({1.0, -2.0, 3.0, 0.5}));
    source->addFixedRate(L"dist", 10 * Ms, InMemoryLogDataSource::ramp(40));
    source->setDistanceChannel(L"dist");
    source->setLaps({{100 * Ms, 0, 100 * Ms}, {300 * Ms, 100 * Ms, 400 * Ms}});
    source->setDuration(400 * Ms);
    if (main) {
        source->addFixedRate(L"boost", Ms, InMemoryLogDataSource::ramp(3))->info()->units =
            kelm::units::UnitID(String(L"kPa"));
        source->addMaths(L"twice", L"'speed' * 2", info);
        // This channel's script names the channel itself, so compiling text that uses 'M' meets a
        // circular reference.
        source->addMaths(L"M", L"'M' + 1", info);
    }
    return source;
}

template <class T>
bool holds(const std::list<T>& list, const void* element)
{
    // Compares addresses, not contents: an equal element in another program's list doesn't count.
    // A std::list keeps its elements in place as it grows, so pointers held by instructions stay
    // valid.
    return std::any_of(list.begin(), list.end(), [element](const T& entry) { return &entry == element; });
}

// Run on the program and on its clone. A clone whose instructions still pointed into the
// original's lists would fail here.
void check(const vlx::MathProgram& program)
{
    const auto& instructions = program.instructions();
    // The test for empty comes first because back() on an empty container is undefined.
    FUZZ_CHECK(!instructions.empty() && instructions.back().code() == vlx::MathCode::End, "no End at the end");
    FUZZ_CHECK(!program.timeBase() || holds(program.cursors(), program.timeBase()), "a foreign time base");
    for (const vlx::MathInstruction& instruction : instructions) {
        switch (instruction.code()) {
        case vlx::MathCode::PushCursor:
            FUZZ_CHECK(holds(program.cursors(), instruction.cursor()), "a cursor of another program");
            break;
        case vlx::MathCode::ScaleUnits:
            // A null factor pair is accepted here, whereas layer factors below must always be
            // found in the program's list.
            FUZZ_CHECK(!instruction.factors() || holds(program.unitFactors(), instruction.factors()),
                       "a factor pair of another program");
            break;
        case vlx::MathCode::ScaleUnitsPerLayer:
            FUZZ_CHECK(holds(program.layerUnitFactors(), instruction.layerFactors()),
                       "layer factors of another program");
            break;
        case vlx::MathCode::Call:
            // The instruction carries its own copy of the handler, which must be set and match its
            // function's. makeMathInfo gives every built-in a routine, the stub where there is
            // none, so a null here means the linking was missed.
            FUZZ_CHECK(instruction.handler.routine && instruction.handler.routine == instruction.function()->handler().routine,
                       "a call left unlinked");
            break;
        case vlx::MathCode::Error:
        case vlx::MathCode::ConvertUnits:
            FUZZ_CHECK(false, "an instruction the compiler resolves survived");
            break;
        default:
            break;
        }
    }
}

// Batches from two places, of the sub-evaluation size and of the widest a run takes; a
// failure is the machine's own exception.
void run(vlx::MathVM& machine, vlx::MathProgram& program)
{
    for (const std::size_t batch : {vlx::MathVM::batchSizeFor(program), vlx::MathVM::runBatchSizeFor(program)}) {
        // Position 37 is close to the end of the 40-sample channels: with 'speed' as time base
        // only three samples remain. One machine serves all four runs, so each starts with
        // whatever the previous one left in it.
        for (const std::int64_t start : {0, 37}) {
            program.seekTimeBase(start);
            try {
                const vlx::MathValueBlock& result = machine.run(program, batch);
                // A batch is all or nothing: even near the end of the data, a partly filled block
                // counts as a failure.
                FUZZ_CHECK(result.count == 0 || result.count == static_cast<std::int64_t>(batch),
                           "a batch of another size");
            } catch (const vlx::MathVMException&) {
            }
        }
    }
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {bytesOf("'speed' [m/s] + 'SPEED' * 2 - derivative('v' + 1, 3)"),
            bytesOf("(layer(2) 'speed' [mph]) + 'speed' [m/s]; filter_avg('v') + lap_start_metres()"),
            bytesOf("$a = 'twice' + 1; $a += integrate($1); prev() + at_seconds('v', 2)"),
            bytesOf("'M' + 'nope' + Sin(1) + pi + (1)[furlong] + 'boost' [m/s]"),
            bytesOf("max() + avg(1, 2, 3, 4, 5, 6, 7, 8) + mask(1, 2, 3) + seconds() + metres_abs()"),
            bytesOf("layer(layer(1) 0) layer(3) 'speed' [km/h] [m/s]"),
            bytesOf("$x = -8; $x >>= 1; $x %= 0; (-8i >> 1i) | ~0 + can_decode_be('speed', 8, 1, 2, 3, 4, 1)")};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Built once and shared by all inputs. The context comes first because both sources take it
    // when they are made.
    static const kelm::RCPtr<vlx::MathInfo> info = fuzz::makeMathInfo();
    static const kelm::RCPtr<InMemoryLogDataSource> main = makeSource(info, true);
    static const kelm::RCPtr<InMemoryLogDataSource> other = makeSource(info, false);

    fuzz::Input input(data, size);
    const bool layered = input.flag();
    vlx::MathLayerInput second = vlx::makeLayerInput(other);
    // One byte gives a shift from -128 to 127, with 128 meaning none. The time shift runs from
    // -32768 to 32767 times a million, multiplied as long long so it can't overflow. Both are read
    // even when only one layer is used, so the text starts at the same place either way.
    second.distanceShift = static_cast<double>(input.byte()) - 128.0;
    second.timeShift = input.value<std::int16_t>() * 1000000ll;
    // Holds the channel for the whole call, since compile gets only a plain pointer to it. Text
    // that names 'twice' refers to the program's own owner.
    const auto owner = main->channel(L"twice");
    const std::string text = fuzz::Input::asText(input.rest());

    vlx::MathProgram program(info);
    // The program is itself the builder the parser writes into. Text the parser rejects ends the
    // run here without being a failure.
    if (!kelm::parsers::MathParser::parse(String::fromUtf8(text), program, nullptr, info).ok)
        return 0;
    std::vector<vlx::MathLayerInput> layers{vlx::makeLayerInput(main)};
    if (layered)
        layers.push_back(second);
    try {
        // Returning false and throwing MathVMException are both accepted refusals; an exception of
        // another type isn't caught and ends the run as a failure.
        if (!program.compile(layers, owner.get(), layered ? 1 : 0))
            return 0;
    } catch (const vlx::MathVMException&) {
        return 0;
    }
    check(program);
    // Cloned before anything runs, so the copy starts from the freshly compiled state and not from
    // positions the original's batches left behind.
    const auto copy = program.clone();
    FUZZ_CHECK(copy->instructions().size() == program.instructions().size(), "a clone of another length");
    check(*copy);
    vlx::MathVM machine;
    run(machine, program);
    // Copied after the first runs, so the clone executes on a machine that already carries used
    // state.
    vlx::MathVM twin = machine;
    run(twin, *copy);
    program.resetState();
    // Position -1 is what a reset time base must report; the runs above had moved it by seeking to
    // 0 and 37.
    FUZZ_CHECK(!program.timeBase() || program.timeBase()->position() == -1, "a reset left a position");
    return 0;
}
