#include "gui/grid/kelm_gui_wx_columneditorslot.h"

#include "gui/grid/kelm_gui_wx_abstractgrid.h"
#include "model/kelm_modelselection.h"

namespace kelm::gui::wx {

ColumnEditorSlot::ColumnEditorSlot(ModelTraitsFlags& traits, const FieldTraitsEditorParams& params)
    : m_traits(&traits),
      m_model(params.model),
      m_hasModel(params.model != nullptr),
      m_index(params.index),
      m_host(params.host)
{
}

void ColumnEditorSlot::run(const std::function<void()>& write, bool close) const
{
    // A copy: the write may close the editor and take the signal slot holding this object
    // with it.
    const ColumnEditorSlot self = *this;
    if (!self.traitsAlive())
        return;
    // The setter may end the model, and the traits with it: the flag is put back only while
    // they are still there.
    struct Restore
    {
        const ColumnEditorSlot& slot;
        bool previous;
        ~Restore()
        {
            if (slot.traitsAlive())
                slot.m_traits->setUpdating(previous);
        }
    } restore{self, self.m_traits->updating()};
    self.m_traits->setUpdating(true);

    write();
    if (Model* const model = self.m_model.get())
        model->emitChanged(ModelSelection(self.m_index));
    if (close)
        self.close();
}

void ColumnEditorSlot::close() const
{
    if (m_host != nullptr && traitsAlive() && m_traits->closeOnCommit())
        m_host->closeEditor(CloseEditorAction::Commit);
}

} // namespace kelm::gui::wx
