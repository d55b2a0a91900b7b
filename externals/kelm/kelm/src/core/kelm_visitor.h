// An acyclic visitor: a visitor implements VTarget<T> for each class it handles, and an
// object's accept tries the visitor for its own class, then hands it to its base's accept.
// Adding a class never touches visitors that do not care about it.
#pragma once

namespace kelm {

class Visitor
{
public:
    virtual ~Visitor() = default;
};

template <class T>
class VTarget
{
public:
    virtual ~VTarget() = default;
    virtual void visit(T& object) = 0;
};

// The body of an accept: true when the visitor took object as a T.
template <class T>
bool visitAs(Visitor& visitor, T& object)
{
    if (auto* target = dynamic_cast<VTarget<T>*>(&visitor))
    {
        target->visit(object);
        return true;
    }
    return false;
}

} // namespace kelm
