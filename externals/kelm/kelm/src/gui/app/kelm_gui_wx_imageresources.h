// The application's packed images by kind ("png", "svg") and file name ("calculate.png",
// "dark-calculate.png"), each name with its entries by scale percent. The bytes are views of
// data that outlives the collection: the packed resources are static arrays.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelm::gui::wx {

struct ImageResourceEntry
{
    int scale = 100;
    std::span<const std::uint8_t> bytes;
};

struct ImageResourceRecord
{
    std::string kind;
    std::string fileName;
    int scale = 100;
    std::span<const std::uint8_t> bytes;
};

class ImageResourceCollection
{
public:
    // Files the record under its kind and file name, adding or replacing that scale.
    void add(const ImageResourceRecord& record);
    // The entries sorted by ascending scale; null when the name has none.
    const std::vector<ImageResourceEntry>* find(std::string_view kind, std::string_view name) const;
    // The entry of that scale, else the next larger, else the largest; null when none.
    const ImageResourceEntry* find(std::string_view kind, std::string_view name, int scale) const;
    bool empty() const noexcept { return m_kinds.empty(); }
    void clear() noexcept { m_kinds.clear(); }

private:
    using Names = std::map<std::string, std::vector<ImageResourceEntry>, std::less<>>;
    std::map<std::string, Names, std::less<>> m_kinds;
};

} // namespace kelm::gui::wx
