/*
 * Supplies the library's entries: the record and picture of a page in an open setup, and a fixed
 * entry that stands for all screens. refresh() copies what the page says into the record, and
 * name, tool tip and info() are answered from there, so they follow an edit once refresh() has run
 * again. Pictures take another path: getThumbnail() settles a height, looks in the source's cache
 * and on a miss scales what fullImage() gets from the page. The page is held weakly, so its
 * methods lock it first and have an answer ready for when it is gone.
 */
#include "library/screens_screenlibraryitem.h"

#include "library/screens_screenlibrarysource.h"

#include "catalogue/setup_displaydefinition.h"
#include "document/setup_setup.h"
#include "screens/setup_screen.h"
#include "screens/setup_librarypageassignment.h"
#include "screens/setup_screenimage.h"
#include "screens/setup_screenpage.h"
#include "screens/setup_screenpreviewmodel.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "cache/kelm_cachecontext.h"
#include "data/kelm_archive.h"
#include "data/kelm_colourrgba.h"
#include "gui/icons/kelm_gui_svgdocument.h"
#include "system/kelm_path.h"

#include <algorithm>
#include <string>

namespace {

// The asterisk of the "All Screens" picture, in a 24 × 24 box.
constexpr const char* AllScreensPath =
    "m 10.198857,3.6173535 v 6.191582 L 4.3082515,7.8993065 3.1982325,11.320107 c 1.959812,0.64071 3.919562,1.281498 "
    "5.879375,1.922207 l -3.636426,5.010587 c 0.974215,0.709895 1.948402,1.419849 2.922617,2.129745 1.212077,-1.669974 "
    "2.4238995,-3.339714 3.6359765,-5.009687 1.212092,1.669994 2.424334,3.339694 3.636425,5.009687 0.974216,-0.709896 "
    "1.948402,-1.419851 2.922618,-2.129745 l -3.636875,-5.010587 5.879824,-1.922207 C 20.431716,10.17975 "
    "20.061798,9.0396625 19.691747,7.8993065 l -5.890605,1.909629 v -6.191582 z";
// Serves both as the view box of the path and as the picture size fullImage() asks for before a
// thumbnail has been drawn.
constexpr int AllScreensBox = 24;
constexpr unsigned char AllScreensGround = 34;
constexpr unsigned char AllScreensMark = 51;

// fileName() returns a reference, so the empty text has to outlive the call; a static does.
const kelm::String& emptyText()
{
    static const kelm::String empty;
    return empty;
}

// The file's name without any of its extensions.
kelm::String bareFileName(const kelm::String& path)
{
    kelm::String name = kelm::FileNameOf(path);
    // The search starts at the second character, so a name such as ".dash" keeps its leading dot.
    // The first dot found ends the name: "pump.v2.bin" becomes "pump".
    const std::size_t dot = name.find(L'.', 1);
    if (dot != kelm::String::npos)
        name = name.substr(0, dot);
    return name;
}

wxSize screenSizeOf(const Setup& setup)
{
    const DisplayDefinition& display = setup.displayDefinition();
    return {static_cast<int>(display.width), static_cast<int>(display.height)};
}

} // namespace

void ScreenInfo::serialize(kelm::Archive& archive)
{
    archive.serializeAttribute(L"page", page);
    {
        // The inner block ends the attribute scope before the next attribute is handled. If
        // beginAttribute() answers false, imageHash is left as it is.
        const kelm::ArchiveAttributeScope scope(archive);
        if (archive.beginAttribute(L"image_hash"))
            archive.serializeValue(imageHash);
    }
    archive.serializeAttribute(L"name", name);
    archive.serializeAttribute(L"favourite", favourite);
    archive.serializeAttribute(L"enabled", enabled);
    archive.serializeAttribute(L"used", used);
    archive.serializeAttribute(L"is_default", isDefault);
    archive.serializeAttribute(L"has_events", hasEvents);
    archive.serializeChild(L"comment", comment);
    archive.serializeChild(L"tags", tags);
}

