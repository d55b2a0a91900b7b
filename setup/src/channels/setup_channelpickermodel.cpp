#include "channels/setup_channelpickermodel.h"

#include "channels/setup_channelfiltermodel.h"
#include "channels/setup_unifiedchannel.h"

#include "base/kelm_stringarg.h"
#include "data/kelm_enumnametable.h"

ChannelPickerModel::ChannelPickerModel()
    : m_noneText(kelm::translate(L"{None}")), m_sortPolicy({&ChannelPickerModel::before, this},
                                                           {&ChannelPickerModel::after, this})
{
}

ChannelPickerModel::~ChannelPickerModel()
{
    if (ChannelFilterModel* source = m_source.get())
        source->changed.disconnectReceiver(this);
}

void ChannelPickerModel::setSource(ChannelFilterModel* source)
{
    if (source == m_source.get())
        return;
    if (ChannelFilterModel* previous = m_source.get())
        previous->changed.disconnectReceiver(this);
    m_source = source;
    if (source != nullptr)
        source->changed.connect(this, &ChannelPickerModel::onSourceChanged);
    emitReset();
}

void ChannelPickerModel::setNoneRow(bool shown)
{
    m_noneRow = shown;
    emitReset();
}

kelm::GuardedPtr<UnifiedChannel> ChannelPickerModel::channelAt(int row) const
{
    const ChannelFilterModel* source = m_source.get();
    const int sourceRow = row - offset();
    if (source == nullptr || sourceRow < 0 || sourceRow >= source->rowCount())
        return {};
    return source->channelAt(sourceRow);
}

std::optional<int> ChannelPickerModel::rowOf(const kelm::GuardedPtr<Channel>& channel) const
{
    const ChannelFilterModel* source = m_source.get();
    if (source == nullptr || !channel)
        return std::nullopt;
    const kelm::ModelIndex found = source->indexOf(channel);
    if (found.isInvalid())
        return std::nullopt;
    return found.row() + offset();
}

void ChannelPickerModel::onSourceChanged(const kelm::ModelSelection& selection, const kelm::Model* /*sender*/)
{
    // A reset (the empty selection) maps to a reset.
    emitChanged(mapSelectionFromSource(selection));
}

kelm::String ChannelPickerModel::displayText(const kelm::ModelIndex& index, int role) const
{
    if (isNoneRow(index))
        return m_noneText;
    const ChannelFilterModel* source = m_source.get();
    if (source == nullptr)
        return kelm::String();
    return source->displayText(mapToSource(index), role);
}

int ChannelPickerModel::rowCount(const kelm::ModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    const ChannelFilterModel* source = m_source.get();
    return offset() + (source != nullptr ? source->rowCount() : 0);
}

int ChannelPickerModel::columnCount(const kelm::ModelIndex& /*parent*/) const
{
    return 1;
}

kelm::String ChannelPickerModel::columnTitle(int /*column*/, const kelm::ModelIndex& /*parent*/) const
{
    return kelm::translate(L"Name");
}

std::optional<kelm::ModelColour> ChannelPickerModel::attribute(const kelm::ModelIndex& index, int role) const
{
    if (role == kelm::ValueRole::TextColour && isNoneRow(index))
        return ChannelFilterModel::systemColour(NoneRowTextColour);
    return kelm::Model::attribute(index, role);
}

kelm::ModelIndex ChannelPickerModel::index(int row, int column, const kelm::ModelIndex& /*parent*/) const
{
    return kelm::ModelIndex(row, column);
}

bool ChannelPickerModel::isValidIndex(const kelm::ModelIndex& index) const
{
    return index.row() >= 0 && index.row() < rowCount() && index.column() >= 0 && index.column() < 1;
}

kelm::ModelIndex ChannelPickerModel::mapToSource(const kelm::ModelIndex& index) const
{
    if (isNoneRow(index) || index.row() < offset())
        return kelm::ModelIndex::invalid();
    return kelm::ModelIndex(index.row() - offset(), 0);
}

kelm::ModelIndex ChannelPickerModel::mapFromSource(const kelm::ModelIndex& index) const
{
    if (index.isInvalid() || (index.column() != 0 && !index.isWholeRow()))
        return kelm::ModelIndex::invalid();
    return kelm::ModelIndex(index.row() + offset(), index.column());
}

bool ChannelPickerModel::orders(std::uint32_t a, std::uint32_t b, bool ascending) const
{
    const auto row = [](std::uint32_t r) { return static_cast<int>(r); };
    const kelm::ModelIndex left(row(a), 0);
    const kelm::ModelIndex right(row(b), 0);
    // The none row leads in both orders.
    if (isNoneRow(left) || isNoneRow(right))
        return isNoneRow(left) && !isNoneRow(right);
    const kelm::String leftText = displayText(left, kelm::ValueRole::DisplayText);
    const kelm::String rightText = displayText(right, kelm::ValueRole::DisplayText);
    const kelm::EnumNameLess less;
    return ascending ? less(leftText, rightText) : less(rightText, leftText);
}

namespace {

// The rows a sorting proxy hands over are rows of its source; when that is a view of this
// model rather than the model itself, they are brought into this model first.
std::uint32_t ownRow(const kelm::Model& model, const ChannelPickerModel& self, std::uint32_t row)
{
    if (&model == &self)
        return row;
    const kelm::ModelIndex mapped =
        model.mapToModel(model.index(static_cast<int>(row), 0, kelm::ModelIndex::invalid()), &self);
    return mapped.isValid() ? static_cast<std::uint32_t>(mapped.row()) : row;
}

} // namespace

bool ChannelPickerModel::before(const void* self, const kelm::Model& model, std::int32_t /*column*/, std::uint32_t a,
                                std::uint32_t b)
{
    const auto& picker = *static_cast<const ChannelPickerModel*>(self);
    return picker.orders(ownRow(model, picker, a), ownRow(model, picker, b), true);
}

bool ChannelPickerModel::after(const void* self, const kelm::Model& model, std::int32_t /*column*/, std::uint32_t a,
                               std::uint32_t b)
{
    const auto& picker = *static_cast<const ChannelPickerModel*>(self);
    return picker.orders(ownRow(model, picker, a), ownRow(model, picker, b), false);
}
