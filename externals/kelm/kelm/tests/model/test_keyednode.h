// A model node equal to every node of the same key, as the nodes of a tree model that rebuilds
// them are: the selection tests use it to find entries by equivalence, not identity.
#pragma once

#include "model/kelm_model.h"

namespace testsupport {

class KeyedNode : public kelm::ModelPrivate
{
public:
    explicit KeyedNode(int key) : m_key(key) {}
    bool isEquivalent(const kelm::ModelPrivate& other) const noexcept override
    {
        const auto* keyed = dynamic_cast<const KeyedNode*>(&other);
        return keyed != nullptr && keyed->m_key == m_key;
    }

private:
    int m_key;
};

} // namespace testsupport
