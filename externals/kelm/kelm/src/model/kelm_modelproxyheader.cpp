#include "model/kelm_modelproxyheader.h"

namespace kelm {

int ModelProxyHeader::rowCount(const ModelIndex& /*parent*/) const
{
    Model* live = source();
    return live != nullptr && m_orientation == Vertical ? live->rowCount(ModelIndex::invalid()) : 1;
}

int ModelProxyHeader::columnCount(const ModelIndex& /*parent*/) const
{
    Model* live = source();
    return live != nullptr && m_orientation == Horizontal ? live->columnCount(ModelIndex::invalid()) : 1;
}

Variant ModelProxyHeader::data(const ModelIndex& index, int role) const
{
    Model* live = source();
    if (live == nullptr)
        return Variant(String());
    const Variant header = m_orientation == Vertical ? live->rowHeaderData(ModelIndex(index.row(), 0), role)
                                                     : live->headerData(ModelIndex(0, index.column()), role);
    return Variant(header.toString());
}

String ModelProxyHeader::displayText(const ModelIndex& index, int role) const
{
    return data(index, role).toString();
}

ModelIndex ModelProxyHeader::mapToSource(const ModelIndex& /*index*/) const
{
    return ModelIndex::invalid();
}

ModelIndex ModelProxyHeader::mapFromSource(const ModelIndex& /*index*/) const
{
    return ModelIndex::invalid();
}

ModelSelection ModelProxyHeader::mapSelectionFromRoot(const ModelSelection& /*selection*/) const
{
    return ModelSelection();
}

ModelSelection ModelProxyHeader::mapSelectionToRoot(const ModelSelection& /*selection*/) const
{
    return ModelSelection();
}

ModelSelection ModelProxyHeader::mapSelectionFromSource(const ModelSelection& /*selection*/) const
{
    return ModelSelection();
}

ModelSelection ModelProxyHeader::mapSelectionToSource(const ModelSelection& /*selection*/) const
{
    return ModelSelection();
}

void ModelProxyHeader::headersChanged(int orientation)
{
    if (orientation != m_orientation)
        return;
    const GuardedPtr<Model> self(this);
    emitSignal(source());
    if (self)
        emitReset();
}

void ModelProxyHeader::onSourceRowsInserted(const ModelIndex& /*parent*/, int /*first*/, int /*last*/)
{
    headersChanged(Vertical);
}

void ModelProxyHeader::onSourceRowsRemoved(const ModelIndex& /*parent*/, int /*first*/, int /*last*/)
{
    headersChanged(Vertical);
}

void ModelProxyHeader::onSourceColumnsInserted(const ModelIndex& /*parent*/, int /*first*/, int /*last*/)
{
    headersChanged(Horizontal);
}

void ModelProxyHeader::onSourceColumnsRemoved(const ModelIndex& /*parent*/, int /*first*/, int /*last*/)
{
    headersChanged(Horizontal);
}

void ModelProxyHeader::onSourceChanged(const ModelSelection& /*selection*/, const Model* /*source*/)
{
    emitReset();
}

} // namespace kelm
