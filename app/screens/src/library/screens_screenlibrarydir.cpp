#include "library/screens_screenlibrarydir.h"

#include "catalogue/setup_displaytypes.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "cache/kelm_cachecontext.h"
#include "gui/app/kelm_gui_wx_directorywatcher.h"
#include "system/kelm_asyncservice.h"
#include "system/kelm_fileinfo.h"
#include "system/kelm_scanfolder.h"

#include <algorithm>
#include <cwctype>
#include <exception>
#include <utility>

namespace {

kelm::String lowered(const kelm::String& text)
{
    kelm::String low = text;
    std::transform(low.begin(), low.end(), low.begin(), [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    return low;
}

bool isScreenPackage(const kelm::String& path)
{
    const kelm::String suffix = L"." + lowered(singleScreenExtension());
    const kelm::String low = lowered(path);
    return low.size() >= suffix.size() && low.compare(low.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

ScreenLibrarySourceDir::ScreenLibrarySourceDir(kelm::CacheContext* cacheContext, kelm::String folder, bool recursive)
    : m_cacheContext(cacheContext), m_folder(std::move(folder)), m_recursive(recursive ? 1 : 0),
      m_watcher(std::make_unique<kelm::DirectoryWatcherThread>())
{
    // The whole subtree is watched, also when only the folder is listed.
    m_watcher->watchFolder(
        m_folder,
        [this](const kelm::String&) {
            // Called from the event loop: a stopped service (shutting down) lists nothing.
            try {
                load();
            } catch (const std::exception&) {
            }
        },
        this, true);
}

ScreenLibrarySourceDir::~ScreenLibrarySourceDir()
{
    if (m_listing)
        *m_listing = false;
    m_entries.clear();
    m_watcher.reset();
}

void ScreenLibrarySourceDir::load()
{
    if (m_listing)
        *m_listing = false;
    m_listing = std::make_shared<std::atomic<bool>>(true);
    if (m_cacheContext == nullptr)
        return;
    m_cacheContext->service1()->asyncPostHandler(
        [folder = m_folder, recursive = m_recursive != 0, flag = m_listing] {
            return listFiles(folder, recursive, *flag);
        },
        [this](const std::optional<std::vector<kelm::String>>& paths) { onFileListLoaded(paths); }, this);
}

std::optional<std::vector<kelm::String>> ScreenLibrarySourceDir::listFiles(const kelm::String& folder, bool recursive,
                                                                           const std::atomic<bool>& keepGoing)
{
    const kelm::String patterns = setupOpenFilter() + L";*." + singleScreenExtension();
    std::vector<kelm::String> paths;
    try {
        // A folder that cannot be listed lists nothing.
        kelm::ScanFolder(folder, patterns, paths, recursive, &keepGoing);
    } catch (const std::exception&) {
        paths.clear();
    }
    if (!keepGoing)
        return std::nullopt;
    std::vector<std::pair<kelm::String, kelm::String>> keyed;
    keyed.reserve(paths.size());
    for (kelm::String& path : paths) {
        kelm::String key = lowered(path);
        keyed.emplace_back(std::move(key), std::move(path));
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        const bool packageA = isScreenPackage(a.first);
        const bool packageB = isScreenPackage(b.first);
        if (packageA != packageB)
            return packageA;
        return a.first < b.first;
    });
    std::vector<kelm::String> sorted;
    sorted.reserve(keyed.size());
    for (auto& entry : keyed)
        sorted.push_back(std::move(entry.second));
    return sorted;
}

void ScreenLibrarySourceDir::onFileListLoaded(const std::optional<std::vector<kelm::String>>& paths)
{
    if (!paths)
        return;
    for (const kelm::String& path : *paths)
        loadFile(path);
    std::erase_if(m_entries, [&](const SourcePlaceholder& entry) {
        return std::find(paths->begin(), paths->end(), entry.path) == paths->end();
    });
    recount();
}

void ScreenLibrarySourceDir::loadFile(const kelm::String& path)
{
    std::uint64_t modified = 0;
    std::uint32_t generation = 0;
    for (const SourcePlaceholder& entry : m_entries) {
        if (entry.path == path) {
            modified = entry.modified;
            generation = entry.cacheGeneration;
            break;
        }
    }
    if (m_cacheContext == nullptr)
        return;
    kelm::CacheContext* const cache = m_cacheContext;
    m_cacheContext->service1()->asyncPostHandler(
        [cache, path, modified, generation] {
            SourcePlaceholder placeholder;
            placeholder.path = path;
            try {
                const std::uint64_t now = kelm::ReadFileTime(path);
                const std::uint32_t current = cache->generation();
                if (current == generation && modified != 0 && modified == now) {
                    // Unchanged: nothing to replace.
                    placeholder.path.clear();
                    return placeholder;
                }
                placeholder.modified = now;
                placeholder.cacheGeneration = current;
                placeholder.source = std::make_shared<ScreenLibrarySourceFile>(cache, path);
                // Its own look-up queues behind this check on the same worker.
                placeholder.source->load();
            } catch (const std::exception&) {
                placeholder.source.reset();
                placeholder.failed = true;
            }
            return placeholder;
        },
        [this](const SourcePlaceholder& placeholder) { onFileLoaded(placeholder); }, this);
}

void ScreenLibrarySourceDir::connectSource(const std::shared_ptr<ScreenLibrarySourceFile>& source)
{
    const ScreenLibrarySourceFile* const key = source.get();
    source->itemChanged.connect(this, [this, key](int row) { onSourceItemChanged(key, row); });
    source->itemsChanged.connect(this, [this] { recount(); });
}

void ScreenLibrarySourceDir::onFileLoaded(const SourcePlaceholder& placeholder)
{
    const auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                    [&](const SourcePlaceholder& entry) { return entry.path == placeholder.path; });
    if (found == m_entries.end()) {
        if (!placeholder.source)
            return;
        // Connected here, on the GUI thread, before any of its deliveries: those complete
        // behind this check.
        connectSource(placeholder.source);
        m_entries.push_back(placeholder);
        recount();
        return;
    }
    if (placeholder.source) {
        connectSource(placeholder.source);
        *found = placeholder;
    } else if (placeholder.failed) {
        m_entries.erase(found);
    }
    recount();
}

void ScreenLibrarySourceDir::recount()
{
    m_counts.clear();
    std::uint64_t total = 0;
    for (const SourcePlaceholder& entry : m_entries) {
        total += entry.source ? static_cast<std::uint64_t>(entry.source->itemCount()) : 0;
        m_counts.push_back(total);
    }
    itemsChanged.emit();
}

void ScreenLibrarySourceDir::onSourceItemChanged(const ScreenLibrarySourceFile* source, int row)
{
    for (std::size_t k = 0; k < m_entries.size(); ++k) {
        if (m_entries[k].source.get() != source)
            continue;
        if (k > 0 && k <= m_counts.size())
            row += static_cast<int>(m_counts[k - 1]);
        itemChanged.emit(row);
        return;
    }
}

int ScreenLibrarySourceDir::itemCount() const
{
    return m_counts.empty() ? 0 : static_cast<int>(m_counts.back());
}

std::shared_ptr<ScreenLibraryItem> ScreenLibrarySourceDir::getItem(int index) const
{
    if (index < 0)
        return {};
    const auto position = static_cast<std::uint64_t>(index);
    const auto found = std::upper_bound(m_counts.begin(), m_counts.end(), position);
    if (found == m_counts.end())
        return {};
    const SourcePlaceholder& entry = m_entries[static_cast<std::size_t>(found - m_counts.begin())];
    const std::uint64_t count = entry.source ? static_cast<std::uint64_t>(entry.source->itemCount()) : 0;
    if (*found < count || position < *found - count)
        throw kelm::InternalException(kelm::translate(L"Unexpected prior count in ScreenLibrarySourceDir::getItem"));
    return entry.source->getItem(static_cast<int>(position - (*found - count)));
}

int ScreenLibrarySourceDir::indexOf(const ScreenLibraryItem* item) const
{
    for (std::size_t k = 0; k < m_entries.size() && k < m_counts.size(); ++k) {
        if (!m_entries[k].source)
            continue;
        const int row = m_entries[k].source->indexOf(item);
        if (row >= 0)
            return row + (k > 0 ? static_cast<int>(m_counts[k - 1]) : 0);
    }
    return -1;
}

int ScreenLibrarySourceDir::rowFromPageId(std::uint16_t) const
{
    throw kelm::InternalException(kelm::translate(L"Unexpected: ScreenLibrarySourceDir::rowFromPageId"));
}

std::uint16_t ScreenLibrarySourceDir::pageIdFromRow(int) const
{
    throw kelm::InternalException(kelm::translate(L"Unexpected: ScreenLibrarySourceDir::pageIdFromRow"));
}
