// Linear and radial gradients of SVG paths: colour stops, the element's attributes as read,
// the transform from gradient space (-128..128) to the painted path's coordinates and the
// colour table of 256 entries built from the stops when the gradient ends.
#pragma once

#include <agg_color_rgba.h>
#include <agg_trans_affine.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace agg::svg {

struct gradient_stop
{
    double offset = 0.0;
    rgba8 colour;
};

class gradient
{
public:
    enum kind_e { linear = 0, radial = 1 };
    using colour_table = std::array<rgba8, 256>;

    virtual ~gradient() = default;

    // Appends a stop with the offset clamped to 0..1.
    virtual void AddStop(double offset, const rgba8& colour);
    // Fixes the geometry from the attributes and builds the colour table.
    virtual void Finish() = 0;
    virtual std::unique_ptr<gradient> Clone() const = 0;

    int kind() const { return m_kind; }
    const std::string& id() const { return m_id; }
    void set_id(std::string id) { m_id = std::move(id); }

    // Gradient space to document space once finished; before, the gradientTransform read.
    trans_affine& transform() { return m_transform; }
    const trans_affine& transform() const { return m_transform; }

    // The element's attributes other than id and gradientTransform, as written.
    std::map<std::string, std::string>& attributes() { return m_attributes; }
    const std::map<std::string, std::string>& attributes() const { return m_attributes; }

    unsigned stop_count() const { return m_stop_count; }
    // The stops as added, or sorted with equal offsets merged once the table is built.
    const std::vector<gradient_stop>& stops() const { return m_stops; }
    // Whether a table was built: it takes two stops of different offsets.
    bool has_table() const { return m_has_table; }
    const colour_table& table() const { return m_table; }
    double table_opacity() const { return m_table_opacity; }

protected:
    explicit gradient(kind_e kind) : m_kind(kind) {}
    gradient(const gradient&) = default;
    gradient& operator=(const gradient&) = default;

    // The attribute's number ("50%" reads 50), or the fallback when it is missing.
    double number(const char* name, double fallback) const;
    // Sorts the stops, keeps the first of equal offsets and builds the table from them.
    void build_table(double opacity);

private:
    trans_affine m_transform;
    std::vector<gradient_stop> m_stops;
    colour_table m_table{};
    std::map<std::string, std::string> m_attributes;
    std::string m_id;
    double m_table_opacity = 1.0;
    unsigned m_stop_count = 0;
    int m_kind;
    bool m_has_table = false;
};

class linear_gradient : public gradient
{
public:
    linear_gradient() : gradient(linear) {}
    void Finish() override;
    std::unique_ptr<gradient> Clone() const override;
};

class radial_gradient : public gradient
{
public:
    radial_gradient() : gradient(radial) {}
    void Finish() override;
    std::unique_ptr<gradient> Clone() const override;
};

} // namespace agg::svg
