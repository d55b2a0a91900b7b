/*
 * Takes the log rate away from output channels that cannot be logged. run() filters the model's
 * channels down to outputs, and checkChannel() edits the item behind one channel and posts a
 * warning that the repair was made.
 */
#include "checks/setup_checklogging.h"

#include "channels/setup_setupchannel.h"
#include "checks/setup_checkchannels.h"
#include "logging/setup_loggersetup.h"
#include "model/setup_setupmodel.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "model/kelm_setupundoscope.h"

SetupCheckLogging::SetupCheckLogging(SetupCheckModel& model)
    : m_checkModel(&model), m_setup(dynamic_cast<SetupModel*>(model.setup()))
{
    if (!m_setup)
        throw kelm::InternalException(L"SetupCheckLogging: the check model has no setup model");
}

SetupCheckLogging::~SetupCheckLogging() = default;

void SetupCheckLogging::run()
{
    for (const kelm::GuardedPtr<Channel>& channel : checkchannels::modelChannels(*m_setup))
        if (channel && channel->kindFlags().has(ChannelFilterFlag::Output))
            checkChannel(*channel);
}

void SetupCheckLogging::checkChannel(Channel& channel)
{
    if (channel.canBeLogged())
        return;
    const kelm::GuardedPtr<SetupChannel> main = channel.mainChannel();
    // The rate is read from and cleared on the main member; a channel without one falls back to
    // the member it resolves to.
    SetupChannel* member = main ? main.get() : channel.resolved();
    if (!member || !member->item() || !member->item()->isAttached())
        return;
    SetupItem& item = *member->item();
    // A channel with no effective rate needs no repair, so a second run over a repaired setup
    // stays silent.
    if (effectiveLogRate(item) == NotLogged)
        return;
    kelm::SetupUndoScope scope(*m_setup, kelm::SetupUndoScope::JoinPriorMode);
    setItemLogRate(item, NotLogged);
    m_checkModel->addWarning(
        kelm::translate(L"Fixed: Channel '%0' was configured for logging but it can't be logged.").arg(channel.name()),
        checkchannels::location(channel), 1);
    scope.end();
}
