/*
 * Goes through the transmit messages of each channel and port and, within them, the signals,
 * repairing a signal before judging it. Control runs from run() through checkMessage() to
 * checkSignal(), all inside the one undo scope that run() opens. The tests on a signal are
 * independent, so one signal can collect two warnings and an error.
 */
#include "checks/setup_checkcantransmit.h"

#include "can/setup_cantransmit.h"
#include "checks/setup_checkchannels.h"
#include "checks/setup_checkvalues.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "model/kelm_setupundoscope.h"

#include <string>
#include <vector>

SetupCheckCanTransmit::SetupCheckCanTransmit(SetupCheckModel& model)
    : m_checkModel(&model), m_setup(dynamic_cast<SetupModel*>(model.setup()))
{
    if (!m_setup)
        throw kelm::InternalException(L"SetupCheckCanTransmit: the check model has no setup model");
}

SetupCheckCanTransmit::~SetupCheckCanTransmit() = default;

void SetupCheckCanTransmit::run()
{
    kelm::SetupUndoScope scope(*m_setup, kelm::SetupUndoScope::JoinPriorMode);
    const int ports = m_setup->displayDefinition().nCAN;
    for (const kelm::GuardedPtr<Channel>& channel : checkchannels::modelChannels(*m_setup)) {
        // The channel is tested again for each port, because a repair made for one port may have
        // removed it before the next.
        for (int port = 0; port < ports && channel; ++port)
            if (const kelm::RCPtr<SetupItem> message = canTransmitMessage(channel, port))
                checkMessage(message);
    }
    scope.end();
}

void SetupCheckCanTransmit::checkMessage(const kelm::RCPtr<SetupItem>& message)
{
    const std::int32_t count = message->childCount(TID_GROUP);
    // The count is taken once before the loop; an index that yields no child is skipped.
    for (std::int32_t i = 0; i < count; ++i)
        if (const kelm::RCPtr<SetupItem> signal = message->childAt(TID_GROUP, i))
            checkSignal(message, signal);
}

void SetupCheckCanTransmit::checkSignal(const kelm::RCPtr<SetupItem>& message, const kelm::RCPtr<SetupItem>& signal)
{
    std::string utf8;
    message->getUtf8(VID_NAME, utf8);
    const kelm::String messageName = kelm::String::fromUtf8(utf8);
    // Read before the repair, so the messages and the input test below use the input as it stood
    // when the signal was reached.
    const TransmitSignalInput input = transmitSignalInput(*signal);
    const SetupLocation location = checkvalues::at(signal);
    if (repairCanTransmitSignal(CanTransmitSignal(signal)))
        m_checkModel->addWarning(
            kelm::translate(L"Fixed CAN transmit signal data format on message '%0', channel %1")
                .arg(messageName)
                .arg(input.displayName),
            location, 1);
    // Comes after the repair, so a position just filled in is what gets measured. Bytes count from
    // 0: with a DLC of 8, last byte 7 fits and 8 is reported.
    if (transmitSignalLastByte(*signal) >= canTransmitMessageDlc(*message))
        m_checkModel->addWarning(kelm::translate(L"CAN transmit signal exceeds DLC on message '%0', channel %1")
                                     .arg(messageName)
                                     .arg(input.displayName),
                                 location, 0);
    if (!input)
        m_checkModel->addError(
            kelm::translate(L"CAN transmit signal does not have an input channel, even special values such as 'version' "
                            L"require an input channel to be specified even if its value is unused.  Message '%0', "
                            L"channel %1")
                .arg(messageName)
                .arg(input.displayName),
            location, 0);
}