bool ScreenLibraryItem::isSpecialScreen() const
{
    // The cast wraps 0 round to 65535, so one comparison covers both ends: 1 gives 0 and 100 gives
    // 99, both ordinary, while 0 and 101 (which gives 100) are special.
    return static_cast<std::uint16_t>(screenNumber() - 1) > 99;
}

// ---- ScreenLibraryItemSetup

ScreenLibraryItemSetup::ScreenLibraryItemSetup(ScreenLibrarySourceSetupBase& source,
                                               const std::shared_ptr<ScreenPage>& page)
    : m_source(&source), m_page(page)
{
    // refresh() reads m_source and m_page, so it can run only after the initialisers. Called from
    // the constructor, it is this class's own version that runs.
    refresh();
    // Built once and not touched by refresh(); thumbnailKey() appends to it. A source "7" and page
    // 12 give "7:12:", and a null page counts as number 0.
    m_keyPrefix = source.sourceId() + ":" + std::to_string(page ? page->number() : 0) + ":";
}

std::shared_ptr<ScreenPage> ScreenLibraryItemSetup::livePage() const
{
    std::shared_ptr<ScreenPage> page = m_page.lock();
    // A page whose item left the setup is gone, even while the screen still holds it.
    Screen* const screen = page ? page->screen() : nullptr;
    // The screen is asked which item it now has under this page's number; another item, or none,
    // means the page is no longer live. A page without a screen skips the test and passes.
    if (screen != nullptr && screen->page(page->number()).get() != page->pageItem().get())
        return nullptr;
    return page;
}

std::uint16_t ScreenLibraryItemSetup::screenNumber() const
{
    // Locks the page directly instead of going through livePage(), so a page that has left the
    // setup but still exists reports its own number. Once it is destroyed, the number last
    // recorded is used.
    const std::shared_ptr<ScreenPage> page = m_page.lock();
    return page ? page->number() : m_info.page;
}

const kelm::String& ScreenLibraryItemSetup::fileName() const
{
    return m_source->fileName();
}

void ScreenLibraryItemSetup::refresh()
{
    const std::shared_ptr<ScreenPage> page = livePage();
    // Leaving here keeps the previous record whole, so the entry can still show its name and tags
    // after its page has gone.
    if (!page || !page->pageItem())
        return;
    SetupItemImpl& item = *page->pageItem();
    m_info.name = page->screen() != nullptr ? page->screen()->pageDisplayName(item) : page->name();
    // In a single-screen source an unnamed page takes the file's name, replacing the display name
    // set just above. This must therefore come after that assignment.
    if (!item.hasValue(VID_NAME) && m_source->isSingleScreen())
        m_info.name = bareFileName(m_source->fileName());
    m_info.page = page->number();
    m_info.tags = item.getString(VID_TAGS);
    m_info.comment = item.getString(VID_COMMENT);
    m_info.favourite = page->isFavourite();
    m_info.enabled = page->isEnabled();
    m_info.used = page->isInUse();
    m_info.isDefault = page->isDefaultPage();
    m_info.hasEvents = page->hasKeypadEvents();
}

kelm::String ScreenLibraryItemSetup::toolTip() const
{
    kelm::String tags = m_info.tags;
    // Searching on from at + 2 steps over the ", " just put in. With "a;b;c" the first hit at 1
    // gives "a, b;c", the search resumes at 3, finds 4 and ends with "a, b, c".
    for (std::size_t at = tags.find(L';'); at != kelm::String::npos; at = tags.find(L';', at + 2))
        tags.replace(at, 1, L", ");
    const kelm::String tagsLine =
        tags.empty() ? kelm::String(kelm::translate(L"none")) : kelm::String(kelm::translate(L"Tags: %0").arg(tags));
    return m_info.name + L"\n" + tagsLine + L"\n" + m_info.comment;
}

