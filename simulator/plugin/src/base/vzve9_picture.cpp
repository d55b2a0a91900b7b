#include "base/vzve9_picture.h"

#include <algorithm>
#include <new>
#include <vector>

namespace vzve9 {

namespace {

// One entry per bitmap channel of the loaded setup: a few hundred at most, so a plain list.
std::vector<const Picture*>& announced() noexcept
{
    static std::vector<const Picture*> pictures;
    return pictures;
}

}   // namespace

bool announcePicture(const Picture* picture) noexcept
{
    if (!picture)
        return false;
    std::vector<const Picture*>& pictures = announced();
    if (std::find(pictures.begin(), pictures.end(), picture) != pictures.end())
        return true;
    try {
        pictures.push_back(picture);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void withdrawPicture(const Picture* picture) noexcept
{
    std::vector<const Picture*>& pictures = announced();
    const auto at = std::find(pictures.begin(), pictures.end(), picture);
    if (at == pictures.end())
        return;
    *at = pictures.back();
    pictures.pop_back();
}

const Picture* asPicture(const void* data) noexcept
{
    if (!data)
        return nullptr;
    const std::vector<const Picture*>& pictures = announced();
    const auto at = std::find(pictures.begin(), pictures.end(), static_cast<const Picture*>(data));
    return at == pictures.end() ? nullptr : *at;
}

}   // namespace vzve9
