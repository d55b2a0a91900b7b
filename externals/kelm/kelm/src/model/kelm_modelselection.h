// A set of cells, whole rows or whole columns of one model, in the order they were added, with
// the anchor and current index of the last range. Grids keep what is selected in one, the
// changed signal reports changed cells in one (empty meaning everything), and row operations
// take the rows they act on from one.
#pragma once

#include "model/kelm_modelindex.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelm {

class JsonWriterBase;
class Model;

// What a reader without a model knows of the grid it reads for: its rows and columns.
struct SelectionTextExtent
{
    int rows = 0;
    int columns = 0;
};
// The cells a range may span when neither a model nor an extent bounds it.
inline constexpr long long MaxUnboundedRangeCells = 4096;

struct SelectionTextResult
{
    bool ok = false;
    std::string error;
};

class ModelSelection
{
public:
    using const_iterator = std::deque<ModelIndex>::const_iterator;

    // The process-wide empty selection: the reset value of Model::changed.
    static const ModelSelection& empty();

    ModelSelection();
    explicit ModelSelection(const ModelIndex& index);                 // select(index)
    ModelSelection(const ModelIndex& from, const ModelIndex& to);      // addRange(from, to)
    ModelSelection(const ModelIndex& from, const ModelIndex& to, const Model& model);   // selectRange
    ModelSelection(const ModelSelection& other) = default;
    // The source is left empty with invalid anchor and current.
    ModelSelection(ModelSelection&& other) noexcept;
    ModelSelection& operator=(const ModelSelection& other) = default;
    ModelSelection& operator=(ModelSelection&& other) noexcept;
    ~ModelSelection() = default;

    std::size_t size() const noexcept { return m_indexes.size(); }
    bool isEmpty() const noexcept { return m_indexes.empty(); }
    // A copy of entry i; the invalid index when i is out of range.
    ModelIndex at(std::ptrdiff_t i) const;
    const ModelIndex& anchor() const noexcept { return m_anchor; }
    const ModelIndex& current() const noexcept { return m_current; }
    const_iterator begin() const noexcept { return m_indexes.begin(); }
    const_iterator end() const noexcept { return m_indexes.end(); }

    // Whether an entry covers index: rows equal or either -1, columns equal or either all
    // columns, and the same node. Coverage is symmetric.
    bool contains(const ModelIndex& index) const;
    static bool covers(const ModelIndex& entry, const ModelIndex& index);

    // The entries' rows in entry order, without negative rows and without a row equal to the
    // one appended just before it.
    std::vector<int> rowList() const;
    // rowList sorted ascending, each row once.
    std::vector<int> sortedRows() const;
    std::vector<int> rows() const { return sortedRows(); }

    // An entry is unselectable when its row is not below its parent's row count in model, or
    // its flags lack the selectable bit.
    bool hasUnselectable(const Model& model) const;

    // The entries as JSON, for the selection reader: {"indices": [...]} with each entry as
    // [row, column], or, below the top level of model, as the [row, column] pairs from the top
    // level down. Written as an element of whatever the writer has open.
    void toJson(JsonWriterBase& writer, const Model& model) const;
    std::string toJsonText(const Model& model) const;

    // The text form read back. The text is an array of indices, each selected, or an object
    // whose "range" holds two indices (the cells from the first to the second, which become
    // anchor and current) and whose "indices" holds indices each selected; other keys are
    // skipped. An index is [row] or [row, column] (the column defaults to the whole row), or a
    // path of [row, column] pairs from the top level down, each resolved below the one before.
    // With a model every index must lie inside it; without one, inside the extent when one is
    // given, else the numbers are kept as they stand and a range spans at most
    // MaxUnboundedRangeCells cells. On failure the selection is left as it was and the result
    // says why.
    static SelectionTextResult readJsonText(const Model* model, std::string_view utf8, ModelSelection& selection,
                                            std::optional<SelectionTextExtent> extent = std::nullopt);
    // readJsonText against a model: the selection, or none when the text does not read.
    static std::optional<ModelSelection> fromJsonText(const Model& model, std::string_view utf8);

