#include "model/kelm_modelproxybackinserter.h"

namespace kelm {

bool ModelProxyBackInserter::isPlaceholder(const ModelIndex& index) const
{
    Model* live = source();
    return live != nullptr && m_enabled && !index.ownsNode() &&
           index.row() == live->rowCount(ModelIndex::invalid());
}

ModelIndex ModelProxyBackInserter::placeholderIndex() const
{
    Model* live = source();
    if (live == nullptr || !m_enabled)
        return ModelIndex::invalid();
    return ModelIndex(live->rowCount(ModelIndex::invalid()), 0);
}

int ModelProxyBackInserter::rowCount(const ModelIndex& parent) const
{
    Model* live = source();
    if (live == nullptr)
        return 0;
    const int rows = live->rowCount(ModelIndex::invalid());
    return m_enabled && parent.isInvalid() ? rows + 1 : rows;
}

ModelIndex ModelProxyBackInserter::index(int row, int column, const ModelIndex& parent) const
{
    Model* live = source();
    if (live == nullptr)
        return ModelIndex::invalid();
    if (m_enabled && parent.isInvalid() && row == live->rowCount(ModelIndex::invalid()))
        return ModelIndex(row, column);
    return live->index(row, column, mapToSource(parent));
}

int ModelProxyBackInserter::flags(const ModelIndex& index) const
{
    return isPlaceholder(index) ? ModelFlag::Default : Model::flags(index);
}

ModelIndex ModelProxyBackInserter::appendRow(Model& source, const ModelIndex& placeholder)
{
    // Whether the source appended is seen in the index it then has for that row.
    static_cast<void>(source.insertRow(-1, ModelIndex::invalid()));
    return source.index(placeholder.row(), placeholder.column(), ModelIndex::invalid());
}

bool ModelProxyBackInserter::setData(const ModelIndex& index, int role, const Variant& value)
{
    Model* live = source();
    if (live == nullptr)
        return false;
    const GuardedPtr<Model> keep(live);
    if (isPlaceholder(index)) {
        const ModelIndex appended = appendRow(*live, index);
        return keep ? live->setData(appended, role, value) : false;
    }
    return live->setData(index, role, value);
}

void ModelProxyBackInserter::touch(const ModelIndex& index, int code, const String& argument)
{
    Model* live = source();
    if (live == nullptr)
        return;
    const GuardedPtr<Model> keep(live);
    if (isPlaceholder(index)) {
        const ModelIndex appended = appendRow(*live, index);
        if (keep)
            live->touch(appended, code, argument);
        return;
    }
    live->touch(index, code, argument);
}

ModelSelection ModelProxyBackInserter::mapSelectionFromRoot(const ModelSelection& selection) const
{
    Model* live = source();
    return live != nullptr ? mapSelectionFromSource(live->mapSelectionFromRoot(selection)) : selection;
}

ModelSelection ModelProxyBackInserter::mapSelectionToRoot(const ModelSelection& selection) const
{
    Model* live = source();
    return live != nullptr ? live->mapSelectionToRoot(mapSelectionToSource(selection)) : selection;
}

ModelSelection ModelProxyBackInserter::mapSelectionFromSource(const ModelSelection& selection) const
{
    if (source() == nullptr)
        return selection;
    ModelSelection result;
    for (const ModelIndex& entry : selection)
        result.select(mapFromSource(entry));
    return result;
}

ModelSelection ModelProxyBackInserter::mapSelectionToSource(const ModelSelection& selection) const
{
    if (source() == nullptr)
        return selection;
    ModelSelection result;
    for (const ModelIndex& entry : selection) {
        const ModelIndex mapped = mapToSource(entry);
        if (mapped.isValid())
            result.select(mapped);
    }
    return result;
}

void ModelProxyBackInserter::onSourceRowsInserted(const ModelIndex& parent, int first, int last)
{
    rowsInserted.emit(parent, first, last);
}

void ModelProxyBackInserter::onSourceRowsRemoved(const ModelIndex& parent, int first, int last)
{
    rowsRemoved.emit(parent, first, last);
}

void ModelProxyBackInserter::onSourceColumnsInserted(const ModelIndex& parent, int first, int last)
{
    columnsInserted.emit(parent, first, last);
}

void ModelProxyBackInserter::onSourceColumnsRemoved(const ModelIndex& parent, int first, int last)
{
    columnsRemoved.emit(parent, first, last);
}

} // namespace kelm