bool ScreenLibraryItemSetup::isDefaultPage() const
{
    const std::shared_ptr<ScreenPage> page = livePage();
    return page && page->isDefaultPage();
}

bool ScreenLibraryItemSetup::isSpecialScreen() const
{
    const std::shared_ptr<ScreenPage> page = livePage();
    // Without a live page there is nothing to ask, and the screen counts as special. The base
    // class's rule on the number is not used here.
    return !page || page->isSpecialScreen();
}

void ScreenLibraryItemSetup::assignTo(ScreenPage& target)
{
    const std::shared_ptr<ScreenPage> page = livePage();
    // A page that is no longer live makes this a silent no-op: the target stays unchanged and the
    // caller is not told.
    if (!page || !page->pageItem())
        return;
    LibraryPageAssignment(page->pageItem(), target).run();
}

wxImage ScreenLibraryItemSetup::fullImage()
{
    const std::shared_ptr<ScreenPage> page = livePage();
    const std::shared_ptr<Setup>& setup = m_source->setup();
    if (!page || !setup)
        return {};
    // This comes before the renderer is fetched, so setups of this kind give a picture even where
    // the source has no screen image.
    if (setup->setupKind() == 2)
        return page->thumbnail();
    ScreenImage* const image = m_source->screenImage();
    if (image == nullptr)
        return {};
    // The library draws pages as the display shows them, without the editor's overlays.
    image->renderer().setHideOverlay(true);
    // The image comes from the source, not from this item, so it is marked stale before drawing
    // and nothing drawn earlier is relied on. The pixels are copied out once render() has
    // returned.
    image->invalidate();
    image->render(*page);
    return image->bitmap().toImage();
}

std::string ScreenLibraryItemSetup::thumbnailKey(int height) const
{
    // Prefix "7:12:", revision 3 and height 120 give "7:12:3:120". A new revision thus leads to a
    // new key, and older entries are simply no longer asked for. The width is left out because it
    // follows from the height and the screen's proportion.
    const std::shared_ptr<ScreenPage> page = m_page.lock();
    return m_keyPrefix + std::to_string(page ? page->revision() : 0) + ":" + std::to_string(height);
}

bool ScreenLibraryItemSetup::getThumbnail(wxBitmap& out, const wxSize& size)
{
    // Both sides must be 0 for the native picture, which bypasses the cache in both directions.
    if (size.GetWidth() == 0 && size.GetHeight() == 0) {
        const wxImage image = fullImage();
        out = image.IsOk() ? wxBitmap(image) : wxBitmap();
        return out.IsOk();
    }
    const std::shared_ptr<Setup>& setup = m_source->setup();
    // Checked before the cache is asked, so a page that has left the setup shows no picture even
    // if one is still stored under its key.
    if (!setup || !livePage()) {
        out = wxBitmap();
        return false;
    }
    const int height = thumbnailHeight(size, screenSizeOf(*setup));
    const std::string key = thumbnailKey(height);
    kelm::CacheContext* const cache = m_source->cacheContext();
    if (cache != nullptr) {
        // A miss leaves an invalid bitmap in out, which is overwritten below in either case.
        out = cache->cachedBitmap(key);
        if (out.IsOk())
            return true;
    }
    const wxImage scaled = scaledToHeight(fullImage(), height);
    out = scaled.IsOk() ? wxBitmap(scaled) : wxBitmap();
    // As failures are not stored, the next request for the same key tries to draw the picture
    // again.
    if (out.IsOk() && cache != nullptr)
        cache->cacheBitmap(key, out);
    return out.IsOk();
}

// ---- ScreenLibraryItemAllScreens

ScreenLibraryItemAllScreens::ScreenLibraryItemAllScreens(std::shared_ptr<Setup> setup) : m_setup(std::move(setup))
{
    // These fields are set once, as refresh() updates only hasEvents. With enabled set, the tile
    // renderer lays no grey veil over this entry.
    m_info.page = 0;
    m_info.name = kelm::translate(L"All Screens");
    m_info.enabled = true;
    m_info.used = true;
    refresh();
}

