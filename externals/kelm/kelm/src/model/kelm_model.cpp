#include "model/kelm_model.h"

#include "core/kelm_guardedobject.h"

#include <algorithm>
#include <cwctype>
#include <limits>
#include <utility>

namespace kelm {

int compareTextNoCase(const String& a, const String& b)
{
    const wchar_t* const left = a.wc_str();
    const wchar_t* const right = b.wc_str();
    const std::size_t common = std::min(a.length(), b.length());
    for (std::size_t i = 0; i < common; ++i) {
        const std::wint_t l = std::towlower(static_cast<std::wint_t>(left[i]));
        const std::wint_t r = std::towlower(static_cast<std::wint_t>(right[i]));
        if (l != r)
            return l < r ? -1 : 1;
    }
    if (a.length() == b.length())
        return 0;
    return a.length() < b.length() ? -1 : 1;
}

Model::Model() = default;

Model::Model(const Model& other)
    : RefCountedGuardedObject(other), changed(other.changed.clone()), rowsInserted(other.rowsInserted.clone()),
      rowsRemoved(other.rowsRemoved.clone()), columnsInserted(other.columnsInserted.clone()),
      columnsRemoved(other.columnsRemoved.clone()), structureAboutToChange(other.structureAboutToChange.clone()),
      structureChanged(other.structureChanged.clone()), sourceChanged(other.sourceChanged.clone())
{
}

Model::~Model() = default;

String Model::displayText(const ModelIndex& index, int role) const
{
    if (Model* source = sourceModel(index))
        return source->displayText(mapToSource(index), role);
    return String();
}

Variant Model::data(const ModelIndex& index, int role) const
{
    if (Model* source = sourceModel(index))
        return source->data(mapToSource(index), role);
    return Variant();
}

bool Model::setData(const ModelIndex& index, int role, const Variant& value)
{
    if (Model* source = sourceModel(index))
        return source->setData(mapToSource(index), role, value);
    return false;
}

Variant Model::headerData(const ModelIndex& index, int role) const
{
    if (Model* source = sourceModel(index)) {
        ModelIndex translated = mapToSource(index);
        translated.setRow(index.row(), source);
        return source->headerData(translated, role);
    }
    if (role == ValueRole::DisplayText)
        return Variant(columnTitle(index.column(), ModelIndex::invalid()));
    return Variant();
}

bool Model::setHeaderData(const ModelIndex& index, int role, const Variant& value)
{
    if (Model* source = sourceModel(index)) {
        ModelIndex translated = mapToSource(index);
        translated.setRow(index.row(), source);
        return source->setData(translated, role, value);
    }
    return false;
}

namespace {

// The translated index with the caller's column; the node goes with it.
ModelIndex withCallerColumn(const ModelIndex& translated, const ModelIndex& caller)
{
    return ModelIndex(translated.row(), caller.column(), translated.node());
}

} // namespace

Variant Model::rowHeaderData(const ModelIndex& index, int role) const
{
    if (Model* source = sourceModel(index))
        return source->rowHeaderData(withCallerColumn(mapToSource(index), index), role);
    if (role == ValueRole::DisplayText)
        return Variant(rowHeaderText(index.row(), ModelIndex::invalid()));
    return Variant();
}

bool Model::setRowHeaderData(const ModelIndex& index, int role, const Variant& value)
{
    if (Model* source = sourceModel(index))
        return source->setData(withCallerColumn(mapToSource(index), index), role, value);
    return false;
}

void Model::touch(const ModelIndex& index, int code, const String& argument)
{
    if (Model* source = sourceModel(index))
        source->touch(mapToSource(index), code, argument);
}

ModelIndex Model::find(const String& text, int role, bool caseSensitive) const
{
    if (Model* source = sourceOf())
        return source->find(text, role, caseSensitive);
    const ModelIndex& root = ModelIndex::invalid();
    const int rows = rowCount(root);
    for (int row = 0; row < rows; ++row) {
        ModelIndex candidate = index(row, 0, root);
        const String shown = displayText(candidate, role);
        if (caseSensitive ? shown == text : compareTextNoCase(shown, text) == 0)
            return candidate;
    }
    return ModelIndex::invalid();
}

int Model::rowCount(const ModelIndex& parent) const
{
    if (Model* source = sourceModel(parent))
        return source->rowCount(mapToSource(parent));
    return 0;
}

String Model::rowHeaderText(int row, const ModelIndex& parent) const
{
    if (Model* source = sourceModel(parent))
        return source->rowHeaderText(row, mapToSource(parent));
    return String();
}

int Model::columnCount(const ModelIndex& parent) const
{
    if (Model* source = sourceModel(parent))
        return source->columnCount(mapToSource(parent));
    return 1;
}

String Model::columnTitle(int column, const ModelIndex& parent) const
{
    if (Model* source = sourceModel(parent))
        return source->columnTitle(column, mapToSource(parent));
    return String();
}

int Model::flags(const ModelIndex& index) const
{
    if (Model* source = sourceModel(index)) {
        const ModelIndex translated = mapToSource(index);
        return translated.isValid() ? source->flags(translated) : 0;
    }
    return ModelFlag::Default;
}

Variant Model::columnValue(const ModelIndex& index, int role) const
{
    if (Model* source = sourceModel(index))
        return source->columnValue(mapToSource(index), role);
    return Variant();
}

std::optional<ModelColour> Model::attribute(const ModelIndex& index, int role) const
{
    if (Model* source = sourceModel(index))
        return source->attribute(mapToSource(index), role);
    return std::nullopt;
}

bool Model::hasChildren(const ModelIndex& index) const
{
    if (Model* source = sourceModel(index))
        return source->hasChildren(mapToSource(index));
    return false;
}

bool Model::canExpand(const ModelIndex& index) const
{
    if (Model* source = sourceModel(index))
        return source->canExpand(mapToSource(index));
    return hasChildren(index);
}

int Model::columnSpan(const ModelIndex& index) const
{
    if (Model* source = sourceModel(index))
        return source->columnSpan(mapToSource(index));
    return 1;
}

int Model::rowSpan(const ModelIndex& index) const
{
    if (Model* source = sourceModel(index))
        return source->rowSpan(mapToSource(index));
    return 1;
}

ModelIndex Model::index(int row, int column, const ModelIndex& /*parent*/) const
{
    return ModelIndex(row, column);
}

ModelIndex Model::parent(const ModelIndex& index) const
{
    if (Model* source = sourceModel(index))
        return source->parent(mapToSource(index));
    return ModelIndex::invalid();
}

void Model::emitChangedLimited(const ModelSelection& selection)
{
    if (m_emitDepth >= MaxNestedChanged)
        return;
    // A slot may destroy the model; the counter is only touched while it lives.
    const GuardedPtr<Model> self(this);
    ++m_emitDepth;
    struct Restore
    {
        const GuardedPtr<Model>& model;
        ~Restore()
        {
            if (Model* alive = model.get())
                --alive->m_emitDepth;
        }
    } restore{self};
    changed.emit(selection, this);
}

void Model::emitReset()
{
    emitChangedLimited(ModelSelection::empty());
}

void Model::emitChanged(const ModelSelection& selection)
{
    emitChangedLimited(selection);
}

bool Model::insertRow(int /*row*/, const ModelIndex& /*parent*/)
{
    return false;
}

bool Model::removeRow(int /*row*/)
{
    return false;
}

bool Model::isExpanded(const ModelIndex& index) const
{
    if (Model* source = sourceModel(index)) {
        const ModelIndex translated = mapToSource(index);
        if (translated.isInvalid())
            return index.isInvalid();
        return source->isExpanded(translated);
    }
    return index.isInvalid();
}

void Model::setExpanded(const ModelIndex& index, bool expanded)
{
    if (Model* source = sourceModel(index)) {
        const ModelIndex translated = mapToSource(index);
        if (translated.isValid())
            source->setExpanded(translated, expanded);
    }
}

void Model::addRow(const ModelSelection& selection)
{
    if (Model* source = sourceOf())
        source->addRow(mapSelectionToSource(selection));
}

bool Model::removeRows(const ModelSelection& selection)
{
    if (Model* source = sourceOf()) {
        const ModelSelection translated = mapSelectionToSource(selection);
        return !translated.isEmpty() && source->removeRows(translated);
    }
    return false;
}

bool Model::moveRows(const ModelSelection& selection, int direction)
{
    if (Model* source = sourceOf()) {
        const ModelSelection translated = mapSelectionToSource(selection);
        return !translated.isEmpty() && source->moveRows(translated, direction);
    }
    return false;
}

bool Model::dropRows(int action, const ModelIndex& target, ModelSelection rows, ModelSelection* newSelection)
{
    Model* const source = sourceOf();
    if (source == nullptr)
        return false;
    const ModelSelection translated = mapSelectionToSource(rows);
    const ModelIndex translatedTarget = mapToSource(target);
    if (translated.isEmpty() || translatedTarget.isInvalid())
        return false;
    if (!source->dropRows(action, translatedTarget, translated, newSelection))
        return false;
    if (newSelection != nullptr)
        *newSelection = mapSelectionFromSource(*newSelection);
    return true;
}

int Model::compare(const ModelIndex& a, const ModelIndex& b) const
{
    if (Model* source = sourceModel(a))
        return source->compare(mapToSource(a), mapToSource(b));
    const Variant key = data(a, ValueRole::SortValue);
    if (key.kind() == VariantKind::Empty || key.kind() == VariantKind::Null)
        return compareTextNoCase(displayText(a, ValueRole::DisplayText), displayText(b, ValueRole::DisplayText));
    return key.compare(data(b, ValueRole::SortValue));
}

bool Model::isValidIndex(const ModelIndex& index) const
{
    // A whole row or a column with bit 30 set is refused before any count is asked.
    if (index.row() < 0 || index.column() < 0)
        return false;
    const ModelIndex parentIndex = parent(index);
    return index.row() < rowCount(parentIndex) && index.column() < columnCount(parentIndex);
}

bool Model::isRowExpanded(const ModelIndex& index) const
{
    if (Model* source = sourceModel(index))
        return source->isRowExpanded(mapToSource(index));
    return false;
}

// Taken literally, "the first child when it is valid" never ends on a flat model, whose
// row count ignores the parent: every row would have itself as first child. The walks step
// into children only where hasChildren says there are some.
ModelIndex Model::next(const ModelIndex& index) const
{
    const ModelIndex& root = ModelIndex::invalid();
    if (index.isInvalid())
        return rowCount(root) > 0 ? this->index(0, 0, root) : root;
    const int column = index.column();
    if (hasChildren(index)) {
        ModelIndex child = this->index(0, column, index);
        if (isValidIndex(child))
            return child;
    }
    // The row below at, when there is one under parentIndex.
    const auto below = [this, column](const ModelIndex& at, const ModelIndex& parentIndex) -> ModelIndex {
        if (at.row() == std::numeric_limits<int>::max())
            return ModelIndex::invalid();
        ModelIndex candidate = this->index(at.row() + 1, column, parentIndex);
        return isValidIndex(candidate) ? candidate : ModelIndex::invalid();
    };
    if (ModelIndex sibling = below(index, parent(index)); sibling.isValid())
        return sibling;
    for (ModelIndex ancestor = parent(index); ancestor.isValid(); ancestor = parent(ancestor)) {
        if (ModelIndex uncle = below(ancestor, parent(ancestor)); uncle.isValid())
            return uncle;
    }
    return root;
}

ModelIndex Model::descendToLast(ModelIndex index) const
{
    const int column = index.column();
    while (hasChildren(index)) {
        const int children = rowCount(index);
        if (children <= 0)
            break;
        index = this->index(children - 1, column, index);
    }
    return index;
}

ModelIndex Model::previous(const ModelIndex& index) const
{
    const ModelIndex& root = ModelIndex::invalid();
    if (index.isInvalid()) {
        const int rows = rowCount(root);
        return rows > 0 ? descendToLast(this->index(rows - 1, 0, root)) : root;
    }
    ModelIndex parentIndex = parent(index);
    if (index.row() > 0) {
        ModelIndex sibling = this->index(index.row() - 1, index.column(), parentIndex);
        if (isValidIndex(sibling))
            return descendToLast(std::move(sibling));
    }
    if (index.row() == 0 && parentIndex.isValid())
        return parentIndex;
    return root;
}

Model* Model::rootModel()
{
    if (Model* source = sourceOf())
        return source->rootModel();
    return this;
}

Model* Model::sourceModel(const ModelIndex& /*index*/) const
{
    return nullptr;
}

ModelIndex Model::mapToSource(const ModelIndex& index) const
{
    return index;
}

ModelIndex Model::mapFromSource(const ModelIndex& index) const
{
    return index;
}

ModelIndex Model::mapToRoot(const ModelIndex& index) const
{
    if (Model* source = sourceModel(index)) {
        ModelIndex translated = mapToSource(index);
        if (translated.isInvalid())
            return translated;
        return source->mapToRoot(translated);
    }
    return index;
}

ModelIndex Model::mapFromRoot(const ModelIndex& index) const
{
    if (Model* source = sourceOf())
        return mapFromSource(source->mapFromRoot(index));
    return index;
}

// Each entry translated and kept with select (so anchor and current end on the last one
// kept); entries that become the invalid index are left out.
template <class Translate>
ModelSelection Model::translateSelection(const ModelSelection& selection, Translate translate) const
{
    ModelSelection result;
    for (const ModelIndex& entry : selection) {
        ModelIndex translated = translate(entry);
        if (translated.isValid())
            result.select(translated);
    }
    return result;
}

ModelSelection Model::mapSelectionFromRoot(const ModelSelection& selection) const
{
    if (sourceOf() == nullptr)
        return selection;
    return translateSelection(selection, [this](const ModelIndex& entry) { return mapFromRoot(entry); });
}

ModelSelection Model::mapSelectionToRoot(const ModelSelection& selection) const
{
    if (sourceOf() == nullptr)
        return selection;
    return translateSelection(selection, [this](const ModelIndex& entry) { return mapToRoot(entry); });
}

ModelSelection Model::mapSelectionFromSource(const ModelSelection& selection) const
{
    if (sourceOf() == nullptr)
        return selection;
    ModelSelection result =
        translateSelection(selection, [this](const ModelIndex& entry) { return mapFromSource(entry); });
    result.setAnchorAndCurrent(mapFromSource(selection.anchor()), mapFromSource(selection.current()));
    return result;
}

ModelSelection Model::mapSelectionToSource(const ModelSelection& selection) const
{
    if (sourceOf() == nullptr)
        return selection;
    ModelSelection result =
        translateSelection(selection, [this](const ModelIndex& entry) { return mapToSource(entry); });
    result.setAnchorAndCurrent(mapToSource(selection.anchor()), mapToSource(selection.current()));
    return result;
}

ModelIndex Model::mapToModel(const ModelIndex& index, const Model* target) const
{
    if (target == this)
        return index;
    Model* const source = sourceModel(index);
    if (source == nullptr)
        return ModelIndex::invalid();
    ModelIndex translated = mapToSource(index);
    if (source == target)
        return translated;
    return source->mapToModel(translated, target);
}

ModelIndex Model::mapFromModel(const Model* from, const ModelIndex& index) const
{
    if (from == this)
        return index;
    Model* const source = sourceOf();
    if (source == nullptr)
        return ModelIndex::invalid();
    if (source == from)
        return mapFromSource(index);
    ModelIndex below = source->mapFromModel(from, index);
    if (below.isInvalid())
        return below;
    return mapFromSource(below);
}

ModelSelection Model::mapSelectionToModel(const ModelSelection& selection, const Model* target) const
{
    if (target == this)
        return selection;
    Model* const source = sourceOf();
    if (source == nullptr)
        return ModelSelection(ModelIndex::invalid());
    ModelSelection translated = mapSelectionToSource(selection);
    if (source == target)
        return translated;
    return source->mapSelectionToModel(translated, target);
}

ModelSelection Model::mapSelectionFromModel(const Model* from, const ModelSelection& selection) const
{
    if (from == this)
        return selection;
    Model* const source = sourceOf();
    if (source == nullptr)
        return ModelSelection();
    if (source == from)
        return mapSelectionFromSource(selection);
    return mapSelectionFromSource(source->mapSelectionFromModel(from, selection));
}

void Model::emitSignal(Model* newSource)
{
    sourceChanged.emit(this, newSource);
}

ModelIndex Model::rootIndexAt(int row, int column) const
{
    return mapToRoot(index(row, column, ModelIndex::invalid()));
}

int Model::rowCount() const
{
    return rowCount(ModelIndex::invalid());
}

bool Model::isEmpty() const
{
    return rowCount() == 0;
}

void Model::notifyReset()
{
    structureChanged.emit();
    emitReset();
}

ModelIndex Model::findText(const String& text, int column, bool caseSensitive) const
{
    const ModelIndex& root = ModelIndex::invalid();
    const int rows = rowCount(root);
    for (int row = 0; row < rows; ++row) {
        const String shown = displayText(index(row, column, root), ValueRole::DisplayText);
        if (caseSensitive ? shown == text : compareTextNoCase(shown, text) == 0)
            return index(row, 0, root);
    }
    return root;
}

std::optional<ModelIndex> Model::offsetIndex(const ModelIndex& index, int columnDelta, int rowDelta) const
{
    const ModelIndex parentIndex = parent(index);
    std::int64_t row = index.row();
    if (row != -1) {
        row += rowDelta;
        if (row < 0 || row >= rowCount(parentIndex))
            return std::nullopt;
    }
    std::int64_t column = index.column();
    if (column != ModelIndex::AllColumns) {
        column += columnDelta;
        if (column < 0 || column >= columnCount(parentIndex))
            return std::nullopt;
    }
    ModelIndex moved = this->index(static_cast<int>(row), static_cast<int>(column), parentIndex);
    if (moved.isInvalid())
        return std::nullopt;
    return moved;
}

} // namespace kelm
