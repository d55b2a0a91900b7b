#include "controls/channeleditors_bitstringmodel.h"

#include "base/kelm_stringarg.h"
#include "gui/edits/kelm_gui_wx_numberedit.h"
#include "gui/edits/kelm_gui_wx_textedit.h"
#include "gui/grid/kelm_gui_wx_columneditorslot.h"

#include <wx/window.h>

#include <cstdint>
#include <limits>
#include <string>

namespace gui = kelm::gui::wx;

namespace {

using Row = BitStringModelBase::Row;

constexpr const wchar_t* NumberSample = L"AAAAAAAAA";
constexpr const wchar_t* TextSample = L"AAAAAAAAAAAAAAAAAAA";

kelm::String decimal(std::uint64_t number)
{
    return kelm::String(std::to_wstring(number));
}

} // namespace

BitStringModelTraits::Column& BitStringModelTraits::addNumberColumn(const wchar_t* title)
{
    Column& column = addColumn(kelm::translate(title));
    m_samples.emplace_back(NumberSample);
    column.displayText = [](const Row& row) {
        return BitStringModelBase::isAppendRow(row) || !row ? kelm::String()
                                                            : decimal(BitStringModelBase::itemMatchValue(row));
    };
    column.editText = column.displayText;
    column.editorFactory = [this](Row& row, const kelm::FieldTraitsEditorParams& params) -> wxWindow* {
        auto* edit = new gui::UIntEdit(params.parent, BitStringModelBase::itemMatchValue(row), 0,
                                       std::numeric_limits<std::uint64_t>::max(), 0, 10);
        if (BitStringModelBase::isAppendRow(row) || params.startedByTyping)
            edit->clearValue();
        const gui::ColumnEditorSlot slot(*this, params);
        edit->valueChanged.connect(edit, slot.committer([row](std::uint64_t number) {
            BitStringModelBase::setItemValue(row, number);
        }));
        return edit;
    };
    return column;
}

void BitStringModelTraits::addValueColumn()
{
    addNumberColumn(L"Value");
}

void BitStringModelTraits::addMaskColumn()
{
    addNumberColumn(L"Mask");
}

void BitStringModelTraits::addPriorityColumn()
{
    Column& column = addColumn(kelm::translate(L"Priority"));
    m_samples.emplace_back(NumberSample);
    column.displayText = [](const Row& row) {
        return BitStringModelBase::isAppendRow(row) || !row ? kelm::String()
                                                            : decimal(BitStringModelBase::itemPriority(row));
    };
    column.editText = column.displayText;
    column.editorFactory = [this](Row& row, const kelm::FieldTraitsEditorParams& params) -> wxWindow* {
        auto* edit = new gui::UIntEdit(params.parent, BitStringModelBase::itemPriority(row), 0,
                                       std::numeric_limits<std::uint16_t>::max(), 0, 10);
        if (BitStringModelBase::isAppendRow(row) || params.startedByTyping)
            edit->clearValue();
        const gui::ColumnEditorSlot slot(*this, params);
        edit->valueChanged.connect(edit, slot.committer([row](std::uint64_t number) {
            BitStringModelBase::setItemPriority(row, static_cast<std::uint16_t>(number));
        }));
        return edit;
    };
}

void BitStringModelTraits::addTextColumn()
{
    Column& column = addColumn(kelm::translate(L"Text"));
    m_samples.emplace_back(TextSample);
    column.displayText = [](const Row& row) { return BitStringModelBase::itemText(row); };
    column.editText = column.displayText;
    column.editorFactory = [this](Row& row, const kelm::FieldTraitsEditorParams& params) -> wxWindow* {
        auto* edit = new gui::TextEdit(params.parent, params.startedByTyping ? kelm::String()
                                                                               : BitStringModelBase::itemText(row));
        const gui::ColumnEditorSlot slot(*this, params);
        edit->valueChanged.connect(edit, slot.committer([row](const kelm::String& text) {
            BitStringModelBase::setItemText(row, text);
        }));
        return edit;
    };
}

void BitStringModelTraits::addSimpleColumns()
{
    addValueColumn();
    addTextColumn();
}

void BitStringModelTraits::addAdvancedColumns()
{
    addMaskColumn();
    addPriorityColumn();
    addTextColumn();
}

const kelm::String& BitStringModelTraits::sample(int column) const
{
    static const kelm::String none;
    return column >= 0 && static_cast<std::size_t>(column) < m_samples.size()
               ? m_samples[static_cast<std::size_t>(column)]
               : none;
}

int BitStringModelTraits::columnWidth(int column, const wxWindow& window) const
{
    const kelm::String& text = sample(column);
    if (text.empty())
        return 0;
    return window.GetTextExtent(text).GetWidth() + 8;
}

BitStringModel::BitStringModel(Form form) : m_form(form)
{
    setExtraRows(1);
    if (form == Form::Simple)
        traits().addSimpleColumns();
    else
        traits().addAdvancedColumns();
}
