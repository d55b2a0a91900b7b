// Proxies: models that show another model, their source, in another shape. The base holds the
// source by guarded pointer (never owning it), follows the source's signals through slots that
// fall silent once the proxy is gone, and answers as a plain model while it has no live source.
// The identity proxies here re-announce the source unchanged; ModelProxyTraits shows a source's
// items with columns of its own.
#pragma once

#include "core/kelm_guardedobject.h"
#include "model/kelm_model.h"
#include "model/kelm_modeladdtraits.h"

#include <typeinfo>

namespace kelm {

class ModelProxy : public Model
{
public:
    ModelProxy() = default;
    // The copy shows the same source and follows its signals on its own.
    ModelProxy(const ModelProxy& other);
    ModelProxy& operator=(const ModelProxy&) = delete;
    ~ModelProxy() override;

    // The source while it lives, else null.
    Model* sourceModel(const ModelIndex& index) const override;
    // Leaves the old source's signals, follows the new one's, then emitSignal(model) and a
    // reset. Null leaves the proxy without a source.
    virtual void setSourceModel(Model* model);

    // Reactions to the source's signals; the defaults suit proxies that keep the source's rows.
    // A single inserted row is re-announced where it shows; wider insertions are left to the
    // reset that follows them.
    virtual void onSourceRowsInserted(const ModelIndex& parent, int first, int last);
    virtual void onSourceRowsRemoved(const ModelIndex& parent, int first, int last);
    virtual void onSourceColumnsInserted(const ModelIndex& parent, int first, int last);
    virtual void onSourceColumnsRemoved(const ModelIndex& parent, int first, int last);
    virtual void onSourceStructureAboutToChange();
    // structureChanged, then a reset.
    virtual void onSourceStructureChanged();
    // An empty selection: a reset; otherwise the selection in this proxy's terms, when any of it
    // shows here.
    virtual void onSourceChanged(const ModelSelection& selection, const Model* source);

protected:
    Model* source() const { return m_source.get(); }

private:
    void connectSource(Model& model);
    void disconnectSource(Model& model);

    GuardedPtr<Model> m_source;
};

// The identity proxy: rows, columns and indexes are the source's own, and every source signal is
// re-announced with the same arguments.
class ForwardingModelProxy : public ModelProxy
{
public:
    ForwardingModelProxy() = default;
    ForwardingModelProxy(const ForwardingModelProxy&) = default;
    ~ForwardingModelProxy() override = default;

    ModelIndex mapToSource(const ModelIndex& index) const override { return index; }
    ModelIndex mapFromSource(const ModelIndex& index) const override { return index; }
    ModelSelection mapSelectionToSource(const ModelSelection& selection) const override { return selection; }
    ModelSelection mapSelectionFromSource(const ModelSelection& selection) const override { return selection; }

    void onSourceRowsInserted(const ModelIndex& parent, int first, int last) override;
    void onSourceRowsRemoved(const ModelIndex& parent, int first, int last) override;
    void onSourceColumnsInserted(const ModelIndex& parent, int first, int last) override;
    void onSourceColumnsRemoved(const ModelIndex& parent, int first, int last) override;
    void onSourceChanged(const ModelSelection& selection, const Model* source) override;
};

// An identity proxy whose owner reaches the source as its own class M.
template <class M>
class ModelProxyGet : public ForwardingModelProxy
{
public:
    ModelProxyGet() = default;
    ModelProxyGet(const ModelProxyGet&) = default;
    ~ModelProxyGet() override = default;

    using ForwardingModelProxy::sourceModel;
    // The typed source while it lives, else null.
    M* sourceModel() const { return m_typedSource.get(); }

    // A model that is not an M throws std::bad_cast and changes nothing.
    void setSourceModel(Model* model) override
    {
        M* typed = nullptr;
        if (model != nullptr) {
            typed = dynamic_cast<M*>(model);
            if (typed == nullptr)
                throw std::bad_cast();
        }
        m_typedSource = typed;
        ForwardingModelProxy::setSourceModel(model);
    }

    // sourceChanged, then every row of a live source announced as inserted.
    void emitSignal(Model* newSource) override
    {
        const GuardedPtr<Model> self(this);
        ForwardingModelProxy::emitSignal(newSource);
        if (!self)
            return;
        if (Model* live = source()) {
            const int rows = live->rowCount(ModelIndex::invalid());
            if (rows > 0)
                rowsInserted.emit(ModelIndex::invalid(), 0, rows - 1);
        }
    }

    // The row access of the column layer (ModelAddTraits): a row's item is the source's item at
    // that row. M gives Row, isValidRow(row) and rowAt(row).
    using Row = typename M::Row;
    bool hasRow(const ModelIndex& index) const
    {
        const M* typed = sourceModel();
        return typed != nullptr && typed->isValidRow(index.row());
    }
    decltype(auto) rowOf(const ModelIndex& index) const { return m_typedSource.get()->rowAt(index.row()); }

protected:
    // A proxy has no rows of its own to append.
    bool appendTemplateRow(const ModelIndex& /*index*/) { return false; }

private:
    GuardedPtr<M> m_typedSource;
};

// A source model's items shown with the columns of Traits.
template <class M, class Traits>
class ModelProxyTraits : public ModelAddTraits<ModelProxyGet<M>, Traits>
{
    using Layer = ModelAddTraits<ModelProxyGet<M>, Traits>;

public:
    using Layer::Layer;
    ModelProxyTraits() = default;
    ~ModelProxyTraits() override = default;

    // The typed text went into the item already; the item of a valid row is taken first so a
    // source that drops it meanwhile is noticed, and only a live proxy announces the reset.
    void touch(const ModelIndex& index, int /*code*/, const String& /*argument*/) override
    {
        if (!this->isValidIndex(index) || !this->hasRow(index))
            return;
        const GuardedPtr<Model> self(this);
        [[maybe_unused]] auto&& item = this->rowOf(index);
        if (self)
            this->emitReset();
    }
};

} // namespace kelm
