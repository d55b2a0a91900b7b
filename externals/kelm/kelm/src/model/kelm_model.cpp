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

// With a source, ask's answer from the source (which ask may change) for the translated
// index; otherwise fallback.
template <class Ask, class Result>
Result Model::forward(const ModelIndex& index, Result fallback, Ask ask) const
{
    if (Model* source = sourceModel(index))
        return ask(*source, mapToSource(index));
    return fallback;
}

String Model::displayText(const ModelIndex& index, int role) const
{
    return forward(index, String(),
                   [role](const Model& source, const ModelIndex& at) { return source.displayText(at, role); });
}

Variant Model::data(const ModelIndex& index, int role) const
{
    return forward(index, Variant(),
                   [role](const Model& source, const ModelIndex& at) { return source.data(at, role); });
}

bool Model::setData(const ModelIndex& index, int role, const Variant& value)
{
    return forward(index, false,
                   [role, &value](Model& source, const ModelIndex& at) { return source.setData(at, role, value); });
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
    return findRow(text, 0, role, caseSensitive);
}

ModelIndex Model::findRow(const String& text, int column, int role, bool caseSensitive) const
{
    const ModelIndex& root = ModelIndex::invalid();
    const int rows = rowCount(root);
    for (int row = 0; row < rows; ++row) {
        const String shown = displayText(index(row, column, root), role);
        if (caseSensitive ? shown == text : compareTextNoCase(shown, text) == 0)
            return index(row, 0, root);
    }
    return root;
}

int Model::rowCount(const ModelIndex& parent) const
{
    return forward(parent, 0, [](const Model& source, const ModelIndex& at) { return source.rowCount(at); });
}

String Model::rowHeaderText(int row, const ModelIndex& parent) const
{
    return forward(parent, String(),
                   [row](const Model& source, const ModelIndex& at) { return source.rowHeaderText(row, at); });
}

int Model::columnCount(const ModelIndex& parent) const
{
    return forward(parent, 1, [](const Model& source, const ModelIndex& at) { return source.columnCount(at); });
}

String Model::columnTitle(int column, const ModelIndex& parent) const
{
    return forward(parent, String(),
                   [column](const Model& source, const ModelIndex& at) { return source.columnTitle(column, at); });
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
    return forward(index, Variant(),
                   [role](const Model& source, const ModelIndex& at) { return source.columnValue(at, role); });
}

std::optional<ModelColour> Model::attribute(const ModelIndex& index, int role) const
{
    return forward(index, std::optional<ModelColour>(),
                   [role](const Model& source, const ModelIndex& at) { return source.attribute(at, role); });
}

bool Model::hasChildren(const ModelIndex& index) const
{
    return forward(index, false, [](const Model& source, const ModelIndex& at) { return source.hasChildren(at); });
}

bool Model::canExpand(const ModelIndex& index) const
{
    if (Model* source = sourceModel(index))
        return source->canExpand(mapToSource(index));
    return hasChildren(index);
}

int Model::columnSpan(const ModelIndex& index) const
{
    return forward(index, 1, [](const Model& source, const ModelIndex& at) { return source.columnSpan(at); });
}

int Model::rowSpan(const ModelIndex& index) const
{
    return forward(index, 1, [](const Model& source, const ModelIndex& at) { return source.rowSpan(at); });
}

ModelIndex Model::index(int row, int column, const ModelIndex& /*parent*/) const
{
    return ModelIndex(row, column);
}

