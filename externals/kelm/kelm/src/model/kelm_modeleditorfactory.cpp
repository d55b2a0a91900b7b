#include "model/kelm_modeleditorfactory.h"

#include "core/kelm_messagedelegate.h"
#include "core/kelm_messagedelegateserver.h"

#include <wx/weakref.h>
#include <wx/window.h>

namespace kelm::gui::wx {

void destroyLater(wxWindow* window)
{
    if (window == nullptr)
        return;
    const wxWeakRef<wxWindow> watched(window);
    MessageDelegateServer::instance().post(makeMessageDelegate([watched] {
        if (wxWindow* const alive = watched.get())
            alive->Destroy();
    }));
}

void ModelEditorFactory::destroyEditor(wxWindow* editor, Model& /*model*/, const ModelIndex& /*index*/)
{
    destroyLater(editor);
}

} // namespace kelm::gui::wx
