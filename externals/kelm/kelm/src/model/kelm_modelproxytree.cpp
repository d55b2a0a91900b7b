#include "model/kelm_modelproxytree.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace kelm {

namespace {

// A flag change or a recount may be answered by the source with signals that drop the proxy.
bool alive(const GuardedPtr<Model>& self)
{
    return self.get() != nullptr;
}

} // namespace

ModelProxyTree::Node* ModelProxyTree::Node::child(int row) const
{
    const auto found = std::lower_bound(children.begin(), children.end(), row,
                                        [](const std::unique_ptr<Node>& c, int r) { return c->row() < r; });
    return found != children.end() && (*found)->row() == row ? found->get() : nullptr;
}

ModelProxyTree::Node& ModelProxyTree::Node::insertChild(std::unique_ptr<Node> node)
{
    const int row = node->row();
    const auto at = std::lower_bound(children.begin(), children.end(), row,
                                     [](const std::unique_ptr<Node>& c, int r) { return c->row() < r; });
    return **children.insert(at, std::move(node));
}

int ModelProxyTree::Node::offsetOf(int row) const
{
    int offset = row;
    for (const std::unique_ptr<Node>& c : children) {
        if (c->row() >= row)
            break;
        if (c->expanded)
            offset += c->visibleCount;
    }
    return offset;
}

std::optional<ModelProxyTree::Location> ModelProxyTree::locate(int line) const
{
    if (source() == nullptr || line < 0 || line >= m_root.visibleCount)
        return std::nullopt;
    if (line == m_cacheLine)
        return m_cacheLocation;
    const Node* node = &m_root;
    int remaining = line;
    int sum = 0;
    bool descended = true;
    while (descended) {
        descended = false;
        sum = 0;
        for (const std::unique_ptr<Node>& c : node->children) {
            const int offset = sum + c->row();
            if (offset >= remaining)
                break;
            const int below = c->expanded ? c->visibleCount : 0;
            sum += below;
            if (offset + below < remaining)
                continue;
            remaining -= offset + 1;
            node = c.get();
            descended = true;
            break;
        }
    }
    m_cacheLine = line;
    m_cacheLocation = Location{const_cast<Node*>(node), remaining - sum};
    return m_cacheLocation;
}

int ModelProxyTree::count(Model& source, Node& node)
{
    int lines = source.rowCount(node.sourceIndex);
    for (const std::unique_ptr<Node>& c : node.children) {
        if (c->expanded)
            lines += count(source, *c);
        else
            c->visibleCount = 0;
    }
    node.visibleCount = lines;
    return lines;
}

void ModelProxyTree::recount()
{
    const bool wasBusy = std::exchange(m_busy, true);
    forgetLocation();
    if (Model* live = source()) {
        const GuardedPtr<Model> self(this);
        count(*live, m_root);
        if (!alive(self))
            return;
    } else {
        m_root.children.clear();
        m_root.visibleCount = 0;
    }
    m_busy = wasBusy;
}

int ModelProxyTree::rowCount(const ModelIndex& /*parent*/) const
{
    if (source() == nullptr)
        return 0;
    return m_flat ? static_cast<int>(m_flatNodes.size()) : m_root.visibleCount;
}

ModelIndex ModelProxyTree::parent(const ModelIndex& /*index*/) const
{
    return ModelIndex::invalid();
}

ModelIndex ModelProxyTree::mapToSource(const ModelIndex& index) const
{
    Model* live = source();
    if (m_flat) {
        if (live == nullptr || index.row() < 0 || index.row() >= static_cast<int>(m_flatNodes.size()))
            return ModelIndex::invalid();
        const ModelIndex& node = m_flatNodes[static_cast<std::size_t>(index.row())];
        return index.column() == node.column() ? node : live->index(node.row(), index.column(), live->parent(node));
    }
    const std::optional<Location> location = locate(index.row());
    if (live == nullptr || !location)
        return ModelIndex::invalid();
    return live->index(location->row, index.column(), location->node->sourceIndex);
}

std::vector<ModelIndex> ModelProxyTree::ancestorsOf(const ModelIndex& sourceIndex) const
{
    std::vector<ModelIndex> ancestors;
    Model* live = source();
    if (live == nullptr)
        return ancestors;
    for (ModelIndex above = live->parent(sourceIndex); above.isValid(); above = live->parent(above))
        ancestors.push_back(above);
    std::reverse(ancestors.begin(), ancestors.end());
    return ancestors;
}

