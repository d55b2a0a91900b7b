#include "model/kelm_modeleditorfactory.h"

#include "model/kelm_model.h"

#include "testsupport_eventloop.h"

#include <gtest/gtest.h>
#include <wx/window.h>

using kelm::Model;
using kelm::ModelIndex;
using kelm::gui::wx::ModelEditorFactory;
using kelm::gui::wx::ModelEditorStyle;

namespace {

class NoEditors : public ModelEditorFactory
{
public:
    wxWindow* createEditor(wxWindow*, Model&, const ModelIndex&, const ModelEditorStyle&,
                           kelm::ModelEditorHost*) override
    {
        return nullptr;
    }
};

// A window that is never shown (the tests run without a display connection) and reports its
// destruction.
class Editor : public wxWindow
{
public:
    explicit Editor(bool& destroyed) : m_destroyed(destroyed) {}
    ~Editor() override { m_destroyed = true; }

private:
    bool& m_destroyed;
};

} // namespace

TEST(ModelEditorFactory, DestroysTheEditorLaterNeverAtOnce)
{
    NoEditors factory;
    Model model;
    EXPECT_TRUE(factory.editsRootModel());
    bool destroyed = false;
    factory.destroyEditor(new Editor(destroyed), model, ModelIndex(0, 0));
    EXPECT_FALSE(destroyed);
    testsupport::runPendingEvents();
    EXPECT_TRUE(destroyed);
}

TEST(ModelEditorFactory, AnEditorGoneBeforeThePostedCallIsLeftAlone)
{
    NoEditors factory;
    Model model;
    bool destroyed = false;
    auto* editor = new Editor(destroyed);
    factory.destroyEditor(editor, model, ModelIndex(0, 0));
    factory.destroyEditor(nullptr, model, ModelIndex(0, 0));
    editor->Destroy();
    EXPECT_TRUE(destroyed);
    testsupport::runPendingEvents();
}
