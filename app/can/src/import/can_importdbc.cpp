/*
 * Walks the ticked networks, messages and signals of a DBC database and passes the ticked signals
 * to the import engine, together with the identifier word of their message. In replace mode a
 * sweep over the port's earlier receive definitions follows the walk.
 */
#include "import/can_importdbc.h"

#include "import/can_importdbcmodel.h"

#include "channels/setup_setupchannel.h"
#include "channels/setup_unifiedchannel.h"
#include "model/setup_setupmodel.h"

#include "sdb_database.h"

#include "model/kelm_setupundoscope.h"

#include <vector>

namespace {

DuplicateChoice replaceEveryClash(const DuplicatePrompt&)
{
    return {DuplicateChoice::Replace, false};
}

} // namespace

ImportDbc::ImportDbc(ImportDbcModel& model, int port, int mode, const UserTaskContext& task, DuplicateResolver resolver)
    : ImportCan(port, task, mode == ReplaceMode ? DuplicateResolver(replaceEveryClash) : std::move(resolver)),
      model(model), mode(mode), database(model.database())
{
}

bool ImportDbc::usesProtectedValues() const
{
    return model.fromDocument();
}

// An extended 0x98FEF100 loses its top three bits and gains bit 29, giving 0x38FEF100; a standard
// 0x123 stays 0x123.
std::uint32_t ImportDbc::canIdWordOf(std::uint32_t messageId)
{
    if (messageId & 0x80000000u)
        return (messageId & 0x1FFFFFFFu) | 0x20000000u;
    return messageId & 0x7FFu;
}

void ImportDbc::importData()
{
    const kelm::SetupUndoScope scope(*setup, task.name);
    setup->setPortMode(port, 1);
    rememberedChoice = 0;
    for (std::size_t n = 0; n < database.networkCount(); ++n) {
        const sdb::dbc::Network& network = database.networkAt(n);
        // An unticked network is skipped whole, so a ticked signal below it is not imported; the
        // same holds for messages.
        if (!network.selected())
            continue;
        for (std::size_t m = 0; m < network.messageCount(); ++m) {
            const sdb::dbc::Message& message = network.messageAt(m);
            if (message.selected())
                importMessage(message);
        }
    }
    // The sweep has to follow the walk: replacedSources is complete only after the last signal,
    // and an earlier sweep would remove definitions still waiting to be replaced.
    if (mode == ReplaceMode)
        removeUnreplacedSources();
}

void ImportDbc::importMessage(const sdb::dbc::Message& message)
{
    const std::uint32_t word = canIdWordOf(message.id());
    for (std::size_t s = 0; s < message.signalCount(); ++s) {
        const sdb::dbc::Signal& signal = message.signalAt(s);
        if (signal.selected())
            importSignal(signal, word);
    }
}

void ImportDbc::removeUnreplacedSources()
{
    for (const kelm::RCPtr<SetupItem>& source : portSources)
        if (!replacedSources.contains(source))
            removeSourceWithChannels(source);
}
