// Copied gauges as the clipboard carries them: a copy data session of its own whose root holds
// one TID_COPY_DATA item. Below it, one TID_GROUP per gauge copied at the top level, holding
// VID_INDEX_32 (the index its first gauge had in the page's gauge group), a full copy of every
// gauge item (a group's own item first, then its members depth first) and, for the n-th gauge
// item, the n-th TID_USER_MODIFIER: one TID_GROUP per input reference number (VID_RID, the
// numbers 1 to 64 the gauge holds and always 66), and in it one TID_GROUP per modifier channel
// of that input, in chain order, with VID_OUTPUT_TYPE, a copy of the channel's item and, for a
// channel with a sensor, VID_REF and a copy of the sensor item.
//
// A paste rebuilds the gauges on the target page and their modifier channels in the target
// setup, which may be another one. The object lives for one copy or one paste. GUI thread only.
#pragma once

#include "gauges/setup_gauge.h"

#include "storage_copydata.h"

#include "model/kelm_modelindex.h"
#include "model/kelm_modelselection.h"

#include <obsidia5/obsidia5.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class GaugeModel;
class SetupItemImpl;

class GaugeCopyDataSession final : public GaugeCopyData
{
public:
    // A new session with an empty copy-data root, for copying from or pasting to the page of
    // the model.
    explicit GaugeCopyDataSession(GaugeModel& model);

    // Groups nest; only the outermost one makes a TID_GROUP. kelm::InternalException
    // "GaugeCopyData::beginGroup called for item without a TID_COPY_DATA root" when the root is
    // gone; kelm::Exception "Could not add group: " and the engine's text when it refuses.
    void beginGroup() override;
    // kelm::InternalException "GaugeCopyData::addItem called without a grouping scope" outside
    // a group; "GaugeCopyData::addItem unexpected index value due to non-consecutive items"
    // when the item does not follow the group's previous one in the page's gauge group.
    void addItem(const kelm::RCPtr<SetupItem>& item) override;
    // kelm::InternalException "GaugeCopyData::endGroup called more times than
    // GaugeCopyData::beginGroup" with no group open.
    void endGroup() override;
    // New UUIDs for the copied gauges and their group references (VID_RID 95 under TID_XREF);
    // equal old UUIDs get equal new ones. kelm::InternalException
    // "GaugeCopyData::regenerateObsidiaUuids called for item without a TID_COPY_DATA root".
    void regenerateObsidiaUuids() override;

    // Pastes onto the page in one step "Paste Gauge(s)": the gauges after the target row, or on
    // top of the page for the invalid index; the answer is the rows of the pasted top-level
    // gauges. Copied items of other type ids are left out. kelm::InternalException
    // "GaugeCopyData::paste called for item without a TID_COPY_DATA root".
    kelm::ModelSelection paste(const kelm::ModelIndex& target);

    // Whether the process's clipboard offers gauge copy data.
    static bool isOnClipboard();
    // Puts the session's bytes on the clipboard; false when they could not be made or taken.
    bool writeClipboard() const;
    // Replaces the session by the clipboard's gauge data: false, nothing reported, when the
    // clipboard offers none; false with one of the three refusals of fromBytes otherwise.
    bool readClipboard();
    // The session as the engine saves it; empty (reported) when it cannot be saved.
    std::vector<std::uint8_t> toBytes() const { return m_session.toBytes(); }
    // Replaces the session by the bytes. A refusal posts "Could not read buffer from data
    // object", "Obsidia could not deserialize data object" or "Obsidia data does not appear to
    // be valid copy data" to the application's message log.
    bool fromBytes(std::span<const std::uint8_t> bytes);

    const CopyDataSession& session() const { return m_session; }
    int depth() const { return m_depth; }

private:
    void rebuildChains(OB5_Item userModifier, const kelm::RCPtr<SetupItem>& gaugeItem);
    // The sensor of a pasted modifier channel (its reference 65) by the rules of its type;
    // copied is the channel's item in the copy data.
    void pasteSensor(OB5_Item link, OB5_Item copied, SetupItemImpl& channel);
    // Appends a copy of the link's sensor of the type to the setup and points the channel at
    // it; nothing when the link holds none.
    void copySensor(OB5_Item link, std::uint16_t sensorType, SetupItemImpl& channel, const kelm::String& name);
    // A name for a colour-map preset that neither the setup nor this copy data uses.
    kelm::String freePresetName(const kelm::String& name) const;

    GaugeModel& m_model;
    CopyDataSession m_session;
    OB5_Item m_group = nullptr;
    std::int32_t m_depth = 0;
    std::int32_t m_lastIndex = -1;
};
