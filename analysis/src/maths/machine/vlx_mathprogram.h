// The compiler of maths on logged data. The parser drives it as a program builder, one
// instruction per operation in postfix order; compile then binds the channel names to the
// data of the program's layers, resolves units conversions, folds constants and links every
// instruction to the machine. The compiled program is cloned for every thread that runs it.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"
#include "units/kelm_units.h"
#include "logdata/vlx_logdatachannel.h"
#include "logdata/vlx_logdatacursor.h"
#include "logdata/vlx_mathlayerinput.h"
#include "maths/language/vlx_mathinfo.h"
#include "maths/language/vlx_mathprogrambuilder.h"
#include "maths/machine/vlx_mathlayer.h"
#include "maths/machine/vlx_mathprograminstruction.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace vlx {

// Used by one thread at a time: compiling and running change it. Errors in the program are
// thrown as MathVMException.
class MathProgram final : public IMathProgramBuilder
{
public:
    explicit MathProgram(kelm::RCPtr<MathInfo> info);
    MathProgram(const MathProgram&) = delete;
    MathProgram& operator=(const MathProgram&) = delete;
    ~MathProgram();

    // Builder operations. Names that cannot be resolved are recorded as compile errors and
    // compiled into an Error instruction, which compile throws.
    void begin(const kelm::String& text) override;
    void clear() override;
    void addOperator(std::int32_t code) override;
    void addInteger(std::int64_t value) override;
    void addUnsigned(std::uint64_t value) override;
    void addReal(double value) override;
    void addChannel(const kelm::String& name, std::int32_t offset, const kelm::RCPtr<MathInfo>& info) override;
    void addUnits(const kelm::String& units, std::int32_t offset, const kelm::RCPtr<MathInfo>& info) override;
    void addVariable(const kelm::String& name, std::int32_t offset, const kelm::RCPtr<MathInfo>& info) override;
    void addInputVariable(const kelm::String& name, std::int32_t index, std::int32_t offset,
                          const kelm::RCPtr<MathInfo>& info) override;
    void addFunctionCall(const kelm::String& name, std::int32_t argumentCount, std::int32_t offset,
                         const kelm::RCPtr<MathInfo>& info) override;
    void addConstant(const kelm::String& name, std::int32_t offset, const kelm::RCPtr<MathInfo>& info) override;

    // Binds, checks and links the parsed program for the given layers (the main layer first)
    // on behalf of owner (may be null); alignment 1 aligns the layers by distance, any other
    // value by time. False when a channel it reads cannot be made ready. Throws
    // MathVMException for errors in the program, leaving it partly compiled: a program is
    // compiled once.
    bool compile(const std::vector<MathLayerInput>& layers, LogChannel* owner, std::int32_t alignment);
    // A compiled copy for another thread; shares no state that a run changes.
    std::unique_ptr<MathProgram> clone() const;
    // Drops what runs accumulate: per-call states, and every cursor's samples and position.
    void resetState();
    // False when a channel the program reads needs compiling again.
    bool isUpToDate() const;

    // Appends the channel of every cursor.
    void boundChannels(std::vector<kelm::RCPtr<LogChannel>>& out) const;
    bool callsFunction(const kelm::String& name) const { return m_calledFunctions.count(name) != 0; }
    void copyReferencedChannels(std::set<kelm::String>& out) const { out = m_referencedChannels; }
    // Whether the time base or any cursor reads the channel.
    bool readsChannel(const LogChannel* channel) const;
    const kelm::String& variableName(std::size_t index) const { return m_variableNames.at(index); }
    // Empty for an input without a name.
    kelm::String inputVariableName(std::uint64_t input) const;
    const MathParseResult& errorAt(std::size_t index) const { return m_errors.at(index); }

    // Through the time base: its sample count (1 without one), a move to a sample (false
    // without a time base or such a sample), the time of a sample and the sample of a time
    // (0 without a time base).
    std::int64_t timeBaseSampleCount() const;
    bool seekTimeBase(std::int64_t index);
    std::int64_t timeAt(std::int64_t index) const;
    std::int64_t indexAt(std::int64_t time) const;

