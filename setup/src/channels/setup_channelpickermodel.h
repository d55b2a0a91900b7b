// ChannelPickerModel: the list behind the channel picker and the channel selection dialog: the
// channels of one ChannelFilterModel, optionally after a "{None}" row, sorted by their list
// text through the comparators it hands to a sorting proxy. It is a plain model, not a proxy,
// so that the none row, which stands for no source row, is selectable like any other.
// GUI thread only.
#pragma once

#include "channels/setup_channel.h"

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "model/kelm_model.h"
#include "model/kelm_modelsort.h"

#include <cstdint>
#include <optional>

class ChannelFilterModel;
class UnifiedChannel;

class ChannelPickerModel final : public kelm::Model
{
public:
    // The text colour of the none row: the system's grey text.
    static constexpr int NoneRowTextColour = 17;

    ChannelPickerModel();
    ~ChannelPickerModel() override;
    ChannelPickerModel(const ChannelPickerModel&) = delete;
    ChannelPickerModel& operator=(const ChannelPickerModel&) = delete;

    // Nothing when it is the source already; otherwise follows the new source's changes (in
    // this model's rows) and resets. Null leaves the list with only its none row.
    void setSource(ChannelFilterModel* source);
    ChannelFilterModel* source() const { return m_source.get(); }
    void setNoneRow(bool shown);
    bool hasNoneRow() const noexcept { return m_noneRow; }
    bool isNoneRow(const kelm::ModelIndex& index) const { return m_noneRow && index.row() == 0; }
    // The picker's completion list shows the none row blank.
    void clearNoneText() { m_noneText.clear(); }
    const kelm::String& noneText() const noexcept { return m_noneText; }
    // Null for the none row, outside the source's rows and without a live source.
    kelm::GuardedPtr<UnifiedChannel> channelAt(int row) const;
    // The row of the channel (after the none row), none when the source does not list it.
    std::optional<int> rowOf(const kelm::GuardedPtr<Channel>& channel) const;

    // The comparators of both sort orders, for a sorting proxy over this model: the none row
    // first in either order, the other rows by their texts folded to lower case unit by unit,
    // equal texts in no particular order.
    const kelm::ModelSortPolicy& sortPolicy() const noexcept { return m_sortPolicy; }

    // ---- kelm::Model ----
    kelm::String displayText(const kelm::ModelIndex& index, int role) const override;
    using kelm::Model::rowCount;
    int rowCount(const kelm::ModelIndex& parent) const override;
    int columnCount(const kelm::ModelIndex& parent) const override;
    kelm::String columnTitle(int column, const kelm::ModelIndex& parent) const override;
    std::optional<kelm::ModelColour> attribute(const kelm::ModelIndex& index, int role) const override;
    kelm::ModelIndex index(int row, int column, const kelm::ModelIndex& parent) const override;
    bool isValidIndex(const kelm::ModelIndex& index) const override;
    kelm::ModelIndex mapToSource(const kelm::ModelIndex& index) const override;
    kelm::ModelIndex mapFromSource(const kelm::ModelIndex& index) const override;

private:
    void onSourceChanged(const kelm::ModelSelection& selection, const kelm::Model* sender);
    int offset() const noexcept { return m_noneRow ? 1 : 0; }
    static bool before(const void* self, const kelm::Model& model, std::int32_t column, std::uint32_t a,
                       std::uint32_t b);
    static bool after(const void* self, const kelm::Model& model, std::int32_t column, std::uint32_t a,
                      std::uint32_t b);
    // Whether row a goes first in ascending order (descending: the none row still first).
    bool orders(std::uint32_t a, std::uint32_t b, bool ascending) const;

    kelm::GuardedPtr<ChannelFilterModel> m_source;
    bool m_noneRow = false;
    kelm::String m_noneText;
    kelm::ModelSortPolicyGeneric m_sortPolicy;
};
