// A colour as four components in the order red, green, blue, alpha.
#pragma once

namespace kelm {

template <class T>
struct ColourRgba
{
    T red{};
    T green{};
    T blue{};
    T alpha{};

    friend bool operator==(const ColourRgba&, const ColourRgba&) = default;
};

} // namespace kelm