const kelm::String& ScreenLibraryItemAllScreens::fileName() const
{
    return emptyText();
}

bool ScreenLibraryItemAllScreens::getThumbnail(wxBitmap& out, const wxSize& size)
{
    // IsOk() is asked first because an invalid bitmap has no size to compare. Views that alternate
    // between two sizes cause a redraw at each change.
    if (!m_thumbnail.IsOk() || m_thumbnail.GetSize() != size)
        m_thumbnail = allScreensThumbnail(size);
    out = m_thumbnail;
    return true;
}

void ScreenLibraryItemAllScreens::assignTo(ScreenPage& /*target*/)
{
    throw kelm::Exception(kelm::translate(L"Invalid request"));
}

wxImage ScreenLibraryItemAllScreens::fullImage()
{
    wxBitmap bitmap;
    // Asking for the size already held reuses the kept picture instead of replacing it with one of
    // another size.
    getThumbnail(bitmap, m_thumbnail.IsOk() ? m_thumbnail.GetSize() : wxSize(AllScreensBox, AllScreensBox));
    return bitmap.IsOk() ? bitmap.ConvertToImage() : wxImage();
}

void ScreenLibraryItemAllScreens::refresh()
{
    // Cleared first, so a missing setup, screen or page 0 leaves false and not the answer of an
    // earlier call.
    m_info.hasEvents = false;
    if (!m_setup)
        return;
    if (Screen* const screen = screenOf(*m_setup))
        if (const std::shared_ptr<ScreenPage> page = screen->screenPage(0))
            m_info.hasEvents = page->hasKeypadEvents();
}

// ---- shared pieces

int thumbnailHeight(const wxSize& requested, const wxSize& screen)
{
    int height = requested.GetHeight();
    if (requested.GetWidth() >= 0 && screen.GetWidth() > 0) {
        // The height at which the picture fills the requested width, multiplied in 64 bits so that
        // large sizes don't overflow. On an 800 × 480 screen a width of 200 gives 200 * 480 / 800
        // = 120. A negative width sets no limit.
        const int limit = static_cast<int>(static_cast<long long>(requested.GetWidth()) * screen.GetHeight() /
                                           screen.GetWidth());
        // With that limit of 120, a requested height of 150 or −1 becomes 120, while 100 stays.
        if (height < 0 || height >= limit)
            height = limit;
    }
    // With neither side given (−1 × −1) the height is still negative here and becomes the screen's
    // own.
    if (height <= 0)
        height = screen.GetHeight();
    return std::min(height, screen.GetHeight());
}

wxBitmap allScreensThumbnail(const wxSize& size)
{
    const int width = size.GetWidth();
    const int height = size.GetHeight();
    if (width <= 0 || height <= 0)
        return {};
    // The pixels are left uncleared because the fill below sets them all, three bytes each. The
    // same value in each byte makes a grey.
    wxImage image(width, height, false);
    std::fill_n(image.GetData(), static_cast<std::size_t>(width) * height * 3, AllScreensGround);
    kelm::gui::wx::SvgDocument mark;
    mark.setViewBox(0.0, 0.0, AllScreensBox, AllScreensBox);
    mark.addPath(AllScreensPath, kelm::ColourRgba<unsigned char>{AllScreensMark, AllScreensMark, AllScreensMark, 255});
    // The square is as high as the picture and centred across it: 200 × 120 gives x = 40 and a
    // side of 120.
    const kelm::gui::wx::SvgRect square{(width - height) / 2.0, 0.0, static_cast<double>(height),
                                        static_cast<double>(height)};
    // Draws straight into the image's own buffer. wxImage stores rows without padding, so one row
    // is width * 3 bytes.
    mark.draw(image.GetData(), static_cast<unsigned>(width), static_cast<unsigned>(height), width * 3,
              kelm::gui::wx::SvgDocument::PixelLayout::Rgb24, square);
    return wxBitmap(image, 24);
}