ModelIndex ModelProxyTree::mapFromSource(const ModelIndex& index) const
{
    if (source() == nullptr || index.isInvalid() || index.row() < 0)
        return ModelIndex::invalid();
    if (m_flat) {
        const int line = flatLineOf(index);
        return line >= 0 ? ModelIndex(line, index.column()) : ModelIndex::invalid();
    }
    const Node* node = &m_root;
    int line = 0;
    for (const ModelIndex& ancestor : ancestorsOf(index)) {
        const Node* record = node->child(ancestor.row());
        if (record == nullptr || !record->expanded)
            return ModelIndex::invalid();
        line += node->offsetOf(ancestor.row()) + 1;
        node = record;
    }
    return ModelIndex(line + node->offsetOf(index.row()), index.column());
}

bool ModelProxyTree::isRowExpanded(const ModelIndex& index) const
{
    if (m_flat) {
        const ModelIndex node = mapToSource(index);
        const Node* record = node.isValid() ? recordOf(node) : nullptr;
        return record != nullptr && record->expanded;
    }
    const std::optional<Location> location = locate(index.row());
    if (!location)
        return false;
    const Node* record = location->node->child(location->row);
    return record != nullptr && record->expanded;
}

// The records already hold the change: the source hears it, and the lines are counted and
// announced again unless a listener destroyed the proxy meanwhile.
void ModelProxyTree::announceExpansion(Model& live, const ModelIndex& told, bool expanded)
{
    const GuardedPtr<Model> self(this);
    live.setExpanded(told, expanded);
    if (alive(self))
        recount();
    if (alive(self))
        emitReset();
}

bool ModelProxyTree::expand(const ModelIndex& index)
{
    if (m_flat)
        return false;
    Model* live = source();
    if (live == nullptr || !live->canExpand(mapToSource(index)))
        return false;
    const std::optional<Location> location = locate(index.row());
    if (!location)
        return false;
    Node* record = location->node->child(location->row);
    if (record != nullptr && record->expanded)
        return false;
    if (record == nullptr) {
        auto made = std::make_unique<Node>();
        made->sourceIndex = live->index(location->row, index.column(), location->node->sourceIndex);
        made->depth = location->node->depth + 1;
        record = &location->node->insertChild(std::move(made));
        forgetLocation();
    }
    record->expanded = true;
    const ModelIndex told = record->sourceIndex;
    announceExpansion(*live, told, true);
    return true;
}

bool ModelProxyTree::collapse(const ModelIndex& index)
{
    if (m_flat)
        return false;
    Model* live = source();
    if (live == nullptr || !live->canExpand(mapToSource(index)))
        return false;
    const std::optional<Location> location = locate(index.row());
    if (!location)
        return false;
    Node* record = location->node->child(location->row);
    if (record == nullptr || !record->expanded)
        return false;
    // The record keeps its own records, so expanding it again shows the sub-tree as it was.
    record->expanded = false;
    const ModelIndex told = record->sourceIndex;
    announceExpansion(*live, told, false);
    return true;
}

void ModelProxyTree::toggle(const ModelIndex& index)
{
    if (m_flat)
        return;
    Model* live = source();
    if (live == nullptr || !live->hasChildren(mapToSource(index)))
        return;
    const std::optional<Location> location = locate(index.row());
    if (!location)
        return;
    Node* record = location->node->child(location->row);
    if (record != nullptr) {
        record->expanded = !record->expanded;
    } else {
        auto made = std::make_unique<Node>();
        made->sourceIndex = live->index(location->row, index.column(), location->node->sourceIndex);
        made->depth = location->node->depth + 1;
        made->expanded = true;
        record = &location->node->insertChild(std::move(made));
    }
    const ModelIndex told = record->sourceIndex;
    const bool expanded = record->expanded;
    announceExpansion(*live, told, expanded);
}

void ModelProxyTree::setExpanded(const ModelIndex& index, bool expanded)
{
    if (expanded)
        expand(index);
    else
        collapse(index);
}

void ModelProxyTree::expandAll(bool expanded)
{
    const GuardedPtr<Model> self(this);
    if (expanded) {
        for (int line = 0; alive(self) && line < rowCount(ModelIndex::invalid()); ++line)
            expand(ModelIndex(line, 0));
        return;
    }
    int line = rowCount(ModelIndex::invalid());
    while (alive(self) && line != 0) {
        line = std::min(line - 1, rowCount(ModelIndex::invalid()) - 1);
        if (line < 0)
            break;
        collapse(ModelIndex(line, 0));
    }
}

