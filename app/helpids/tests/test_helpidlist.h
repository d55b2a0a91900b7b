// The identifier list as the tests read it: the X-macro rows the tables are made from, walked
// once more, each row with the names of the tables it stands in and the handle the tables hold
// for it. Each table row opens a generic lambda over its own record, so a row reaches its
// handle by the member name it gives.
#pragma once

#include "helpids_tables.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace helpids_test {

struct ListedId
{
    std::string identifier;
    std::string tablePath;   // the enclosing tables' names joined by "/"; empty at the root
    std::string member;
    const kelm::HelpIdData* handle = nullptr;
};

inline const std::vector<ListedId>& listedIds()
{
    static const std::vector<ListedId> rows = [] {
        std::vector<ListedId> out;
        std::vector<std::string> path;
        const auto joinedPath = [&path] {
            std::string text;
            for (const std::string& name : path)
                text += (text.empty() ? "" : "/") + name;
            return text;
        };
        [&](const auto& table) {
#define HELPIDS_ID(member, identifier) out.push_back({identifier, joinedPath(), #member, table.member});
#define HELPIDS_TABLE(name) [&](const auto& table) { path.push_back(#name);
#define HELPIDS_END(name) path.pop_back(); }(table.name);
#include "helpids_list.inc"
#undef HELPIDS_ID
#undef HELPIDS_TABLE
#undef HELPIDS_END
        }(app::helpIds());
        return out;
    }();
    return rows;
}

inline bool isListed(std::string_view identifier)
{
    return std::any_of(listedIds().begin(), listedIds().end(),
                       [&](const ListedId& row) { return row.identifier == identifier; });
}

} // namespace helpids_test
