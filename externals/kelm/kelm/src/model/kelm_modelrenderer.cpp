#include "model/kelm_modelrenderer.h"

#include <utility>

namespace kelm {

namespace {

ModelToolkit& installedToolkit()
{
    static ModelToolkit toolkit;
    return toolkit;
}

} // namespace

ModelCellRendererPtr ModelRendererSource::createRenderer()
{
    const ModelToolkit& toolkit = modelToolkit();
    return toolkit.makeRenderer != nullptr ? toolkit.makeRenderer(*this) : ModelCellRendererPtr();
}

ModelToolkit setModelToolkit(const ModelToolkit& toolkit)
{
    return std::exchange(installedToolkit(), toolkit);
}

const ModelToolkit& modelToolkit()
{
    return installedToolkit();
}

wxBitmap modelPictureBitmap(const Variant& value, const wxWindow* window, const wxSize& size)
{
    if (value.kind() == VariantKind::Icon) {
        const ModelToolkit& toolkit = modelToolkit();
        return toolkit.iconBitmap != nullptr ? toolkit.iconBitmap(value, window, size) : wxBitmap();
    }
    wxBitmap bitmap;
    if (value.toBitmap(bitmap))
        return bitmap;
    return wxBitmap();
}

ModelCellRendererPtr SharedModelRenderer::get(ModelRendererSource& model)
{
    Model* const wanted = &model.rendererModel();
    if (!m_renderer || m_model.get() != wanted) {
        m_renderer = model.createRenderer();
        m_model = m_renderer ? wanted : nullptr;
    }
    return m_renderer;
}

void SharedModelRenderer::reset() noexcept
{
    m_renderer.reset();
    m_model = nullptr;
}

} // namespace kelm
