/*
 * Builds the two face lists and their sorted views. Names are gathered into a plain list model,
 * whose reset tells the sorting proxy to follow; the proxy compares rows through nameOrder and
 * faceNameLess. The installed list merges the system's faces with the registrar's, while the
 * embedded list keeps a parallel vector of details, so a sorted row can be traced back to its
 * font.
 */
#include "fonts/setuppanels_fontfacemodels.h"

#include "fonts/setup_fontregistrar.h"

#include "base/kelm_exception.h"
#include "model/kelm_model.h"
#include "system/kelm_thread.h"

#include <wx/fontenum.h>
#include <wx/utils.h>

#include <algorithm>
#include <memory>
#include <unordered_set>
#include <utility>

namespace setuppanels {

bool faceNameLess(const kelm::String& a, const kelm::String& b)
{
    if (const int compared = kelm::compareTextNoCase(a, b); compared != 0)
        return compared < 0;
    // Reached only when the names differ at most in case: "Arial" comes before "arial", as 'A' is
    // 65 and 'a' is 97. Different names therefore never tie, and the order is stable from one
    // refresh to the next.
    return a.toStdWString() < b.toStdWString();
}

std::vector<kelm::String> mergedFaceNames(const std::vector<kelm::String>& system,
                                          const std::vector<kelm::String>& registered)
{
    std::vector<kelm::String> names;
    names.reserve(system.size() + registered.size());
    std::unordered_set<std::wstring> seen;
    for (const std::vector<kelm::String>* list : {&system, &registered}) {
        for (const kelm::String& name : *list) {
            // insert reports false for a name already seen. {Arial, Tahoma} with {Tahoma, Dial}
            // gives Arial, Tahoma, Dial; "arial" would be kept beside "Arial".
            if (seen.insert(name.toStdWString()).second)
                names.push_back(name);
        }
    }
    return names;
}

std::vector<kelm::String> enumerateInstalledFaces()
{
    const wxArrayString found = wxFontEnumerator::GetFacenames(wxFONTENCODING_SYSTEM, false);
    std::vector<kelm::String> faces;
    faces.reserve(found.size());
    for (const wxString& face : found)
        faces.emplace_back(face);
    return faces;
}

} // namespace setuppanels

namespace {

GaugeFontFacesModel::FaceSource& installedFaceSource()
{
    static GaugeFontFacesModel::FaceSource source;
    return source;
}

// A list of names in faceNameLess order.
kelm::ModelSortPolicyGenericFixed::Compare nameOrder(const kelm::gui::wx::FontFaceModel& names)
{
    // The policy hands over rows of the proxy's source, which are mapped to the name list before
    // use. The lambda keeps a reference, so the list must outlive the policy.
    return [&names](const kelm::Model& source, std::uint32_t a, std::uint32_t b) {
        const kelm::ModelIndex ia = source.mapToModel(source.index(static_cast<int>(a), 0, kelm::ModelIndex::invalid()), &names);
        const kelm::ModelIndex ib = source.mapToModel(source.index(static_cast<int>(b), 0, kelm::ModelIndex::invalid()), &names);
        // Rows outside the list sort before valid ones, and two such rows count as equal, which
        // keeps the ordering consistent.
        if (!names.isValidRow(ia.row()) || !names.isValidRow(ib.row()))
            return names.isValidRow(ia.row()) < names.isValidRow(ib.row());
        return setuppanels::faceNameLess(names.rowAt(ia.row()), names.rowAt(ib.row()));
    };
}

std::vector<kelm::String> sortedNamesOf(kelm::ModelProxySort& sorted)
{
    std::vector<kelm::String> names;
    const int rows = sorted.rowCount(kelm::ModelIndex::invalid());
    names.reserve(static_cast<std::size_t>(rows));
    for (int row = 0; row < rows; ++row)
        names.push_back(sorted.displayText(sorted.index(row, 0, kelm::ModelIndex::invalid()), kelm::ValueRole::DisplayText));
    return names;
}

} // namespace

GaugeFontFacesModel& GaugeFontFacesModel::instance()
{
    // Checked before the static below, so a wrong thread cannot be the one that builds the model.
    if (!kelm::IsMainThread())
        throw kelm::InternalException(L"GaugeFontFacesModel::instance: Only expected in main thread");
    static GaugeFontFacesModel model;
    return model;
}

void GaugeFontFacesModel::setInstalledFaceSource(FaceSource source)
{
    installedFaceSource() = std::move(source);
}

// m_order captures m_faces by reference, which works because m_faces is declared, and so built,
// before it.
GaugeFontFacesModel::GaugeFontFacesModel() : m_order(nameOrder(m_faces))
{
    m_sorted.setSortPolicy(&m_order);
    m_sorted.setSort(0, kelm::ModelSortMode::Ascending);
    m_sorted.setSourceModel(&m_faces);
    refresh();
}

void GaugeFontFacesModel::refresh()
{
    const wxBusyCursor busy;
    const FaceSource& source = installedFaceSource();
    const std::vector<kelm::String> system = source ? source() : setuppanels::enumerateInstalledFaces();
    const std::vector<kelm::String> names = setuppanels::mergedFaceNames(system, fontRegistrar()->faceNames());
    m_faces.rows().assign(names.begin(), names.end());
    // The rows were replaced behind the model's back; without the reset the sorted view would keep
    // its old order and count.
    m_faces.emitReset();
}

std::vector<kelm::String> GaugeFontFacesModel::sortedNames()
{
    return sortedNamesOf(m_sorted);
}

bool GaugeFontFacesModel::contains(const kelm::String& face) const
{
    const auto& rows = m_faces.rows();
    return std::find(rows.begin(), rows.end(), face) != rows.end();
}

EmbeddedFontFacesModel::EmbeddedFontFacesModel() : m_order(nameOrder(m_faces))
{
    m_sorted.setSortPolicy(&m_order);
    m_sorted.setSort(0, kelm::ModelSortMode::Ascending);
    m_sorted.setSourceModel(&m_faces);
}

void EmbeddedFontFacesModel::setSetup(std::shared_ptr<Setup> setup)
{
    m_setup = std::move(setup);
    refresh();
}

void EmbeddedFontFacesModel::refresh()
{
    // m_rows and the names are refilled together in the same order, because rowOfSorted uses a row
    // of one as an index into the other. Without a setup both end up empty.
    m_rows = m_setup ? embeddedFontFaces(*m_setup) : std::vector<EmbeddedFontFace>();
    auto& names = m_faces.rows();
    names.clear();
    for (const EmbeddedFontFace& row : m_rows)
        names.push_back(row.name);
    m_faces.emitReset();
}

// The pointer leads into m_rows, so it holds only until the next refresh or setSetup.
const EmbeddedFontFace* EmbeddedFontFacesModel::rowOfSorted(int sortedRow)
{
    if (sortedRow < 0 || sortedRow >= m_sorted.rowCount(kelm::ModelIndex::invalid()))
        return nullptr;
    const kelm::ModelIndex index =
        m_sorted.mapToModel(m_sorted.index(sortedRow, 0, kelm::ModelIndex::invalid()), &m_faces);
    // Tested against m_rows, the vector indexed below, and not against the name list.
    if (!index.isValid() || index.row() < 0 || static_cast<std::size_t>(index.row()) >= m_rows.size())
        return nullptr;
    return &m_rows[static_cast<std::size_t>(index.row())];
}