    // The units model of the maths context; null when it has none.
    std::shared_ptr<const kelm::units::UnitsModel> unitSystem() const;

    // How many stack values an instruction of that code consumes; throws MathVMException
    // "MathProgram::getArity unhandled instruction type" for Error, Halt, End and codes
    // outside the set. Call consumes its own argument count (use the instruction form).
    static std::int32_t getArity(std::int32_t code);
    static std::int32_t getArity(const MathInstruction& instruction);
    // The first instruction of the subexpression whose value instruction index produces. A
    // layer block (its layer number, EnterLayer, its expression and LeaveLayer) is one operand.
    std::size_t subexpressionStart(std::size_t index) const;
    // The same walk over any instruction array; none when it runs out before the start.
    static std::optional<std::size_t> findSubexpressionStart(const std::vector<MathInstruction>& code,
                                                             std::size_t index);
    // The recorded argument instructions of a call (or, for the first instruction, the whole
    // program without its End); an instruction without one gets an empty range.
    MathArgumentRange argumentRange(const MathInstruction* instruction);
    // The evaluation state of a call, created on first use.
    MathCallState& callState(const MathInstruction* instruction);

    // Layers. Numbers in messages are 1-based.
    // Throws "Invalid layer: 'n'" for an index not below the layer count.
    MathLayer& layer(std::int32_t index);
    // Throws "Invalid layer 'n'." below 0, else as layer.
    void selectLayer(std::int32_t index);
    // The cursor of a channel name in the current layer, bound on first use. Throws "Layer 'n'
    // has no source" or "Layer 'n' does not have a channel named 'name'".
    ChannelSampleCursor* channelOf(std::size_t nameIndex);
    // In the current layer: the distance of a lap's start or end, computed once; 0.0 for a lap
    // beyond the layer's laps, -1.0 when the layer has no lap table.
    double lapStartDistance(std::int64_t lap);
    double lapEndDistance(std::int64_t lap);
    double distanceAt(std::int64_t time);
    // The current layer's laps, or null.
    const std::vector<LogDataLap>* lapTable() const;

    // The unit of a channel instruction's channel in a layer (the current one for PushCursor),
    // or null.
    const kelm::units::Unit* unitsOf(const MathInstruction& instruction, std::int32_t layerIndex);
    // The conversion of a ConvertUnits instruction from a unit, with the unit it converts to.
    struct UnitConversion
    {
        kelm::units::ConversionPair factors;
        const kelm::units::Unit* unit = nullptr;
    };
    UnitConversion conversion(const MathInstruction& instruction, const kelm::units::Unit& source) const;

    // What the program holds.
    const std::vector<MathInstruction>& instructions() const noexcept { return m_instructions; }
    // For the optimise pass, which rewrites the instructions.
    std::vector<MathInstruction>& instructions() noexcept { return m_instructions; }
    const std::vector<kelm::String>& channelNames() const noexcept { return m_channelNames; }
    const std::vector<kelm::String>& unitsTexts() const noexcept { return m_unitsTexts; }
    const std::vector<kelm::String>& variableNames() const noexcept { return m_variableNames; }
    const std::map<std::int32_t, std::size_t>& inputVariableChannels() const noexcept
    {
        return m_inputVariableChannels;
    }
    const std::vector<MathParseResult>& errors() const noexcept { return m_errors; }
    const std::list<kelm::units::ConversionPair>& unitFactors() const noexcept { return m_unitFactors; }
    std::list<kelm::units::ConversionPair>& unitFactors() noexcept { return m_unitFactors; }
    const std::list<std::vector<kelm::units::ConversionPair>>& layerUnitFactors() const noexcept
    {
        return m_layerUnitFactors;
    }
    const std::list<ChannelSampleCursor>& cursors() const noexcept { return m_cursors; }
    const kelm::RCPtr<LogChannel>& ownChannel() const noexcept { return m_ownChannel; }
    ChannelSampleCursor* timeBase() const noexcept { return m_timeBase; }
    ChannelSampleCursor* distanceCursor() const noexcept { return m_distanceCursor; }
    double timeBaseRate() const noexcept { return m_timeBaseRate; }
    const MathLayerSet& layerSet() const noexcept { return m_layerSet; }
    std::int32_t currentLayerIndex() const noexcept { return m_currentLayerIndex; }
    LogChannel* ownerChannel() const noexcept { return m_owner; }
    const kelm::RCPtr<MathInfo>& mathInfo() const noexcept { return m_info; }
    const kelm::String& sourceText() const noexcept { return m_sourceText; }