void ModelProxyTree::reveal(const ModelIndex& rootIndex)
{
    Model* live = source();
    if (live == nullptr)
        return;
    const GuardedPtr<Model> self(this);
    for (const ModelIndex& ancestor : ancestorsOf(live->mapFromRoot(rootIndex))) {
        if (!alive(self))
            return;
        expand(mapFromSource(ancestor));
    }
}

int ModelProxyTree::indentLevel(const ModelIndex& index) const
{
    Model* live = source();
    if (live == nullptr)
        return 0;
    int level = 0;
    for (const ModelIndex& ancestor : ancestorsOf(mapToSource(index))) {
        if ((live->flags(ancestor) & ModelFlag::NoIndent) == 0)
            ++level;
    }
    return level;
}

int ModelProxyTree::depth(const ModelIndex& index) const
{
    if (source() == nullptr || index.isInvalid())
        return 0;
    return static_cast<int>(ancestorsOf(mapToSource(index)).size());
}

void ModelProxyTree::syncExpansion(const ModelIndex& sourceIndex)
{
    Model* live = source();
    const ModelIndex line = mapFromSource(sourceIndex);
    if (live == nullptr || line.isInvalid())
        return;
    if (!live->isExpanded(sourceIndex)) {
        collapse(line);
        return;
    }
    const GuardedPtr<Model> self(this);
    expand(line);
    if (!alive(self) || source() == nullptr || !live->canExpand(sourceIndex))
        return;
    const int children = live->rowCount(sourceIndex);
    for (int row = 0; row < children && alive(self) && source() != nullptr; ++row)
        syncExpansion(live->index(row, 0, sourceIndex));
}

void ModelProxyTree::rekey(Model& source, Node& record)
{
    if (record.children.empty())
        return;
    std::unordered_map<const ModelPrivate*, int> rows;
    const int count = source.rowCount(record.sourceIndex);
    for (int row = 0; row < count; ++row) {
        if (const ModelPrivate* node = source.index(row, 0, record.sourceIndex).node())
            rows.emplace(node, row);
    }
    std::vector<std::unique_ptr<Node>> kept;
    for (std::unique_ptr<Node>& c : record.children) {
        const ModelPrivate* node = c->sourceIndex.node();
        const auto found = node != nullptr ? rows.find(node) : rows.end();
        if (found == rows.end())
            continue;
        c->sourceIndex = source.index(found->second, c->sourceIndex.column(), record.sourceIndex);
        rows.erase(found);
        rekey(source, *c);
        kept.push_back(std::move(c));
    }
    std::sort(kept.begin(), kept.end(),
              [](const std::unique_ptr<Node>& a, const std::unique_ptr<Node>& b) { return a->row() < b->row(); });
    record.children = std::move(kept);
}

bool ModelProxyTree::recordsHold(Model& source, const Node& record) const
{
    const int count = source.rowCount(record.sourceIndex);
    for (const std::unique_ptr<Node>& c : record.children) {
        if (c->row() < 0 || c->row() >= count)
            return false;
        const ModelPrivate* node = c->sourceIndex.node();
        if (node != nullptr && source.index(c->row(), c->sourceIndex.column(), record.sourceIndex).node() != node)
            return false;
        if (!recordsHold(source, *c))
            return false;
    }
    return true;
}

void ModelProxyTree::adoptHiddenExpansion(const Model& source, Node& record, bool hidden)
{
    for (const std::unique_ptr<Node>& c : record.children) {
        const bool stored = source.isExpanded(c->sourceIndex);
        if (hidden)
            c->expanded = stored;
        adoptHiddenExpansion(source, *c, hidden || !stored);
    }
}

void ModelProxyTree::rebuild()
{
    forgetLocation();
    if (Model* live = source()) {
        const GuardedPtr<Model> self(this);
        const bool wasBusy = std::exchange(m_busy, true);
        rekey(*live, m_root);
        if (!alive(self))
            return;
        adoptHiddenExpansion(*live, m_root, false);
        m_busy = wasBusy;
    } else {
        m_root.children.clear();
    }
    m_root.visibleCount = 0;
    recount();
    Model* live = source();
    if (live == nullptr)
        return;
    const GuardedPtr<Model> self(this);
    const int rows = live->rowCount(ModelIndex::invalid());
    for (int row = 0; row < rows && alive(self) && source() != nullptr; ++row)
        syncExpansion(live->index(row, 0, ModelIndex::invalid()));
}

