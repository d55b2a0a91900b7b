// What the model layer knows of the grid cell renderers its traits models hand out, and of
// the toolkit's pictures. The renderers and icons belong to the toolkit, which this layer may
// not include: the toolkit installs its half here when its application starts. Until then a
// model hands out no renderer and an icon gives no bitmap.
#pragma once

#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"
#include "data/kelm_variant.h"
#include "model/kelm_model.h"
#include "model/kelm_modelindex.h"

#include <wx/bitmap.h>
#include <wx/gdicmn.h>

class wxWindow;

namespace kelm {

// What a column's custom drawing gets; the toolkit's traits renderer defines it.
struct FieldTraitsDrawParams;

namespace gui::wx {
class IGridCellRenderer;
}

// A grid cell renderer as a model hands it out. The toolkit's renderer implements the count
// with its own, so a reference taken here and one taken as a grid renderer count alike.
class ModelCellRenderer
{
public:
    virtual void addRef() noexcept = 0;
    virtual void release() noexcept = 0;
    virtual gui::wx::IGridCellRenderer& gridRenderer() noexcept = 0;

protected:
    ModelCellRenderer() = default;
    ModelCellRenderer(const ModelCellRenderer&) = default;
    ModelCellRenderer& operator=(const ModelCellRenderer&) = default;
    virtual ~ModelCellRenderer() = default;
};

using ModelCellRendererPtr = RCPtr<ModelCellRenderer>;

// What a traits renderer asks of the model it draws, in the model's own indexes. The renderer
// reaches it only while the model lives.
class ModelRendererSource
{
public:
    // The model the renderer watches and maps the grid's cells into.
    virtual Model& rendererModel() noexcept = 0;
    // A new renderer bound to this model, counted once; null before the toolkit is installed.
    virtual ModelCellRendererPtr createRenderer();
    // The column's own drawing of the cell: true when it drew the cell, which then gets
    // nothing else.
    virtual bool drawCustomCell(const ModelIndex& index, const FieldTraitsDrawParams& params) const = 0;
    // The picture drawn before the cell's text on window; an invalid bitmap for none. Models
    // that draw their pictures at a fixed size draw them at imageSize.
    virtual wxBitmap cellPicture(const ModelIndex& index, bool selected, const wxWindow* window,
                                 const wxSize& imageSize) const = 0;

protected:
    ModelRendererSource() = default;
    ModelRendererSource(const ModelRendererSource&) = default;
    ModelRendererSource& operator=(const ModelRendererSource&) = default;
    virtual ~ModelRendererSource() = default;
};

// The toolkit's half. Either function may be null.
struct ModelToolkit
{
    // A new renderer over source, counted once.
    ModelCellRendererPtr (*makeRenderer)(ModelRendererSource& source) = nullptr;
    // The bitmap of an icon variant: at window's scale for wxDefaultSize, else drawn to size;
    // an invalid bitmap for the empty icon.
    wxBitmap (*iconBitmap)(const Variant& icon, const wxWindow* window, const wxSize& size) = nullptr;
};

// Replaces the process-wide toolkit half and answers the one before. GUI thread only.
ModelToolkit setModelToolkit(const ModelToolkit& toolkit);
const ModelToolkit& modelToolkit();

// A cell's picture value as a bitmap: an icon through the toolkit (the empty icon, and any
// icon before the toolkit is installed, give an invalid bitmap), a bitmap as it is, anything
// else an invalid bitmap.
wxBitmap modelPictureBitmap(const Variant& value, const wxWindow* window, const wxSize& size = wxDefaultSize);

// One renderer per model, for owners that hand the same renderer to every grid showing their
// model: made by the model on the first request and answered again, as a new reference, while
// that model lives. A request for another model, or after the model is gone, makes a new one.
class SharedModelRenderer
{
public:
    ModelCellRendererPtr get(ModelRendererSource& model);
    void reset() noexcept;

private:
    GuardedPtr<Model> m_model;
    ModelCellRendererPtr m_renderer;
};

} // namespace kelm
