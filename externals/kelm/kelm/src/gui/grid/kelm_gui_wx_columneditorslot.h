// What the edit control of a traits grid's cell does with a new value: it marks the traits
// as updating while it writes, calls the column's setter, reports the cell changed and, in
// the closing form, has the grid close the editor with the value transferred. The controls
// differ only in which of their signals runs which form:
//
//   spin boxes                      value changed: write; committed (entered): write and close
//   text, number and unit edits     committed: write and close
//   choices                         selection: write
//   CAN identifier edits            changed: write; committed: close only
//   Variant-carrying committed      close only (the value is written by the column's other slot)
#pragma once

#include "core/kelm_guardedobject.h"
#include "model/kelm_fieldtraits.h"
#include "model/kelm_model.h"
#include "model/kelm_modelindex.h"

#include <functional>
#include <utility>

namespace kelm {
class ModelEditorHost;
}

namespace kelm::gui::wx {

class ColumnEditorSlot
{
public:
    // The flags are those of the model's own traits: when params names a model, a model that
    // is gone took them along and the slot touches nothing any more.
    ColumnEditorSlot(ModelTraitsFlags& traits, const FieldTraitsEditorParams& params);

    // With updating set (restored on every way out): write(), then the cell's changed report,
    // then, when close is set, the closing step. A write that throws leaves through here with
    // no report and nothing closed.
    void run(const std::function<void()>& write, bool close) const;
    // The closing step alone: with a host and the traits' closeOnCommit, the host closes the
    // editor with its data transferred. No write, no report.
    void close() const;

    // The callables to connect to a control's signals; setter(value) writes the value into the
    // captured row copy.
    template <class Setter>
    auto writer(Setter setter) const
    {
        return [slot = *this, setter](const auto& value) { slot.run([&] { setter(value); }, false); };
    }
    template <class Setter>
    auto committer(Setter setter) const
    {
        return [slot = *this, setter](const auto& value) { slot.run([&] { setter(value); }, true); };
    }
    // Takes whatever the signal carries (a Variant is a value: nothing is left to release).
    auto closer() const
    {
        return [slot = *this](const auto&...) { slot.close(); };
    }

private:
    bool traitsAlive() const noexcept { return !m_hasModel || m_model.get() != nullptr; }

    ModelTraitsFlags* m_traits;
    GuardedPtr<Model> m_model;
    bool m_hasModel;
    ModelIndex m_index;
    ModelEditorHost* m_host;
};

// The forms of the controls that carry two signals of their own.

// A spin box (valueChanged while the user spins, entered when a value is committed).
template <class Box, class Setter>
void connectSpinBox(Box& box, const ColumnEditorSlot& slot, Setter setter)
{
    box.valueChanged.connect(slot.writer(setter));
    box.entered.connect(slot.committer(std::move(setter)));
}

// A CAN identifier edit: a changed identifier is written at once, Enter only closes.
template <class Edit, class Setter>
void connectIdentifierEdit(Edit& edit, const ColumnEditorSlot& slot, Setter setter)
{
    edit.canIdChanged.connect(slot.writer(std::move(setter)));
    edit.enterPressed.connect(slot.closer());
}

} // namespace kelm::gui::wx
