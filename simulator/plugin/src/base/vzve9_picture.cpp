#include "base/vzve9_picture.h"

#include <algorithm>
#include <array>

namespace vzve9 {

namespace {

// As many as a setup can have channels. A plain table: the firmware's managers, which own
// the pictures, are torn down when the library unloads, after any table with a destructor
// of its own could already be gone.
constexpr std::size_t MaxPictures = 0x7FFF;

struct Announced
{
    std::array<const Picture*, MaxPictures> pictures;
    std::size_t count;
};
static_assert(std::is_trivially_destructible_v<Announced>);

Announced g_announced{};

const Picture** find(const Picture* picture) noexcept
{
    const auto end = g_announced.pictures.begin() + static_cast<std::ptrdiff_t>(g_announced.count);
    const auto at = std::find(g_announced.pictures.begin(), end, picture);
    return at == end ? nullptr : &*at;
}

}   // namespace

bool announcePicture(const Picture* picture) noexcept
{
    if (!picture)
        return false;
    if (find(picture))
        return true;
    if (g_announced.count >= MaxPictures)
        return false;
    g_announced.pictures[g_announced.count++] = picture;
    return true;
}

void withdrawPicture(const Picture* picture) noexcept
{
    const Picture** at = picture ? find(picture) : nullptr;
    if (!at)
        return;
    *at = g_announced.pictures[--g_announced.count];
}

const Picture* asPicture(const void* data) noexcept
{
    if (!data)
        return nullptr;
    const Picture** at = find(static_cast<const Picture*>(data));
    return at ? *at : nullptr;
}

}   // namespace vzve9
