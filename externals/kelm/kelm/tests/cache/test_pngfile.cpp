#include "cache/kelm_pngfile.h"

#include <gtest/gtest.h>

#include <wx/image.h>

namespace {

std::size_t handlerCount()
{
    return wxImage::GetHandlers().GetCount();
}

} // namespace

TEST(ImageHandlers, EnsureRegistersEachReadFormatOnce)
{
    kelm::EnsureImageHandlers();
    for (const wxBitmapType type : {wxBITMAP_TYPE_PNG, wxBITMAP_TYPE_JPEG, wxBITMAP_TYPE_GIF, wxBITMAP_TYPE_BMP})
        EXPECT_NE(wxImage::FindHandler(type), nullptr) << type;
    // A second caller (start-up after a worker's export, say) must not add duplicates.
    const std::size_t count = handlerCount();
    kelm::EnsureImageHandlers();
    kelm::EnsurePngHandler();
    EXPECT_EQ(handlerCount(), count);
}