    // Appends index unless it is the invalid index or an entry covers it.
    bool add(const ModelIndex& index);
    // Anchor and current become index, then add.
    bool select(const ModelIndex& index);
    // Removes the first entry equal to index when an entry covers it; appends it otherwise,
    // without a coverage test.
    void toggle(const ModelIndex& index);
    // Removes the first entry equal to index.
    bool remove(const ModelIndex& index);
    // Removes every entry on row.
    void removeRow(int row);
    // select for each entry of other, in order.
    void addAll(const ModelSelection& other);

    // The cells (whole rows when a column is all columns, whole columns when a row is -1) of
    // the rectangle from..to, row by row; anchor from, current to. True when any was added.
    bool addRange(const ModelIndex& from, const ModelIndex& to);
    // The same walk with every candidate made by model.index, so a tree model's node comes
    // with it.
    bool selectRange(const ModelIndex& from, const ModelIndex& to, const Model& model);
    // The walk of selectRange removing instead of adding; anchor and current stay.
    bool deselectRange(const ModelIndex& from, const ModelIndex& to, const Model& model);

    // Anchor, current and every entry become whole rows.
    void setWholeRows();
    // Anchor, current and every entry become whole columns. Throws Exception
    // ("ModelIndex::setRow suspicious state") at an entry carrying a node; entries before it
    // have already changed.
    void setWholeColumns();
    void removeWholeRows();
    // removeRow(-1), then setWholeRows; equal rows are not merged.
    void toRows();
    // removeWholeRows, then setWholeColumns.
    void toColumns();
    // True when something was removed; the rest keep their order.
    bool removeUnselectable(const Model& model);
    // Keeps the entries keep accepts, in their order, in one pass; true when something was
    // removed. Unlike removing the rejected ones one by one with remove, an entry equal to a
    // rejected one but accepted itself stays.
    bool keepIf(const std::function<bool(const ModelIndex&)>& keep);

    // Moves every entry by the deltas with Model::offsetIndex. All or nothing: when one entry
    // cannot move, false and nothing changes. Anchor and current move by the same deltas, each
    // staying where it was when it cannot.
    bool offset(const Model& model, int columnDelta, int rowDelta);

    void setAnchorAndCurrent(const ModelIndex& anchor, const ModelIndex& current);
    void clear();
    void swap(ModelSelection& other) noexcept;

    // Same size and equal entries position by position; anchor and current are not compared.
    friend bool operator==(const ModelSelection& a, const ModelSelection& b);

private:
    // The entries again by row, beside the ordered list once the list is long enough that
    // scanning it for coverage costs more than keeping them: an open-addressing table with
    // one slot per entry. The list's entries keep the nodes alive. Only a cache: when it
    // cannot be kept (no memory), lookups scan the list.
    struct Slot
    {
        std::int32_t row;
        std::int32_t column;   // EmptyColumn or DeletedColumn in a free slot
        ModelPrivate* node;
    };
    class Reindex;

    std::size_t home(int row) const noexcept;
    std::size_t next(std::size_t slot) const noexcept { return slot + 1 == m_slots.size() ? 0 : slot + 1; }
    template <class Test>
    bool anyOnRow(int row, Test test) const;
    bool hasEqual(const ModelIndex& index) const;
    void append(const ModelIndex& index);
    void indexEntry(const ModelIndex& entry);
    void unindexEntry(const ModelIndex& entry) noexcept;
    void resizeSlots(std::size_t count);
    void rebuildIndex() noexcept;
    void dropIndex() noexcept;
    bool isIndexed() const noexcept { return m_indexed; }

    static bool isUnselectable(const Model& model, const ModelIndex& entry);
    template <class Candidate, class Visit>
    static bool walkRange(const ModelIndex& from, const ModelIndex& to, Candidate candidate, Visit visit);
    template <class Predicate>
    bool removeIf(Predicate predicate);

    std::deque<ModelIndex> m_indexes;
    ModelIndex m_anchor;
    ModelIndex m_current;
    std::vector<Slot> m_slots;       // may outlive the index, for the next rebuild
    std::size_t m_liveSlots = 0;
    std::size_t m_filledSlots = 0;   // live and deleted
    bool m_indexed = false;
};

} // namespace kelm
