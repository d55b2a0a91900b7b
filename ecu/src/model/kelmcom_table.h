// Table and Map: typed values in ECU memory with one axis (a table) or an X and a Y axis (a
// map), their setters of the axes' fields, the table's inverted-lookup property and their KYN
// records.
#pragma once

#include "model/kelmcom_axis.h"
#include "model/kelmcom_comtype.h"

#include "data/kelm_numbervalue.h"

#include <array>
#include <cstdint>
#include <memory>

namespace kelmcom {

class KynArchive;

// The setters both kinds share, on one axis.
namespace axisfields {
// The low 8 bits of the mode flags.
void setMode(Axis& axis, std::uint8_t mode);
// In integer mode truncated toward zero to a 32-bit integer, otherwise the value as a double.
void setStart(Axis& axis, const kelm::NumberValue& value);
void setOffset(Axis& axis, const kelm::NumberValue& value);
// A negative value, or one the 16-bit record cannot hold, stores -1.
void setUserScalar(Axis& axis, std::int32_t index);
} // namespace axisfields

class Table : public ComType
{
public:
    Table();
    Table(const Table& other);
    ~Table() override;

    void accept(kelm::Visitor& visitor) override;
    std::unique_ptr<MetaObject> clone() const override { return std::make_unique<Table>(*this); }
    Table* asTable() override { return this; }
    int childCount() const override { return 1; }
    int dependencyCount() const override;
    // Below 3 as ComType, then the axis's dependencies.
    MetaObject* getDependency(int index) const override;
    // The attribute "invert_lookup" when present (a text that is no boolean counts as true),
    // else whether some axis of the document takes its breakpoints from this table. Found
    // once and kept while the table lives.
    bool isInvertedLookup() const override;
    int kind() const override { return KindTable; }
    void setDocument(Kyn* document) override;
    MetaObject* axis(int index) const override { return index == 0 ? m_axis.get() : nullptr; }
    // As ComType, then the axis's input option from the option named exactly (letter case
    // included) by the attribute "axis_x_param_cc"; -1 when none is so named.
    void resolveLinks() override;

    Axis& tableAxis() noexcept { return *m_axis; }
    const Axis& tableAxis() const noexcept { return *m_axis; }

    void setElementCount(std::uint16_t count) noexcept { m_axis->count = count; }
    void setAxisMode(std::uint8_t mode) { axisfields::setMode(*m_axis, mode); }
    void setAxisStart(const kelm::NumberValue& value) { axisfields::setStart(*m_axis, value); }
    void setAxisOffset(const kelm::NumberValue& value) { axisfields::setOffset(*m_axis, value); }
    void setBreakpointIndex(std::int32_t index) noexcept { m_axis->breakpointIndex = index; }
    void setAxisUserScalar(std::int32_t index) { axisfields::setUserScalar(*m_axis, index); }
    // Whether the axis refers to any option.
    bool axisUsesOption() const noexcept;

    // ComType record, the axis's table form, its user scalar (i16), then the function table
    // when announced.
    void serialize(KynArchive& archive);
    // ComType record, the full axis record, then the function table when announced.
    void serializeKyn(KynArchive& archive);
    // The 100-byte V3.06 record, then the function table when held.
    void writeV306(KynArchive& archive) const;
    static constexpr std::uint32_t V306RecordSize = 100;

private:
    std::unique_ptr<Axis> m_axis;
    // -1 not yet known, else 0 or 1.
    mutable int m_axisSource = -1;
    mutable int m_inverted = -1;
};

class Map : public ComType
{
public:
    static constexpr std::uint8_t MapCodeLimit = 128;

    Map();
    Map(const Map& other);
    ~Map() override;

    void accept(kelm::Visitor& visitor) override;
    std::unique_ptr<MetaObject> clone() const override { return std::make_unique<Map>(*this); }
    Map* asMap() override { return this; }
    int childCount() const override { return 2; }
    int dependencyCount() const override;
    // Below 3 as ComType, then the X axis's dependencies, then the Y axis's.
    MetaObject* getDependency(int index) const override;
    int kind() const override { return KindMap; }
    void setDocument(Kyn* document) override;
    MetaObject* axis(int index) const override;

    Axis& xAxis() noexcept { return *m_axes[0]; }
    Axis& yAxis() noexcept { return *m_axes[1]; }
    const Axis& xAxis() const noexcept { return *m_axes[0]; }
    const Axis& yAxis() const noexcept { return *m_axes[1]; }

    std::uint8_t mapCode() const noexcept { return m_mapCode; }
    // Refuses 128 and above (false, the old code kept).
    bool setMapCode(std::uint8_t code) noexcept;
    // Carried, not interpreted.
    const std::array<std::int32_t, 3>& mapSettings() const noexcept { return m_settings; }
    void setMapSettings(std::int32_t a, std::int32_t b, std::int32_t c) noexcept { m_settings = {a, b, c}; }

    // Axis 0 is X, 1 is Y; other numbers are ignored.
    void setElementCount(int axis, std::uint16_t count);
    void setAxisMode(int axis, std::uint8_t mode);
    void setAxisStart(int axis, const kelm::NumberValue& value);
    void setAxisOffset(int axis, const kelm::NumberValue& value);
    void setBreakpointIndex(int axis, std::int32_t index);
    void setAxisUserScalar(int axis, std::int32_t index);

    // ComType record, X and Y map forms, the settings, map code u8, X and Y user scalars
    // (i16), then the function table when announced.
    void serialize(KynArchive& archive);
    // ComType record, map code u16, X and Y full axis records, the settings, then the function
    // table when announced.
    void serializeKyn(KynArchive& archive);
    // The 139-byte V3.06 record, then the function table when held.
    void writeV306(KynArchive& archive) const;
    static constexpr std::uint32_t V306RecordSize = 139;

private:
    Axis* axisOrNull(int index) noexcept;

    std::array<std::unique_ptr<Axis>, 2> m_axes;
    std::uint8_t m_mapCode = 0;
    std::array<std::int32_t, 3> m_settings{};
};

} // namespace kelmcom
