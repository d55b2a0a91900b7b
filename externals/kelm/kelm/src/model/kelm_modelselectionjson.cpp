// The JSON form of a selection, written and read. Only entries are written, never a "range":
// the reader would add every cell between the two ends, which need not be what was selected.
#include "model/kelm_modelselection.h"

#include "data/kelm_jsonscanner.h"
#include "data/kelm_jsontokenreader.h"
#include "model/kelm_model.h"
#include "xml/kelm_jsonwriter.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <vector>

namespace kelm {

namespace {

// Whole rows need no special form here: their column goes out as the number AllColumns, which
// resolve lets through when the text is read back.
void putPair(JsonWriterBase& writer, const ModelIndex& index)
{
    writer.beginArray();
    writer.putInteger(static_cast<std::int32_t>(index.row()));
    writer.putInteger(static_cast<std::int32_t>(index.column()));
    writer.endArray();
}

// A failure of the text's shape or numbers; the message goes to whoever handed the text in.
struct SelectionTextError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Recursive-descent reader for one text. Each helper starts with the current token on the first
// one it needs and leaves it just past what it consumed, so their order is the grammar.
class SelectionReader
{
public:
    SelectionReader(const Model* model, std::string_view text, std::optional<SelectionTextExtent> extent)
        : m_model(model), m_extent(extent), m_reader(text)
    {
    }

    ModelSelection read()
    {
        ModelSelection selection;
        // Loads the first token; accept, expect and currentKind all look at the current one.
        m_reader.next();
        if (m_reader.accept(JsonTokenReader::BeginArray)) {
            readIndexList(selection);
        } else {
            m_reader.expect(JsonTokenReader::BeginObject);
            while (m_reader.currentKind() == JsonTokenReader::Key) {
                // Copied out before next() moves on to the value.
                const std::string key = m_reader.currentText();
                m_reader.next();
                if (key == "range") {
                    m_reader.expect(JsonTokenReader::BeginArray);
                    const ModelIndex from = readIndex();
                    const ModelIndex to = readIndex();
                    m_reader.expect(JsonTokenReader::EndArray);
                    if (m_model != nullptr) {
                        selection.selectRange(from, to, *m_model);
                    } else {
                        // With a model or an extent, resolve has already bounded both ends; here
                        // only the cell count limits the walk addRange makes. [0,0] to [63,63] is
                        // 64 * 64 = 4096 cells and passes, [0,0] to [64,63] is 4160 and is
                        // refused.
                        if (!m_extent && rangeCells(from, to) > MaxUnboundedRangeCells)
                            throw SelectionTextError("selection range too large without a model");
                        selection.addRange(from, to);
                    }
                } else if (key == "indices") {
                    m_reader.expect(JsonTokenReader::BeginArray);
                    // Keys take effect in text order and add to the same selection. Each listed
                    // index goes through select, so anchor and current come from whichever was
                    // read last, a range or a listed index.
                    readIndexList(selection);
                } else {
                    m_reader.skipValue();
                }
            }
            m_reader.expect(JsonTokenReader::EndObject);
        }
        // Whatever follows the one value, or a text the scanner refused, is no selection.
        if (m_reader.scanResult() != 0 || m_reader.currentKind() != JsonTokenReader::NoToken)
            throw SelectionTextError("expect: unexpected symbol");
        return selection;
    }

private:
    // The entries up to the closing bracket, whose opening one was read.
    void readIndexList(ModelSelection& selection)
    {
        // Any token other than an opening bracket ends the loop, so a bare number among the
        // indices is left for the expect below.
        while (m_reader.currentKind() == JsonTokenReader::BeginArray)
            selection.select(readIndex());
        m_reader.expect(JsonTokenReader::EndArray);
    }

    // The token after the opening bracket decides the form: [3] is whole row 3, [3,2] one cell,
    // and [[1,0],[2,3]] the cell at row 2, column 3 below the cell at row 1, column 0. An empty []
    // takes the number branch and is refused by readNumber.
    ModelIndex readIndex()
    {
        m_reader.expect(JsonTokenReader::BeginArray);
        if (m_reader.currentKind() != JsonTokenReader::BeginArray) {
            const int row = readNumber();
            const int column = m_reader.currentKind() == JsonTokenReader::Scalar ? readNumber() : ModelIndex::AllColumns;
            m_reader.expect(JsonTokenReader::EndArray);
            return resolve(row, column, ModelIndex());
        }
        ModelIndex index;
        while (m_reader.accept(JsonTokenReader::BeginArray)) {
            const int row = readNumber();
            const int column = readNumber();
            m_reader.expect(JsonTokenReader::EndArray);
            // The index just resolved is the parent of the next pair, so the last pair gives the
            // result.
            index = resolve(row, column, index);
        }
        m_reader.expect(JsonTokenReader::EndArray);
        return index;
    }

