#include "model/kelm_modeleditorfactory.h"

#include "core/kelm_messagedelegate.h"
#include "core/kelm_messagedelegateserver.h"

#include <wx/weakref.h>
#include <wx/window.h>

namespace kelm::gui::wx {

void ModelEditorFactory::destroyEditor(wxWindow* editor, Model& /*model*/, const ModelIndex& /*index*/)
{
    if (editor == nullptr)
        return;
    const wxWeakRef<wxWindow> window(editor);
    MessageDelegateServer::instance().post(makeMessageDelegate([window] {
        if (wxWindow* const alive = window.get())
            alive->Destroy();
    }));
}

} // namespace kelm::gui::wx
