// The JSON form of a selection. Only entries are written, never a "range": the reader would add
// every cell between the two ends, which need not be what was selected.
#include "model/kelm_modelselection.h"

#include "model/kelm_model.h"
#include "xml/kelm_jsonwriter.h"

#include <algorithm>
#include <vector>

namespace kelm {

namespace {

void putPair(JsonWriterBase& writer, const ModelIndex& index)
{
    writer.beginArray();
    writer.putInteger(static_cast<std::int32_t>(index.row()));
    writer.putInteger(static_cast<std::int32_t>(index.column()));
    writer.endArray();
}

} // namespace

void ModelSelection::toJson(JsonWriterBase& writer, const Model& model) const
{
    writer.beginObject();
    writer.beginArray("indices");
    for (const ModelIndex& entry : m_indexes) {
        std::vector<ModelIndex> path{entry};
        for (ModelIndex above = model.parent(entry); above.isValid(); above = model.parent(above))
            path.push_back(above);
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

} // namespace kelm
