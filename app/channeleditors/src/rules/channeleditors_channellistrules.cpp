/*
 * Stateless rules, each computed from its arguments. storedSortMode and sortModeText go through
 * the same name table, so a name written by one is read back by the other.
 */
#include "rules/channeleditors_channellistrules.h"

#include "data/kelm_enumnametable.h"

namespace channeleditors {

ChannelFilterFlags listFilter(ChannelFilterFlags given)
{
    return given.word() == 0 ? ChannelFilterFlags(ChannelFilterFlag::GeneralOnly) : given;
}

ChannelFilterFlags effectiveListFilter(ChannelFilterFlags filter, bool showPredefined)
{
    // This only adds the flag: a filter that already carries NoPredefined keeps it even when
    // showPredefined is true.
    return showPredefined ? filter : filter | ChannelFilterFlag::NoPredefined;
}

int addableChannelType(ChannelFilterFlags filter)
{
    const ChannelFilterFlags logic(ChannelFilterFlag::Alarm);
    const ChannelFilterFlags logicAndOnChange = logic | ChannelFilterFlag::OnChange;
    return filter == logic || filter == logicAndOnChange ? LogicChannelType : 0;
}

kelm::ModelSortMode storedSortMode(const kelm::String& text)
{
    if (text.empty())
        return kelm::ModelSortMode::Ascending;
    return kelm::EnumNameTable<kelm::ModelSortMode>::instance().find(text).value_or(kelm::ModelSortMode::None);
}

kelm::String sortModeText(kelm::ModelSortMode mode)
{
    return kelm::EnumNameTable<kelm::ModelSortMode>::instance().nameOf(mode);
}

std::optional<int> rowAfterRemoval(std::optional<int> noted, int rowCount)
{
    if (!noted || rowCount <= 0)
        return std::nullopt;
    // With 3 rows left, a noted row 4 becomes 2, while a noted row 1 stays 1.
    return *noted >= rowCount ? rowCount - 1 : *noted;
}

} // namespace channeleditors
