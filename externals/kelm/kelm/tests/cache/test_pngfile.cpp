#include "cache/kelm_pngfile.h"

#include <gtest/gtest.h>

#include <wx/image.h>

#include <thread>
#include <vector>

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

// Export jobs and the locked-setup saver ensure the handlers from their own threads; the first
// registrations may meet there, and each format must still be listed once.
TEST(ImageHandlers, FirstRegistrationsFromSeveralThreadsAddEachFormatOnce)
{
    wxImage::CleanUpHandlers();
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([i] {
            if (i % 2 == 0)
                kelm::EnsureImageHandlers();
            else
                kelm::EnsurePngHandler();
        });
    for (std::thread& thread : threads)
        thread.join();
    kelm::EnsureImageHandlers();
    EXPECT_EQ(handlerCount(), 4U);
    for (const wxBitmapType type : {wxBITMAP_TYPE_PNG, wxBITMAP_TYPE_JPEG, wxBITMAP_TYPE_GIF, wxBITMAP_TYPE_BMP})
        EXPECT_NE(wxImage::FindHandler(type), nullptr) << type;
}
