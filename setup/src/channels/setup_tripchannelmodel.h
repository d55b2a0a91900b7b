// The list of trip (odometer) channels a setup page keeps: rows of a name and the object the
// entry stands for, one text column showing the name, which an edit of the cell renames. The
// list behaviours (template row, removal, moves, clearing, sorting) are those of every deque
// model; the page that owns the list gives it further columns.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "model/kelm_fieldtraits.h"
#include "model/kelm_listmodel.h"

struct TripChannel
{
    kelm::String name;
    // Set by the page; it reads null once the object is gone. A copy takes its own watch on
    // the object's guard, and a guard that admits no further watcher raises
    // kelm::EBadGuardedPtr.
    kelm::GuardedPtr<kelm::GuardedObject> target;
};

class TripChannelModelTraits : public kelm::ModelTraits<TripChannel>
{
public:
    TripChannelModelTraits();
    kelm::String getDisplayText(const TripChannel& row, int column) const override;
};

class TripChannelModel final : public kelm::DequeModel<TripChannel, TripChannelModelTraits>
{
};
