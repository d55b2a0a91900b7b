/*
 * Brings two older constructions in a loaded setup up to date by editing it, and posts an info
 * message about what it did. The first pass looks at who reads each CAN raw source and adds an
 * output where there is no reader, or puts a raw output in between where several channels read it.
 * The second pass writes the formula text of maths sensors that have none. Both collect their
 * channels through mainChannels() before they edit, and open an undo scope only once a repair is
 * due, so a setup in order is left untouched.
 */
#include "checks/setup_checklegacy.h"

#include "channels/setup_channelfiltermodel.h"
#include "channels/setup_channelnames.h"
#include "channels/setup_inputmodifierchain.h"
#include "channels/setup_setupchannel.h"
#include "channels/setup_unifiedchannel.h"
#include "checks/setup_checkvalues.h"
#include "document/setup_uniquename.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "maths/language/vlx_formulareader.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "model/kelm_setupundoscope.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int ScalarChannelKind = 6;
constexpr std::uint16_t InputReference = 1;
constexpr std::uint16_t SensorReference = 65;

// The main members of the rows the filter admits, in row order.
std::vector<kelm::GuardedPtr<SetupChannel>> mainChannels(SetupModel& setup, ChannelFilterFlags filter)
{
    // The channels are gathered into a list of their own, so that repairs which add or rewire
    // channels do not disturb the walk over the rows. The callers test each pointer again before
    // use.
    std::vector<kelm::GuardedPtr<SetupChannel>> found;
    const kelm::RefCountedGuardedPtr<ChannelFilterModel> rows = setup.channelFilterModel(filter);
    if (!rows)
        return found;
    const int count = rows->rowCount();
    for (int row = 0; row < count; ++row)
        if (const kelm::GuardedPtr<UnifiedChannel> channel = rows->channelAt(row))
            if (kelm::GuardedPtr<SetupChannel> main = channel->mainChannel())
                found.push_back(std::move(main));
    return found;
}

} // namespace

SetupCheckLegacy::SetupCheckLegacy(SetupCheckModel& model)
    : m_checkModel(&model), m_setup(dynamic_cast<SetupModel*>(model.setup()))
{
    if (!m_setup)
        throw kelm::InternalException(L"SetupCheckLegacy: the check model has no setup model");
}

SetupCheckLegacy::~SetupCheckLegacy() = default;

void SetupCheckLegacy::run()
{
    // The raw sources go first, so the maths pass collects its channels after outputs have been
    // added and inputs moved.
    chainRawSources();
    updateMathOutputs();
}

kelm::String SetupCheckLegacy::freeName(const kelm::String& name, const wchar_t* suffix) const
{
    if (!m_setup->channelNameExists(name))
        return name;
    const kelm::String suffixed = name + kelm::String(suffix);
    if (!m_setup->channelNameExists(suffixed))
        return suffixed;
    // With "Speed" and "Speed CAN" both taken, the prefix is "Speed CAN." and makeUniqueName()
    // completes it.
    NamePattern pattern;
    pattern.prefix = (suffixed + kelm::String(L".")).toUtf8();
    return m_setup->makeUniqueName(TID_OUTPUT, pattern);
}

void SetupCheckLegacy::chainRawSources()
{
    const ChannelFilterFlags rawCanSources = ChannelFilterFlag::CanSource | ChannelFilterFlag::Raw;
    for (const kelm::GuardedPtr<SetupChannel>& source : mainChannels(*m_setup, rawCanSources))
        if (source)
            chainRawSource(*source);
}

