// The interface through which a model-bound grid asks its model for the in-place editor of a
// cell, and hands the editor back when editing ends.
#pragma once

class wxWindow;

namespace kelm {

class Model;
class ModelIndex;
// The grid that hosts an in-place editor; the grid code defines it.
class ModelEditorHost;

namespace gui::wx {

// Destroys the window after the current event, never at once: the call may come from the
// window's own event handling. A window that is gone by then is left alone; null is ignored.
void destroyLater(wxWindow* window);

// How the editor is to be shown: the column's alignment and a style word of the grid.
struct ModelEditorStyle
{
    int alignment = 0;
    int gridStyle = 0;
    bool startedByTyping = false;   // a typed character opened the editor and goes to it
};

class ModelEditorFactory
{
public:
    virtual ~ModelEditorFactory() = default;

    // Whether the grid hands the root model and the root index to createEditor instead of its
    // own model and index.
    virtual bool editsRootModel() const { return true; }

    // The editor window of index under parent, or null when the cell has none. model is the
    // model the grid hands over, which may be another model of this model's proxy chain.
    virtual wxWindow* createEditor(wxWindow* parent, Model& model, const ModelIndex& index,
                                   const ModelEditorStyle& style, ModelEditorHost* host) = 0;

    // Destroys the editor later on the GUI thread, never at once: the call may come from the
    // editor's own event handling. A window that is gone by then is left alone.
    virtual void destroyEditor(wxWindow* editor, Model& model, const ModelIndex& index);

protected:
    ModelEditorFactory() = default;
    ModelEditorFactory(const ModelEditorFactory&) = default;
    ModelEditorFactory& operator=(const ModelEditorFactory&) = default;
};

} // namespace gui::wx

} // namespace kelm