ModelProxyTree::Node* ModelProxyTree::recordOf(const ModelIndex& sourceIndex) const
{
    if (sourceIndex.isInvalid())
        return const_cast<Node*>(&m_root);
    const Node* node = &m_root;
    std::vector<ModelIndex> chain = ancestorsOf(sourceIndex);
    chain.push_back(sourceIndex);
    for (const ModelIndex& step : chain) {
        node = node->child(step.row());
        if (node == nullptr)
            return nullptr;
    }
    return const_cast<Node*>(node);
}

std::optional<int> ModelProxyTree::childBase(const ModelIndex& sourceParent, const Node& node) const
{
    if (&node == &m_root)
        return 0;
    if (!node.expanded)
        return std::nullopt;
    const ModelIndex line = mapFromSource(sourceParent);
    if (line.isInvalid())
        return std::nullopt;
    return line.row() + 1;
}

void ModelProxyTree::onSourceRowsRemoved(const ModelIndex& parent, int first, int last)
{
    if (m_flat) {
        flatChanged();
        return;
    }
    Model* live = source();
    Node* record = live != nullptr && !m_busy ? recordOf(parent) : nullptr;
    if (record == nullptr || first > last)
        return;
    // The lines go by the records as they were, before anything moves.
    std::optional<int> firstLine;
    std::optional<int> lastLine;
    if (const std::optional<int> base = childBase(parent, *record)) {
        firstLine = *base + record->offsetOf(first);
        const Node* lastRecord = record->child(last);
        lastLine = *base + record->offsetOf(last) + (lastRecord != nullptr && lastRecord->expanded ? lastRecord->visibleCount : 0);
    }
    const int removed = last - first + 1;
    auto& children = record->children;
    children.erase(std::remove_if(children.begin(), children.end(),
                                  [first, last](const std::unique_ptr<Node>& c) {
                                      return c->row() >= first && c->row() <= last;
                                  }),
                   children.end());
    for (const std::unique_ptr<Node>& c : children) {
        if (c->row() > last)
            c->sourceIndex.setRow(c->row() - removed, live);
    }
    forgetLocation();
    const GuardedPtr<Model> self(this);
    recount();
    if (alive(self) && firstLine && lastLine)
        rowsRemoved.emit(ModelIndex::invalid(), *firstLine, *lastLine);
}

void ModelProxyTree::onSourceRowsInserted(const ModelIndex& parent, int first, int last)
{
    if (m_flat) {
        flatChanged();
        return;
    }
    Model* live = source();
    Node* record = live != nullptr && !m_busy ? recordOf(parent) : nullptr;
    if (record == nullptr || first > last)
        return;
    const int inserted = last - first + 1;
    // From the last down, so a moved record never passes one that has not moved yet.
    for (auto c = record->children.rbegin(); c != record->children.rend(); ++c) {
        if ((*c)->row() >= first)
            (*c)->sourceIndex.setRow((*c)->row() + inserted, live);
    }
    forgetLocation();
    const GuardedPtr<Model> self(this);
    recount();
    if (!alive(self))
        return;
    // recount may have dropped the records with the source.
    record = recordOf(parent);
    const std::optional<int> base = record != nullptr ? childBase(parent, *record) : std::nullopt;
    if (!base)
        return;
    const int firstLine = *base + record->offsetOf(first);
    const int lastLine = *base + record->offsetOf(last);
    rowsInserted.emit(ModelIndex::invalid(), firstLine, lastLine);
    // New rows the source keeps expanded show expanded.
    for (int line = lastLine; line >= firstLine && alive(self); --line) {
        const ModelIndex inSource = mapToSource(ModelIndex(line, 0));
        if (inSource.isValid())
            syncExpansion(inSource);
    }
}

void ModelProxyTree::onSourceColumnsInserted(const ModelIndex& /*parent*/, int first, int last)
{
    columnsInserted.emit(ModelIndex::invalid(), first, last);
}

void ModelProxyTree::onSourceColumnsRemoved(const ModelIndex& /*parent*/, int first, int last)
{
    columnsRemoved.emit(ModelIndex::invalid(), first, last);
}

