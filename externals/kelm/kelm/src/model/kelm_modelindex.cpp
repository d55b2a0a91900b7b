#include "model/kelm_modelindex.h"

#include "base/kelm_exception.h"
#include "model/kelm_model.h"

#include <ostream>
#include <utility>

namespace kelm {

// Flat models pass indexes around by the million: row, column word and one pointer.
static_assert(sizeof(ModelIndex) == 8 + sizeof(void*));

bool ModelPrivate::isEquivalent(const ModelPrivate& other) const noexcept
{
    return this == &other;
}

const ModelIndex& ModelIndex::invalid()
{
    static const ModelIndex value;
    return value;
}

ModelIndex::ModelIndex() noexcept : m_row(-1), m_column(AllColumns), m_ownsNode(0), m_node(nullptr)
{
}

ModelIndex::ModelIndex(int row, int column, ModelPrivate* node) noexcept
    : m_row(row), m_column(cutColumn(column)), m_ownsNode(node != nullptr ? 1 : 0), m_node(node)
{
    if (m_node != nullptr)
        m_node->addRef();
}

ModelIndex::ModelIndex(const ModelIndex& other) noexcept
    : m_row(other.m_row), m_column(other.m_column), m_ownsNode(other.m_ownsNode), m_node(other.m_node)
{
    if (m_ownsNode != 0)
        m_node->addRef();
}

ModelIndex::ModelIndex(ModelIndex&& other) noexcept
    : m_row(other.m_row), m_column(other.m_column), m_ownsNode(other.m_ownsNode),
      m_node(std::exchange(other.m_node, nullptr))
{
    other.m_ownsNode = 0;
}

ModelIndex& ModelIndex::operator=(const ModelIndex& other) noexcept
{
    if (this == &other)
        return *this;
    // The new reference first: releasing the old node may free other's node too when other
    // lives inside it.
    if (other.m_ownsNode != 0)
        other.m_node->addRef();
    ModelIndex old(std::move(*this));
    m_row = other.m_row;
    m_column = other.m_column;
    m_ownsNode = other.m_ownsNode;
    m_node = other.m_node;
    return *this;
}

ModelIndex& ModelIndex::operator=(ModelIndex&& other) noexcept
{
    if (this == &other)
        return *this;
    ModelIndex old(std::move(*this));
    m_row = other.m_row;
    m_column = other.m_column;
    m_ownsNode = other.m_ownsNode;
    other.m_ownsNode = 0;
    m_node = std::exchange(other.m_node, nullptr);
    return *this;
}

ModelIndex::~ModelIndex()
{
    releaseNode();
}

void ModelIndex::releaseNode() noexcept
{
    if (m_ownsNode != 0)
        m_node->release();
    m_ownsNode = 0;
    m_node = nullptr;
}

bool ModelIndex::isInvalid() const noexcept
{
    return *this == invalid();
}

bool ModelIndex::sameNode(const ModelIndex& a, const ModelIndex& b) noexcept
{
    if (a.m_node == b.m_node)
        return true;
    return a.m_ownsNode != 0 && b.m_ownsNode != 0 && a.m_node->isEquivalent(*b.m_node);
}

void ModelIndex::setRow(int row, const Model* model)
{
    if (row == m_row)
        return;
    if (model == nullptr) {
        if (m_node != nullptr)
            throw Exception(String(L"ModelIndex::setRow suspicious state"));
        m_row = row;
        return;
    }
    *this = model->index(row, column(), model->parent(*this));
}

void PrintTo(const ModelIndex& index, std::ostream* out)
{
    *out << "(" << index.row() << ", " << index.column();
    if (index.node() != nullptr)
        *out << ", node " << static_cast<const void*>(index.node());
    *out << ")";
}

} // namespace kelm
