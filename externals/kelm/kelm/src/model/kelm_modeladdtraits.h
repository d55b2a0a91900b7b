// ModelAddTraits: the column layer of the list models. It combines a storage base, which owns
// or reaches the rows, with a traits object describing the columns, and answers every cell
// question of the model interface, and those of its cell renderer, from the column descriptors.
#pragma once

#include "core/kelm_guardedobject.h"
#include "model/kelm_fieldtraits.h"
#include "model/kelm_model.h"
#include "model/kelm_modeleditorfactory.h"
#include "model/kelm_modelrenderer.h"

#include <optional>
#include <utility>

namespace kelm {

// Base is a Model that provides
//   using Row = ...;               the row type the traits describe
//   bool hasRow(index)             whether the row of index exists (the column is not looked at)
//   rowOf(index)                   the row value of an index with hasRow (a reference, or a
//                                  value that stands for the row)
//   bool appendTemplateRow(index)  the new-row rule of setData: true when it appended a row
//                                  for index (and announced it), so the write is retried
// Traits derives from ModelTraits<Row>. The list models and the tree model are built on it.
template <class Base, class Traits>
class ModelAddTraits : public Base, public gui::wx::ModelEditorFactory, public ModelRendererSource
{
public:
    using Row = typename Base::Row;
    using Column = FieldTraitsColumn<Row>;

    ModelAddTraits() = default;
    explicit ModelAddTraits(Traits traits) : m_traits(std::move(traits)) {}
    // Copies the rows as the base does, and every column and the highlight colour.
    ModelAddTraits(const ModelAddTraits&) = default;
    ModelAddTraits& operator=(const ModelAddTraits&) = default;
    ~ModelAddTraits() override = default;

    const Traits& traits() const { return m_traits; }
    Traits& traits() { return m_traits; }

    using Model::rowCount;

    int columnCount(const ModelIndex& /*parent*/) const override { return m_traits.columnCount(); }

    String columnTitle(int column, const ModelIndex& /*parent*/) const override
    {
        return field_traits::titleOf(m_traits.column(column));
    }

    Variant headerData(const ModelIndex& index, int role) const override
    {
        return field_traits::header(m_traits.column(index.column()), role);
    }

    String rowHeaderText(int /*row*/, const ModelIndex& /*parent*/) const override { return String(); }

    String displayText(const ModelIndex& index, int role) const override
    {
        const Column* column = cellColumn(index);
        return column != nullptr ? field_traits::text(*this, *column, row(index), index, role) : String();
    }

    // Row -1 answers for the whole column.
    Variant data(const ModelIndex& index, int role) const override
    {
        if (index.row() == -1)
            return field_traits::headerRowValue(m_traits.column(index.column()), role);
        const Column* column = cellColumn(index);
        return column != nullptr ? field_traits::value(*column, row(index), index, role) : Variant();
    }

    // data of the row without the header row; the column functions see row 0.
    Variant columnValue(const ModelIndex& index, int role) const override
    {
        const Column* column = cellColumn(index);
        if (column == nullptr)
            return Variant();
        return field_traits::value(*column, row(index), ModelIndex(0, index.column()), role);
    }

    // The column's setters first; a value they take is announced with changed for the index.
    // Otherwise the base may append its new-row template for the row just past the last one,
    // and the write is tried again. A setter that destroys the model gives false and no signal.
    bool setData(const ModelIndex& index, int role, const Variant& value) override
    {
        const GuardedPtr<const ModelAddTraits> self(this);
        const auto alive = [&self] { return self.get() != nullptr; };
        if (const Column* column = cellColumn(index)) {
            auto&& target = row(index);
            const bool taken = field_traits::set(*column, target, index, role, value, alive);
            if (!alive())
                return false;
            if (taken) {
                this->emitChanged(ModelSelection(index));
                return true;
            }
        }
        if (!this->appendTemplateRow(index) || !alive())
            return false;
        return setData(index, role, value);
    }

    // 0 for a row that does not exist, ModelFlag::Default for a column that does not.
    int flags(const ModelIndex& index) const override
    {
        if (!this->hasRow(index))
            return 0;
        return field_traits::flags(m_traits.column(index.column()), row(index));
    }

    std::optional<ModelColour> attribute(const ModelIndex& index, int role) const override
    {
        if (!this->isValidIndex(index))
            return std::nullopt;
        return field_traits::attribute(m_traits.column(index.column()), row(index), role, m_traits.highlightColour(),
                                       [this, &index] { return flags(index); });
    }

    // A text typed for a cell: the rows took it already, so only a reset is announced.
    void touch(const ModelIndex& index, int /*code*/, const String& /*argument*/) override
    {
        if (this->isValidIndex(index))
            this->emitReset();
    }

    bool editsRootModel() const override { return false; }

    // The column's editor factory for the row of index, translated into this model; null
    // without one.
    wxWindow* createEditor(wxWindow* parent, Model& model, const ModelIndex& index,
                           const gui::wx::ModelEditorStyle& style, ModelEditorHost* host) override
    {
        const ModelIndex mine = model.mapToModel(index, this);
        const Column* column = cellColumn(mine);
        if (column == nullptr || !column->editorFactory)
            return nullptr;
        const FieldTraitsEditorParams params{this, this, parent, mine, style, host, style.startedByTyping};
        // A source that hands its rows out by value (a proxy's) gives a temporary to bind.
        auto&& target = row(mine);
        return column->editorFactory(target, params);
    }

    // ---- the cell renderer's questions

    Model& rendererModel() noexcept override { return *this; }

    bool drawCustomCell(const ModelIndex& index, const FieldTraitsDrawParams& params) const override
    {
        const Column* column = cellColumn(index);
        return column != nullptr && column->draw && column->draw(row(index), params);
    }

    // Only a column with the icon flag has a picture: ValueRole::SecondImage for a selected
    // cell when it gives one, else ValueRole::Image, at the window's scale. Only icons and
    // bitmaps are pictures: a role answering anything else (a text, an empty icon) gives none,
    // so a selected cell then falls back to its ValueRole::Image.
    wxBitmap cellPicture(const ModelIndex& index, bool selected, const wxWindow* window,
                         const wxSize& /*imageSize*/) const override
    {
        const Column* column = cellColumn(index);
        if (column == nullptr || !column->icon)
            return wxBitmap();
        if (selected) {
            const wxBitmap second = modelPictureBitmap(data(index, ValueRole::SecondImage), window);
            if (second.IsOk())
                return second;
        }
        return modelPictureBitmap(data(index, ValueRole::Image), window);
    }

protected:
    // The column of a cell that passes isValidIndex; null otherwise, also when a derived model
    // counts more columns than the traits describe.
    const Column* cellColumn(const ModelIndex& index) const
    {
        return this->isValidIndex(index) ? m_traits.column(index.column()) : nullptr;
    }

    decltype(auto) row(const ModelIndex& index) const { return this->rowOf(index); }
    decltype(auto) row(const ModelIndex& index) { return this->rowOf(index); }

private:
    Traits m_traits;
};

} // namespace kelm
