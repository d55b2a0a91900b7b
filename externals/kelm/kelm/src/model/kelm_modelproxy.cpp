#include "model/kelm_modelproxy.h"

namespace kelm {

ModelProxy::ModelProxy(const ModelProxy& other) : Model(other), m_source(other.m_source)
{
    if (Model* live = m_source.get())
        connectSource(*live);
}

ModelProxy::~ModelProxy()
{
    if (Model* live = m_source.get())
        disconnectSource(*live);
}

Model* ModelProxy::sourceModel(const ModelIndex& /*index*/) const
{
    return m_source.get();
}

void ModelProxy::connectSource(Model& model)
{
    model.changed.connect(this, &ModelProxy::onSourceChanged);
    model.rowsInserted.connect(this, &ModelProxy::onSourceRowsInserted);
    model.rowsRemoved.connect(this, &ModelProxy::onSourceRowsRemoved);
    model.columnsInserted.connect(this, &ModelProxy::onSourceColumnsInserted);
    model.columnsRemoved.connect(this, &ModelProxy::onSourceColumnsRemoved);
    model.structureAboutToChange.connect(this, &ModelProxy::onSourceStructureAboutToChange);
    model.structureChanged.connect(this, &ModelProxy::onSourceStructureChanged);
}

void ModelProxy::disconnectSource(Model& model)
{
    model.changed.disconnectReceiver(this);
    model.rowsInserted.disconnectReceiver(this);
    model.rowsRemoved.disconnectReceiver(this);
    model.columnsInserted.disconnectReceiver(this);
    model.columnsRemoved.disconnectReceiver(this);
    model.structureAboutToChange.disconnectReceiver(this);
    model.structureChanged.disconnectReceiver(this);
}

void ModelProxy::setSourceModel(Model* model)
{
    if (Model* old = m_source.get())
        disconnectSource(*old);
    m_source = model;
    if (model != nullptr)
        connectSource(*model);
    const GuardedPtr<Model> self(this);
    emitSignal(model);
    if (self)
        emitReset();
}

void ModelProxy::onSourceRowsInserted(const ModelIndex& parent, int first, int last)
{
    Model* live = source();
    if (live == nullptr || first != last)
        return;
    const ModelIndex shown = mapFromSource(live->index(first, ModelIndex::AllColumns, parent));
    if (shown.isValid())
        rowsInserted.emit(mapFromSource(parent), shown.row(), shown.row());
}

void ModelProxy::onSourceRowsRemoved(const ModelIndex& /*parent*/, int /*first*/, int /*last*/) {}

void ModelProxy::onSourceColumnsInserted(const ModelIndex& /*parent*/, int /*first*/, int /*last*/) {}

void ModelProxy::onSourceColumnsRemoved(const ModelIndex& /*parent*/, int /*first*/, int /*last*/) {}

void ModelProxy::onSourceStructureAboutToChange()
{
    structureAboutToChange.emit();
}

void ModelProxy::onSourceStructureChanged()
{
    const GuardedPtr<Model> self(this);
    structureChanged.emit();
    if (self)
        emitReset();
}

void ModelProxy::onSourceChanged(const ModelSelection& selection, const Model* /*source*/)
{
    if (selection.isEmpty()) {
        emitReset();
        return;
    }
    const ModelSelection shown = mapSelectionFromSource(selection);
    if (!shown.isEmpty())
        emitChanged(shown);
}

void ForwardingModelProxy::onSourceRowsInserted(const ModelIndex& parent, int first, int last)
{
    rowsInserted.emit(parent, first, last);
}

void ForwardingModelProxy::onSourceRowsRemoved(const ModelIndex& parent, int first, int last)
{
    rowsRemoved.emit(parent, first, last);
}

void ForwardingModelProxy::onSourceColumnsInserted(const ModelIndex& parent, int first, int last)
{
    columnsInserted.emit(parent, first, last);
}

void ForwardingModelProxy::onSourceColumnsRemoved(const ModelIndex& parent, int first, int last)
{
    columnsRemoved.emit(parent, first, last);
}

void ForwardingModelProxy::onSourceChanged(const ModelSelection& selection, const Model* /*source*/)
{
    if (selection.isEmpty())
        emitReset();
    else
        emitChanged(selection);
}

} // namespace kelm
