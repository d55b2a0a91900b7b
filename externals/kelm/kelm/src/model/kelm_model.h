// kelm::Model: the item model behind every list, table and tree. A grid never touches the data
// behind a model: it asks the model through the virtual operations below, names cells with
// ModelIndex values and listens to the signals. Models stack: a proxy presents another model
// (its source) re-ordered, filtered or flattened, and every default here is written in terms of
// the source, so the same default serves plain models (no source) and proxies.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"
#include "core/kelm_signal.h"
#include "data/kelm_variant.h"
#include "model/kelm_modelindex.h"
#include "model/kelm_modelselection.h"

#include <cstdint>
#include <optional>

namespace kelm {

// Which aspect of a cell a question is about. The numbers are shared by every model, grid and
// renderer.
namespace ValueRole {
inline constexpr int DisplayText = 5;
inline constexpr int EditText = 6;        // the text put into an editor
inline constexpr int CheckState = 9;      // 0 clear, 1 ticked, 2 partly
inline constexpr int Image = 10;
inline constexpr int SecondImage = 11;    // drawn for a selected or expanded cell when set
inline constexpr int Attribute = 12;      // the column's integer tag, -1 when none
inline constexpr int Value = 13;          // the fallback of the display text
inline constexpr int SortValue = 14;      // what compare orders by
inline constexpr int TextColour = 15;
inline constexpr int BackgroundColour = 16;
inline constexpr int IdText = 17;         // the identifier of what the row shows
inline constexpr int UserData = 18;
} // namespace ValueRole

// Bits of Model::flags.
namespace ModelFlag {
inline constexpr int Selectable = 0x01;
inline constexpr int Editable = 0x02;     // a grid may open an editor on the cell
inline constexpr int Default = 0x07;      // every default answer
inline constexpr int NoIndent = 0x10;     // the row is no indentation level of a tree view
inline constexpr int Checkable = 0x20;    // the check box of role CheckState
inline constexpr int Highlight = 0x40;    // the cell takes the model's highlight colour
} // namespace ModelFlag

// A cell colour (roles TextColour and BackgroundColour).
struct ModelColour
{
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 255;

    friend bool operator==(const ModelColour&, const ModelColour&) = default;
};

// Negative, zero or positive, comparing the lower-case form (towlower) of each character. An
// embedded zero character does not end a text; a text that is a prefix of the other comes
// first.
int compareTextNoCase(const String& a, const String& b);

class Model : public RefCountedGuardedObject
{
public:
    // At most this many changed emissions of one model run nested; deeper ones are dropped.
    static constexpr std::uint64_t MaxNestedChanged = 101;

    Model();
    // The copy's signals start with the other model's live slots (Signal::clone), so whoever
    // listened to the original hears the copy too; later connections stay with one model.
    Model(const Model& other);
    // Assignment leaves each model its own signals and listeners.
    Model& operator=(const Model&) { return *this; }
    ~Model() override;

    // Cells changed; the empty selection means that anything may have changed (a reset).
    Signal2<const ModelSelection&, const Model*> changed;
    // (parent, first, last), after the rows or columns came or went.
    Signal3<const ModelIndex&, int, int> rowsInserted;
    Signal3<const ModelIndex&, int, int> rowsRemoved;
    Signal3<const ModelIndex&, int, int> columnsInserted;
    Signal3<const ModelIndex&, int, int> columnsRemoved;
    Signal<> structureAboutToChange;
    Signal<> structureChanged;
    // (this proxy, its new source)
    Signal2<Model*, Model*> sourceChanged;

    // "Forwards" below: with a source (sourceModel), every index argument goes through
    // mapToSource, every selection through mapSelectionToSource, and the source's answer is
    // returned; the default given is the answer without a source.