    // Takes the current token as an int and moves on only once it is accepted. The whole token
    // must be consumed: 1.5 stops at the point and is refused, as is a number too large for int. A
    // minus sign is accepted, which AllColumns relies on.
    int readNumber()
    {
        const std::string text = m_reader.currentText();
        int value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (m_reader.currentKind() != JsonTokenReader::Scalar ||
            m_reader.currentValueKind() != static_cast<std::int32_t>(JsonValueKind::Number) ||
            error != std::errc() || end != text.data() + text.size())
            throw SelectionTextError("expect: unexpected symbol");
        m_reader.next();
        return value;
    }

    // The cells a range of two indices spans; a whole-row end counts one column.
    static long long rangeCells(const ModelIndex& from, const ModelIndex& to)
    {
        // Both ends count and their order does not matter: rows 5 to 2 span 4.
        const auto span = [](long long a, long long b) { return (a > b ? a - b : b - a) + 1; };
        return span(from.row(), to.row()) * span(from.column(), to.column());
    }

    // Turns a pair of numbers into an index, or throws when it lies outside the bounds. The parent
    // matters only with a model, whose row and column counts are asked for below that parent.
    ModelIndex resolve(int row, int column, const ModelIndex& parent) const
    {
        if (m_model == nullptr) {
            // Comparing with AllColumns rather than zero lets a whole row through; negative rows
            // are refused.
            if (m_extent && (row < 0 || row >= m_extent->rows || column < ModelIndex::AllColumns ||
                             column >= m_extent->columns))
                throw SelectionTextError("selection index outside the grid");
            return ModelIndex(row, column);
        }
        // A text written for another model would select cells this one does not have, which
        // a view would draw as nothing and report as selected.
        if (row < 0 || row >= m_model->rowCount(parent) || column < ModelIndex::AllColumns ||
            column >= m_model->columnCount(parent))
            throw SelectionTextError("selection index outside the model");
        // A whole row has no cell of its own to ask for, so column 0 supplies the node, which is
        // then combined with AllColumns.
        const ModelIndex cell = m_model->index(row, column == ModelIndex::AllColumns ? 0 : column, parent);
        return column == ModelIndex::AllColumns ? ModelIndex(cell.row(), column, cell.node()) : cell;
    }

    // Not owned; null when reading without a model.
    const Model* m_model;
    std::optional<SelectionTextExtent> m_extent;
    JsonTokenReader m_reader;
};

} // namespace

// Anchor and current are not written; reading the text back sets both to the last entry. An empty
// selection gives an empty "indices" array.
void ModelSelection::toJson(JsonWriterBase& writer, const Model& model) const
{
    writer.beginObject();
    writer.beginArray("indices");
    for (const ModelIndex& entry : m_indexes) {
        std::vector<ModelIndex> path{entry};
        // Climbs from the entry to the top level, so the path is collected innermost first and
        // must be reversed before writing.
        for (ModelIndex above = model.parent(entry); above.isValid(); above = model.parent(above))
            path.push_back(above);
        // A top-level entry has no valid parent and is written as a bare pair. An entry at (2,1)
        // below (5,0) becomes [[5,0],[2,1]].
        if (path.size() == 1) {
            putPair(writer, entry);
            continue;
        }
        std::reverse(path.begin(), path.end());
        writer.beginArray();
        for (const ModelIndex& step : path)
            putPair(writer, step);
        writer.endArray();
    }
    writer.endArray();
    writer.endObject();
}

std::string ModelSelection::toJsonText(const Model& model) const
{
    std::string text;
    JsonWriter<std::string> writer(text);
    toJson(writer, model);
    return text;
}

SelectionTextResult ModelSelection::readJsonText(const Model* model, std::string_view utf8, ModelSelection& selection,
                                                 std::optional<SelectionTextExtent> extent)
{
    try {
        // Reading fills a separate object, and the swap comes only after the whole text was
        // accepted, so a throw halfway cannot touch the caller's selection. Exceptions of types
        // not caught below pass on to the caller.
        ModelSelection read = SelectionReader(model, utf8, extent).read();
        selection.swap(read);
        return {true, {}};
    } catch (const SelectionTextError& e) {
        return {false, e.what()};
    } catch (const JsonParserException& e) {
        return {false, e.what()};
    }
}

std::optional<ModelSelection> ModelSelection::fromJsonText(const Model& model, std::string_view utf8)
{
    ModelSelection selection;
    // The error text is dropped here; callers that need the reason use readJsonText.
    if (!readJsonText(&model, utf8, selection).ok)
        return std::nullopt;
    return selection;
}

} // namespace kelm