void SetupCheckLegacy::chainRawSource(SetupChannel& source)
{
    const kelm::RCPtr<SetupItem> sourceItem = source.item();
    if (!sourceItem || !sourceItem->isAttached())
        return;
    // Must come before referrers(), so that the readers are taken from refreshed links; repairs of
    // earlier sources may have moved inputs.
    source.refreshLinks();
    const std::vector<kelm::GuardedPtr<Channel>> dependants = source.referrers();
    // The distinct unified channels of the readers; a reader without one counts as one more.
    std::vector<kelm::GuardedPtr<UnifiedChannel>> unified;
    bool ownerless = false;
    for (const kelm::GuardedPtr<Channel>& reader : dependants) {
        kelm::GuardedPtr<UnifiedChannel> owner = reader ? reader->unifiedChannel() : nullptr;
        if (!owner) {
            ownerless = true;
            continue;
        }
        if (std::none_of(unified.begin(), unified.end(), [&owner](const auto& each) { return each.get() == owner.get(); }))
            unified.push_back(std::move(owner));
    }
    // Members of one unified channel count once, and readers without an owner count as one
    // together. Two readers in the same unified channel give 1 and need no repair; those two and
    // an ownerless third give 1 + 1 = 2, and a raw output is inserted.
    const std::size_t distinct = unified.size() + (ownerless ? 1 : 0);
    if (distinct == 1)
        return;
    kelm::SetupUndoScope scope(*m_setup, kelm::SetupUndoScope::JoinPriorMode);
    const kelm::String sourceName = source.displayName();
    // The outputs are named after the signal, without the mark its list name carries.
    const kelm::String baseName = channelBaseName(source.name(), source.kindFlags());
    if (distinct == 0) {
        const kelm::String name = freeName(baseName, L" CAN");
        const kelm::RCPtr<SetupItemImpl> added = m_setup->addChannel(ScalarChannelKind, name);
        // The new channel reads nothing until its chain is pointed at the source; this is what
        // gives the source its one reader.
        if (added)
            InputModifierChain(kelm::RCPtr<SetupItem>(added.get()), InputReference).setSource(sourceItem);
        m_checkModel->addInfo(
            kelm::translate(L"CAN Source '%0' has no outputs.  Added output '%1' for correct operation in %2.")
                .arg(sourceName)
                .arg(name)
                .arg(applicationName()),
            SetupLocation());
        scope.end();
        return;
    }
    // Chosen before the new items exist, so that the name they are about to take is not found in
    // use.
    const kelm::String name = freeName(baseName, L" Source");
    const kelm::RCPtr<SetupItemImpl> channels = m_setup->setupItem();
    // The new output reads the source through its input reference and has the scalar below as its
    // sensor.
    const kelm::RCPtr<SetupItem> raw(channels->appendChild(TID_OUTPUT).get());
    raw->insertValueT<std::uint16_t>(VID_OUTPUT, 1);
    raw->setString(VID_NAME, name);
    raw->setReference(InputReference, VID_NAME, *sourceItem);
    const kelm::RCPtr<SetupItem> linear(channels->appendChild(TID_SCALAR).get());
    linear->setString(VID_NAME, name);
    // Multiplier 1 and offset 0 leave the value as it is: a raw 250 gives 1.0 * 250 + 0.0 = 250.
    linear->insertValueT<double>(VID_MULTIPLIER, 1.0);
    linear->insertValueT<double>(VID_OFFSET, 0.0);
    raw->setReference(SensorReference, VID_NAME, *linear);
    // One change per unified channel, made on the main member and through its modifier chain, so
    // modifiers between it and the source stay in place.
    for (const kelm::GuardedPtr<UnifiedChannel>& owner : unified) {
        if (!owner)
            continue;
        if (const kelm::GuardedPtr<SetupChannel> main = owner->mainChannel())
            InputModifierChain(main->item(), InputReference).setSource(raw);
    }
    // A reader whose chain did not lead there (a member of its own, one without an owner)
    // still reads the source directly: its input goes to the raw output too.
    for (const kelm::GuardedPtr<Channel>& reader : dependants) {
        SetupChannel* member = reader ? reader->resolved() : nullptr;
        const kelm::RCPtr<SetupItem> item = member ? member->item() : nullptr;
        // Readers already moved by the loop above no longer refer to the source and are passed
        // over. The test against raw keeps the new output from being made its own input.
        if (item && item->isAttached() && item != raw && item->getReference(InputReference) == sourceItem)
            InputModifierChain(item, InputReference).setSource(raw);
    }
    m_checkModel->addInfo(kelm::translate(L"CAN raw source was used directly by multiple outputs.  Inserted raw output "
                                          L"'%0' for correct operation in %1.")
                              .arg(name)
                              .arg(applicationName()),
                          checkvalues::at(raw));
    scope.end();
}

void SetupCheckLegacy::updateMathOutputs()
{
    for (const kelm::GuardedPtr<SetupChannel>& channel : mainChannels(*m_setup, ChannelFilterFlags(ChannelFilterFlag::Output)))
        if (channel && channel->item() && checkvalues::recordedSensorType(*channel->item()) == TID_MATHS)
            updateMathOutput(*channel);
}

void SetupCheckLegacy::updateMathOutput(SetupChannel& channel)
{
    const kelm::RCPtr<SetupItem> item = channel.item();
    kelm::RCPtr<SetupItem> sensor = channel.sensorItem();
    // A sensor that already has source text is left alone, so running the check again does not
    // rewrite it.
    if (!item || !sensor || !sensor->isAttached() || !sensor->getString(VID_MATH_FUNCTION_SRC).empty())
        return;
    // From here on the sensor is the one the output's own reference names; its stored item
    // supplies the formula and receives the texts.
    sensor = item->getReference(SensorReference);
    if (!sensor || !sensor->storageItem())
        return;
    vlx::ObsidiaMath::SensorInfoRecord record;
    // Without terms there is no formula to write as source.
    if (!record.loadFormula(sensor->storageItem()))
        return;
    kelm::String source;
    kelm::String equation;
    // Both texts are produced before the scope opens and before anything is written, so a failure
    // in either one leaves the sensor unchanged.
    try {
        record.formulaText(source);
        equation = vlx::ObsidiaMath::formulaText(sensor->storageItem(), item->storageItem());
    } catch (const kelm::Exception&) {
        // Terms no reader understands are left as they are.
        return;
    }
    kelm::SetupUndoScope scope(*m_setup, kelm::SetupUndoScope::JoinPriorMode);
    // Written only where the text differs, so an equation that is already right causes no edit.
    if (sensor->getString(VID_LONG_VARSTR) != equation)
        sensor->setString(VID_LONG_VARSTR, equation);
    if (sensor->getString(VID_MATH_FUNCTION_SRC) != source)
        sensor->setString(VID_MATH_FUNCTION_SRC, source);
    // When both texts agree the source is stored without a message; only a difference between them
    // is reported.
    if (equation != source)
        m_checkModel->addInfo(
            kelm::translate(L"Math Output '%0': updated for interoperability with log analysis software.")
                .arg(channel.displayName()),
            SetupLocation());
    scope.end();
}