void ModelProxyTree::onSourceStructureChanged()
{
    const GuardedPtr<Model> self(this);
    if (m_flat)
        buildFlatLines();
    else
        rebuild();
    if (alive(self))
        structureChanged.emit();
    if (alive(self))
        emitReset();
    if (alive(self))
        emitReset();
}

void ModelProxyTree::onSourceChanged(const ModelSelection& selection, const Model* changedSource)
{
    const GuardedPtr<Model> self(this);
    if (m_flat) {
        // A change of the whole model may have moved its nodes.
        if (selection.isEmpty())
            buildFlatLines();
        ModelProxy::onSourceChanged(selection, changedSource);
        return;
    }
    if (Model* live = source(); live != nullptr && selection.isEmpty() && !m_busy) {
        m_busy = true;
        const bool hold = recordsHold(*live, m_root);
        if (!alive(self))
            return;
        m_busy = false;
        // Rows moved under the records: placed again as after a structure change.
        if (!hold) {
            onSourceStructureChanged();
            return;
        }
        // A reset: the source may store another expansion now, which rules again, top down,
        // as when the proxy was attached.
        rebuild();
        if (alive(self))
            ModelProxy::onSourceChanged(selection, changedSource);
        return;
    }
    recount();
    if (alive(self))
        ModelProxy::onSourceChanged(selection, changedSource);
}

void ModelProxyTree::emitSignal(Model* newSource)
{
    const GuardedPtr<Model> self(this);
    if (m_flat)
        buildFlatLines();
    else
        rebuild();
    if (alive(self))
        ModelProxy::emitSignal(newSource);
}

bool ModelProxyTree::dropRows(int action, const ModelIndex& target, ModelSelection rows, ModelSelection* newSelection)
{
    ModelSelection dropped;
    const GuardedPtr<Model> self(this);
    if (!Model::dropRows(action, target, std::move(rows), &dropped) || !alive(self))
        return false;
    if (newSelection != nullptr)
        *newSelection = dropped;
    for (const ModelIndex& entry : dropped) {
        if (!alive(self))
            break;
        syncExpansion(mapToSource(entry));
    }
    return true;
}

void ModelProxyTree::setFlat(bool flat)
{
    if (flat == m_flat)
        return;
    m_flat = flat;
    const GuardedPtr<Model> self(this);
    if (flat) {
        buildFlatLines();
    } else {
        m_flatNodes.clear();
        m_flatSpans.clear();
        // The records did not follow the source while flat.
        rebuild();
    }
    if (alive(self))
        emitReset();
}

void ModelProxyTree::flatChanged()
{
    buildFlatLines();
    emitReset();
}

void ModelProxyTree::buildFlatLines()
{
    m_flatNodes.clear();
    m_flatSpans.clear();
    Model* live = source();
    if (live == nullptr)
        return;
    // Iterative pre-order: a source tree of any depth walks without recursion.
    struct Level
    {
        ModelIndex parent;
        int next;
        int count;
        std::size_t line;   // the parent's line, or npos for the root
    };
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    std::vector<Level> stack{{ModelIndex::invalid(), 0, live->rowCount(ModelIndex::invalid()), none}};
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next >= level.count) {
            if (level.line != none)
                m_flatSpans[level.line] = static_cast<int>(m_flatNodes.size() - level.line);
            stack.pop_back();
            continue;
        }
        const ModelIndex node = live->index(level.next++, 0, level.parent);
        const std::size_t line = m_flatNodes.size();
        m_flatNodes.push_back(node);
        m_flatSpans.push_back(1);
        if (const int children = live->rowCount(node); children > 0)
            stack.push_back(Level{node, 0, children, line});
    }
}

int ModelProxyTree::flatLineOf(const ModelIndex& sourceIndex) const
{
    std::vector<ModelIndex> chain = ancestorsOf(sourceIndex);
    chain.push_back(sourceIndex);
    const auto lines = static_cast<int>(m_flatNodes.size());
    int first = 0;   // the line of the first child at this level
    int end = lines; // past the last line of this level's parent
    for (std::size_t step = 0; step < chain.size(); ++step) {
        int line = first;
        for (int sibling = 0; sibling < chain[step].row(); ++sibling) {
            if (line >= end)
                return -1;
            line += m_flatSpans[static_cast<std::size_t>(line)];
        }
        if (line >= end)
            return -1;
        if (step + 1 == chain.size())
            return line;
        end = line + m_flatSpans[static_cast<std::size_t>(line)];
        first = line + 1;
    }
    return -1;
}

} // namespace kelm
