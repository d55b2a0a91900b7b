// The two lists of font faces the font pickers offer: the faces installed for the designer
// (the system's faces and those of the fonts setups embed, one list for the process) and the
// faces a setup embeds. Both are lists of names drawn by FontFaceTraits, each seen through a
// proxy that sorts the names.
#pragma once

#include "fonts/setup_embeddedfontfaces.h"

#include "base/kelm_string.h"
#include "gui/grid/kelm_gui_wx_fontfacetraits.h"
#include "model/kelm_modelproxysort.h"
#include "model/kelm_modelsort.h"

#include <functional>
#include <memory>
#include <vector>

class Setup;

namespace setuppanels {

// The order of the face lists: without regard to case, ties by code units.
bool faceNameLess(const kelm::String& a, const kelm::String& b);

// The system's faces followed by the registered ones, each name once (exact comparison), in
// the order first given.
std::vector<kelm::String> mergedFaceNames(const std::vector<kelm::String>& system,
                                          const std::vector<kelm::String>& registered);

// The toolkit's enumeration of the installed faces for the system encoding, fixed-width and
// proportional alike.
std::vector<kelm::String> enumerateInstalledFaces();

} // namespace setuppanels

class GaugeFontFacesModel
{
public:
    // Lists the system's installed faces.
    using FaceSource = std::function<std::vector<kelm::String>()>;

    // Made and filled on first use. kelm::InternalException "GaugeFontFacesModel::instance:
    // Only expected in main thread" from any other thread.
    static GaugeFontFacesModel& instance();
    // Replaces the enumeration (null: the toolkit's again) for the next refresh.
    static void setInstalledFaceSource(FaceSource source);

    // Fills the list again, under the busy cursor: the installed faces and the face names of
    // the fonts the registrar holds.
    void refresh();

    // The names in the order found; the sorted view shows them.
    kelm::gui::wx::FontFaceModel& faces() noexcept { return m_faces; }
    kelm::ModelProxySort& sorted() noexcept { return m_sorted; }
    // The names in sorted order.
    std::vector<kelm::String> sortedNames();
    // Exact, case-sensitive.
    bool contains(const kelm::String& face) const;

private:
    GaugeFontFacesModel();

    kelm::gui::wx::FontFaceModel m_faces;
    kelm::ModelSortPolicyGenericFixed m_order;
    kelm::ModelProxySort m_sorted;
};

class EmbeddedFontFacesModel
{
public:
    EmbeddedFontFacesModel();

    // Keeps the setup (null: none) and refreshes.
    void setSetup(std::shared_ptr<Setup> setup);
    const std::shared_ptr<Setup>& setup() const noexcept { return m_setup; }
    // Walks the setup's embedded faces again.
    void refresh();

    kelm::gui::wx::FontFaceModel& faces() noexcept { return m_faces; }
    kelm::ModelProxySort& sorted() noexcept { return m_sorted; }
    // Row for row of faces(): each row's face item, font item and position.
    const std::vector<EmbeddedFontFace>& rows() const noexcept { return m_rows; }
    // The row of a row of the sorted view; null outside it.
    const EmbeddedFontFace* rowOfSorted(int sortedRow);

private:
    std::shared_ptr<Setup> m_setup;
    kelm::gui::wx::FontFaceModel m_faces;
    std::vector<EmbeddedFontFace> m_rows;
    kelm::ModelSortPolicyGenericFixed m_order;
    kelm::ModelProxySort m_sorted;
};