    virtual String displayText(const ModelIndex& index, int role) const;                 // forwards; empty
    virtual Variant data(const ModelIndex& index, int role) const;                       // forwards; Empty
    virtual bool setData(const ModelIndex& index, int role, const Variant& value);       // forwards; false
    // The header of the index's column: asks the source with the caller's row; without a
    // source role DisplayText is columnTitle.
    virtual Variant headerData(const ModelIndex& index, int role) const;
    virtual bool setHeaderData(const ModelIndex& index, int role, const Variant& value);
    // The header of the index's row: asks the source with the caller's column; without a
    // source role DisplayText is rowHeaderText.
    virtual Variant rowHeaderData(const ModelIndex& index, int role) const;
    virtual bool setRowHeaderData(const ModelIndex& index, int role, const Variant& value);
    // A text typed for a cell. Forwards; nothing.
    virtual void touch(const ModelIndex& index, int code, const String& argument);
    // The first top-level row whose column-0 text of role equals text; the invalid index
    // when none does. A proxy returns its source's answer untranslated.
    virtual ModelIndex find(const String& text, int role, bool caseSensitive) const;
    virtual int rowCount(const ModelIndex& parent) const;                                // forwards; 0
    virtual String rowHeaderText(int row, const ModelIndex& parent) const;               // forwards; empty
    virtual int columnCount(const ModelIndex& parent) const;                             // forwards; 1
    virtual String columnTitle(int column, const ModelIndex& parent) const;              // forwards; empty
    // Without a source ModelFlag::Default; with one, 0 when the index has no counterpart there.
    virtual int flags(const ModelIndex& index) const;
    virtual Variant columnValue(const ModelIndex& index, int role) const;                // forwards; Empty
    // The colour of a cell for TextColour or BackgroundColour; none when the model gives none.
    virtual std::optional<ModelColour> attribute(const ModelIndex& index, int role) const;
    virtual bool hasChildren(const ModelIndex& index) const;                             // forwards; false
    virtual bool canExpand(const ModelIndex& index) const;                               // forwards; hasChildren
    virtual int columnSpan(const ModelIndex& index) const;                               // forwards; 1
    virtual int rowSpan(const ModelIndex& index) const;                                  // forwards; 1
    // Row and column (cut to 31 bits) without a node; the parent is not looked at.
    virtual ModelIndex index(int row, int column, const ModelIndex& parent) const;
    // The source's parent, untranslated; the invalid index without a source.
    virtual ModelIndex parent(const ModelIndex& index) const;
    // changed with the empty selection, under the nesting limit.
    virtual void emitReset();
    virtual void emitChanged(const ModelSelection& selection);
    // row -1 appends. False.
    virtual bool insertRow(int row, const ModelIndex& parent);
    virtual bool removeRow(int row);                                                     // false
    // The stored expansion of a tree node; without a source only the root is expanded.
    virtual bool isExpanded(const ModelIndex& index) const;
    virtual void setExpanded(const ModelIndex& index, bool expanded);
    // A new row at the place the selection gives. Forwards; nothing.
    virtual void addRow(const ModelSelection& selection);
    virtual bool removeRows(const ModelSelection& selection);
    // Negative direction up, else down.
    virtual bool moveRows(const ModelSelection& selection, int direction);
    // Whether rows dropped onto the index may go into it (else only before or after it).
    virtual bool canDropOnto(const ModelIndex& index) const;                             // forwards; false
    // With a source and a true answer, *newSelection comes back translated from the source.
    virtual bool dropRows(int action, const ModelIndex& target, ModelSelection rows, ModelSelection* newSelection);
    // By the SortValue data, or the display texts ignoring case when a's SortValue is Empty or
    // Null. Variant::compare's ComparisonException reaches the caller.
    virtual int compare(const ModelIndex& a, const ModelIndex& b) const;
    // Row and column within the counts of the index's parent; never a whole row.
    virtual bool isValidIndex(const ModelIndex& index) const;
    virtual bool isRowExpanded(const ModelIndex& index) const;                           // forwards; false
    // Pre-order steps through the tree, keeping the column. A walk steps into the children of
    // an index only where hasChildren says it has some.
    virtual ModelIndex next(const ModelIndex& index) const;
    virtual ModelIndex previous(const ModelIndex& index) const;
    // The model at the bottom of the proxy chain.
    virtual Model* rootModel();
    // Null for a plain model; the live source for a proxy.
    virtual Model* sourceModel(const ModelIndex& index) const;
    virtual ModelIndex mapToSource(const ModelIndex& index) const;
    virtual ModelIndex mapFromSource(const ModelIndex& index) const;
    virtual ModelIndex mapToRoot(const ModelIndex& index) const;
    virtual ModelIndex mapFromRoot(const ModelIndex& index) const;
    virtual ModelSelection mapSelectionFromRoot(const ModelSelection& selection) const;
    virtual ModelSelection mapSelectionToRoot(const ModelSelection& selection) const;
    virtual ModelSelection mapSelectionFromSource(const ModelSelection& selection) const;
    virtual ModelSelection mapSelectionToSource(const ModelSelection& selection) const;
    // Through the chain of sources down to target; the invalid index when target is not in it.
    virtual ModelIndex mapToModel(const ModelIndex& index, const Model* target) const;
    // From a model further down the chain up to this one.
    virtual ModelIndex mapFromModel(const Model* from, const ModelIndex& index) const;
    virtual ModelSelection mapSelectionToModel(const ModelSelection& selection, const Model* target) const;
    virtual ModelSelection mapSelectionFromModel(const Model* from, const ModelSelection& selection) const;
    // sourceChanged(this, newSource).
    virtual void emitSignal(Model* newSource);

    // The root-model index of a top-level cell.
    ModelIndex rootIndexAt(int row, int column) const;
    // The number of top-level rows.
    int rowCount() const;
    bool isEmpty() const;
    // structureChanged, then emitReset.
    void notifyReset();
    // The first top-level row whose display text in column equals text, given in column 0;
    // the invalid index when none does.
    ModelIndex findText(const String& text, int column, bool caseSensitive) const;
    // index moved by the deltas under its parent: a row of -1 and a whole row stay, anything
    // else must land inside the parent's row and column counts. None when it cannot move or
    // would become the invalid index.
    std::optional<ModelIndex> offsetIndex(const ModelIndex& index, int columnDelta, int rowDelta) const;

protected:
    Model* sourceOf() const { return sourceModel(ModelIndex::invalid()); }

private:
    void emitChangedLimited(const ModelSelection& selection);
    // The first top-level row whose text of role in column equals text, as its column-0 index.
    ModelIndex findRow(const String& text, int column, int role, bool caseSensitive) const;
    ModelIndex descendToLast(ModelIndex index) const;
    template <class Translate>
    ModelSelection translateSelection(const ModelSelection& selection, Translate translate, bool ends) const;
    template <class Ask, class Result>
    Result forward(const ModelIndex& index, Result fallback, Ask ask) const;
    template <class Value, class ToSource, class HandOn>
    Value mapDownTo(Model* source, const Model* target, const Value& value, const Value& none, ToSource toSource,
                    HandOn handOn) const;
    template <class Value, class FromSource, class HandOn, class Final>
    Value mapUpFrom(const Model* from, const Value& value, const Value& none, FromSource fromSource, HandOn handOn,
                    Final isFinal) const;

    std::uint64_t m_emitDepth = 0;
};

} // namespace kelm