ModelIndex Model::parent(const ModelIndex& index) const
{
    return forward(index, ModelIndex(),
                   [](const Model& source, const ModelIndex& at) { return source.parent(at); });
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

bool Model::canDropOnto(const ModelIndex& index) const
{
    return forward(index, false, [](const Model& source, const ModelIndex& at) { return source.canDropOnto(at); });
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
    return forward(index, false,
                   [](const Model& source, const ModelIndex& at) { return source.isRowExpanded(at); });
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

// Without a source a copy. With one, each entry translated and kept with select (so anchor and
// current end on the last one kept), leaving out entries that become the invalid index; with
// ends, anchor and current are then the argument's, translated.
template <class Translate>
ModelSelection Model::translateSelection(const ModelSelection& selection, Translate translate, bool ends) const
{
    if (sourceOf() == nullptr)
        return selection;
    ModelSelection result;
    for (const ModelIndex& entry : selection) {
        ModelIndex translated = translate(entry);
        if (translated.isValid())
            result.select(translated);
    }
    if (ends)
        result.setAnchorAndCurrent(translate(selection.anchor()), translate(selection.current()));
    return result;
}

ModelSelection Model::mapSelectionFromRoot(const ModelSelection& selection) const
{
    return translateSelection(selection, [this](const ModelIndex& entry) { return mapFromRoot(entry); }, false);
}

ModelSelection Model::mapSelectionToRoot(const ModelSelection& selection) const
{
    return translateSelection(selection, [this](const ModelIndex& entry) { return mapToRoot(entry); }, false);
}

ModelSelection Model::mapSelectionFromSource(const ModelSelection& selection) const
{
    return translateSelection(selection, [this](const ModelIndex& entry) { return mapFromSource(entry); }, true);
}

ModelSelection Model::mapSelectionToSource(const ModelSelection& selection) const
{
    return translateSelection(selection, [this](const ModelIndex& entry) { return mapToSource(entry); }, true);
}

// Down the chain of sources towards target: the value itself at target, none without a
// source, else the value translated into the source and, unless the source is target, handed
// on to it.
template <class Value, class ToSource, class HandOn>
Value Model::mapDownTo(Model* source, const Model* target, const Value& value, const Value& none,
                       ToSource toSource, HandOn handOn) const
{
    if (target == this)
        return value;
    if (source == nullptr)
        return none;
    Value translated = toSource(value);
    if (source == target)
        return translated;
    return handOn(*source, translated);
}

// Up the chain from a model below: the value itself when from is this model, none without a
// source, translated from the source when from is the source, else what the source makes of
// it translated from the source, unless final says it is final.
template <class Value, class FromSource, class HandOn, class Final>
Value Model::mapUpFrom(const Model* from, const Value& value, const Value& none, FromSource fromSource,
                       HandOn handOn, Final isFinal) const
{
    if (from == this)
        return value;
    Model* const source = sourceOf();
    if (source == nullptr)
        return none;
    if (source == from)
        return fromSource(value);
    Value below = handOn(*source);
    if (isFinal(below))
        return below;
    return fromSource(below);
}

ModelIndex Model::mapToModel(const ModelIndex& index, const Model* target) const
{
    return mapDownTo(
        sourceModel(index), target, index, ModelIndex::invalid(),
        [this](const ModelIndex& at) { return mapToSource(at); },
        [target](const Model& source, const ModelIndex& at) { return source.mapToModel(at, target); });
}

ModelIndex Model::mapFromModel(const Model* from, const ModelIndex& index) const
{
    return mapUpFrom(
        from, index, ModelIndex::invalid(), [this](const ModelIndex& at) { return mapFromSource(at); },
        [from, &index](const Model& source) { return source.mapFromModel(from, index); },
        [](const ModelIndex& below) { return below.isInvalid(); });
}

ModelSelection Model::mapSelectionToModel(const ModelSelection& selection, const Model* target) const
{
    return mapDownTo(
        sourceOf(), target, selection, ModelSelection(ModelIndex::invalid()),
        [this](const ModelSelection& at) { return mapSelectionToSource(at); },
        [target](const Model& source, const ModelSelection& at) { return source.mapSelectionToModel(at, target); });
}

ModelSelection Model::mapSelectionFromModel(const Model* from, const ModelSelection& selection) const
{
    return mapUpFrom(
        from, selection, ModelSelection(), [this](const ModelSelection& at) { return mapSelectionFromSource(at); },
        [from, &selection](const Model& source) { return source.mapSelectionFromModel(from, selection); },
        [](const ModelSelection&) { return false; });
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
    return findRow(text, column, ValueRole::DisplayText, caseSensitive);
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
