// The log setup file: a reduced copy of the exported setup, as a store of its own, that tells
// the display's logger which channels exist and where their CAN signals sit in the logged CAN
// messages. Written from the export's working copy after its record table was built.
#pragma once

#include "document/setup_displayerror.h"
#include "logging/setup_logrecordtable.h"

#include "storage_session.h"

#include "base/kelm_string.h"

#include <array>
#include <memory>

class LogSetupFileWriter
{
public:
    // Reads source only. kelm::Exception "Failed to create session" when the engine gives no
    // session for the log setup.
    explicit LogSetupFileWriter(const Obsidia5::Session& source);

    // A fresh log setup from the source, saved to path (the engine's atomic file save: a
    // failed save leaves no file there). Code 2 "Failed to save log setup to "<path>"." on
    // failure.
    Display::Error write(const kelm::String& path, bool recordCanMessages);

    // The source's content, with the external devices' channels and scalar sensors under the
    // display node, and what the logger does not use taken from that node.
    void copyAndPrune();
    // The channels on CAN signals pointed at the carriers of their logged messages, each with
    // its own layout, and the other signal sources of the first two devices deleted.
    void mergeCanMessages();
    // Into the bus list of its device when the source is a CAN signal with a rate.
    void addCanSignal(const SetupItemAdaptor& source);
    void repointChannels();

    const Obsidia5::Session& logSession() const { return *m_log; }

private:
    SetupItemAdaptor logRoot() const;

    const Obsidia5::Session& m_source;
    std::unique_ptr<Obsidia5::Session> m_log;
    std::array<CanMessageList, 2> m_buses;
};

// A channel on a CAN signal of bus 0 or 1 whose message the bus lists hold: the channel takes
// the layout of its own signal and reads the carrier of the merged message (its first
// signal's source). The plain form, then the protected form with their value ids; false, and
// nothing written, when the form does not apply.
bool repointCanChannel(const SetupItemAdaptor& root, SetupItemAdaptor source, SetupItemAdaptor channel,
                       const std::array<CanMessageList, 2>& buses);
bool repointProtectedCanChannel(const SetupItemAdaptor& root, SetupItemAdaptor source, SetupItemAdaptor channel,
                                const std::array<CanMessageList, 2>& buses);