    bool usesLaps() const noexcept { return m_usesLaps; }
    bool usesDistance() const noexcept { return m_usesDistance; }
    bool usesLayers() const noexcept { return m_usesLayers; }
    bool needsRegularTimeBase() const noexcept { return m_needsRegularTimeBase; }
    bool cacheResults() const noexcept { return m_cacheResults; }
    bool alignByDistance() const noexcept { return m_alignByDistance; }

    // The identifier text of the channel a program makes for itself as a regular time base.
    static const wchar_t* const OwnTimeBaseId;

private:
    void emit(std::int32_t code, std::uint64_t payload = 0, std::uint64_t extra = 0);
    void recordError(const kelm::String& message, const kelm::String& name, std::int32_t offset);
    ChannelSampleCursor& appendCursor(const kelm::RCPtr<LogChannel>& channel,
                                      std::int64_t blockSize = ChannelSampleCursor::DefaultBlockSize);
    MathLayer& currentLayer();

    bool bind();
    void bindChannel(MathInstruction& instruction, bool& failed);
    void competeForTimeBase(ChannelSampleCursor& cursor);
    void alignLayers();
    void makeOwnTimeBase();
    void findFallbackTimeBase();
    void resolveUnits();
    void link();
    void recordArgumentRanges();
    double lapDistance(std::int64_t lap, bool start);

    MathLayer* m_currentLayer = nullptr;
    std::int32_t m_currentLayerIndex = -1;
    std::vector<MathInstruction> m_instructions;
    std::vector<kelm::String> m_unitsTexts;
    std::vector<kelm::String> m_variableNames;
    std::map<std::uint64_t, kelm::String> m_inputVariableNames;
    std::map<std::int32_t, std::size_t> m_inputVariableChannels;
    std::vector<kelm::String> m_channelNames;
    std::vector<MathParseResult> m_errors;
    std::list<kelm::units::ConversionPair> m_unitFactors;
    std::list<std::vector<kelm::units::ConversionPair>> m_layerUnitFactors;
    std::list<ChannelSampleCursor> m_cursors;
    kelm::RCPtr<LogChannel> m_ownChannel;
    ChannelSampleCursor* m_timeBase = nullptr;
    ChannelSampleCursor* m_distanceCursor = nullptr;
    double m_timeBaseRate = -1.0;
    MathLayerSet m_layerSet;
    // The call state last asked for: a history function asks for its own once a batch.
    const MathInstruction* m_lastCall = nullptr;
    MathCallState* m_lastCallState = nullptr;
    std::set<kelm::String> m_referencedChannels;
    std::set<kelm::String> m_calledFunctions;
    // Keeps the called records alive while instructions point at them.
    std::vector<kelm::RCPtrConst<MathFunction>> m_functionRecords;
    bool m_usesLaps = false;
    bool m_usesDistance = false;
    bool m_usesLayers = false;
    bool m_needsRegularTimeBase = false;
    bool m_cacheResults = false;
    bool m_alignByDistance = false;
    // Set by the binding walk for the steps after it.
    bool m_needsTiming = false;
    bool m_readsOtherSamples = false;
    LogChannel* m_owner = nullptr;
    kelm::RCPtr<MathInfo> m_info;
    kelm::String m_sourceText;
};

} // namespace vlx
