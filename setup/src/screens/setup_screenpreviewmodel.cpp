/*
 * Keeps a list of rows in step with a screen's page list and draws a row's picture when a view
 * asks for it. setSetup binds a setup, and from then on the screen's two signals drive the model:
 * a changed page list appends rows or rebuilds them, and a changed page announces its row. Those
 * notifications draw nothing; renderPreview compares height, revision and page and replaces only a
 * picture that is out of date. Listeners run inside the emits and may destroy the model, so the
 * loops that announce rows test a guarded pointer between rounds.
 */
#include "screens/setup_screenpreviewmodel.h"

#include "document/setup_setup.h"
#include "graphics/setup_rgb565.h"
#include "screens/setup_screen.h"
#include "screens/setup_screengraphics.h"
#include "screens/setup_screenpage.h"

#include "core/kelm_postsignal.h"
#include "model/kelm_modelindex.h"
#include "model/kelm_modelselection.h"

#include <wx/thread.h>

#include <algorithm>
#include <cmath>
#include <utility>

wxImage scaledToHeight(const wxImage& image, int height)
{
    if (!image.IsOk() || image.GetHeight() <= 0 || height <= 0)
        return {};
    // The width follows the height: 320 x 240 at height 120 gives the factor 0.5 and a picture of
    // 160 x 120.
    const double factor = static_cast<double>(height) / image.GetHeight();
    const double width = std::round(factor * image.GetWidth());
    const double rows = std::round(factor * image.GetHeight());
    // A narrow image can round away to nothing: 1 x 100 at height 20 gives width 0, hence an empty
    // result. The product is formed in double, so a huge size is caught here before the casts to
    // int.
    if (!(width >= 1.0) || !(rows >= 1.0) || width * rows > static_cast<double>(MaxImagePixels))
        return {};
    return image.Scale(static_cast<int>(width), static_cast<int>(rows), wxIMAGE_QUALITY_HIGH);
}

ScreenPreviewModel::ScreenPreviewModel()
{
    flushSignal.connect(this, &ScreenPreviewModel::flushPendingRows);
}

ScreenPreviewModel::~ScreenPreviewModel()
{
    disconnectScreen();
}

Screen* ScreenPreviewModel::screen() const
{
    return m_setup ? screenOf(*m_setup) : nullptr;
}

void ScreenPreviewModel::setSetup(std::shared_ptr<Setup> setup)
{
    if (setup == m_setup)
        return;
    // disconnectScreen finds the screen through m_setup, so it must run before m_setup is
    // replaced; otherwise the old screen would stay connected.
    disconnectScreen();
    clearRows();
    // The renderer was built from the old setup's graphics and display definition. renderPreview
    // makes a new one when it next needs it.
    m_renderer.reset();
    m_setup = std::move(setup);
    if (!m_setup)
        return;
    connectScreen();
    reload();
}

void ScreenPreviewModel::connectScreen()
{
    if (Screen* s = screen()) {
        s->pageChanged.connect(this, &ScreenPreviewModel::onPageChanged);
        s->pagesChanged.connect(this, &ScreenPreviewModel::onPagesChanged);
    }
}

void ScreenPreviewModel::disconnectScreen()
{
    if (Screen* s = screen()) {
        s->pageChanged.disconnectReceiver(this);
        s->pagesChanged.disconnectReceiver(this);
    }
}

// Queued row numbers are left in m_pendingRows; flushPendingRows tests each one against the rows
// that exist by then.
void ScreenPreviewModel::clearRows()
{
    if (rows().empty())
        return;
    const int last = rowCount() - 1;
    rows().clear();
    rowsRemoved.emit(kelm::ModelIndex::invalid(), 0, last);
    emitReset();
}

void ScreenPreviewModel::reload()
{
    clearRows();
    if (Screen* s = screen()) {
        // A listener may drop the model while it is told of a row.
        const kelm::GuardedPtr<ScreenPreviewModel> self(this);
        // The loop runs over its own copy of the numbers, so a listener that changes the screen's
        // page list cannot invalidate the iteration.
        for (const std::uint16_t number : std::vector<std::uint16_t>(s->pageNumbers())) {
            appendPreview(number);
            if (!self)
                return;
        }
    }
}

void ScreenPreviewModel::appendPreview(std::uint16_t number)
{
    auto row = std::make_shared<ScreenPreview>();
    row->pageNumber = number;
    rows().push_back(std::move(row));
    const int index = rowCount() - 1;
    rowsInserted.emit(kelm::ModelIndex::invalid(), index, index);
    emitReset();
}

void ScreenPreviewModel::onPagesChanged()
{
    Screen* s = screen();
    if (s == nullptr)
        return;
    const std::vector<std::uint16_t> numbers = s->pageNumbers();
    // Rows are kept only while they are a prefix of the new list; the list may only grow.
    bool keep = rows().size() <= numbers.size();
    for (std::size_t i = 0; keep && i < rows().size(); ++i)
        keep = rows()[i]->pageNumber == numbers[i];
    // With rows 1, 2 the list 1, 2, 5 keeps both and appends 5, so finished pictures survive. The
    // list 1, 5 differs at the second place and the list 1 is shorter, so both rebuild every row
    // and drop the pictures.
    if (!keep) {
        reload();
        return;
    }
    const kelm::GuardedPtr<ScreenPreviewModel> self(this);
    for (std::size_t i = rows().size(); i < numbers.size() && self; ++i)
        appendPreview(numbers[i]);
}

void ScreenPreviewModel::onPageChanged(std::uint16_t number)
{
    const int row = rowOfPage(number);
    if (!isValidRow(row))
        return;
    queueRow(row);
    emitRowChanged(row);
}

// Collects rows for one later announcement. Calls from other threads are dropped, which leaves the
// queue to the main thread without a lock.
void ScreenPreviewModel::queueRow(std::int32_t row)
{
    if (!wxThread::IsMain())
        return;
    if (std::find(m_pendingRows.begin(), m_pendingRows.end(), row) != m_pendingRows.end())
        return;
    // Only the row that finds the queue empty posts the signal. Changes to rows 2, 5 and 2 again
    // leave 2, 5 in the queue and one posted call.
    const bool first = m_pendingRows.empty();
    m_pendingRows.push_back(row);
    if (first)
        kelm::postSignal(flushSignal);
}

void ScreenPreviewModel::flushPendingRows()
{
    // The queue is emptied before anything is emitted. A row queued by a listener during the loop
    // then finds it empty and posts a new flush, instead of altering the vector being walked.
    const std::vector<std::int32_t> queued = std::exchange(m_pendingRows, {});
    const kelm::GuardedPtr<ScreenPreviewModel> self(this);
    for (const std::int32_t row : queued) {
        if (!self)
            return;
        // Rows may have gone since they were queued.
        if (isValidRow(row))
            emitRowChanged(row);
    }
}

void ScreenPreviewModel::emitRowChanged(int row)
{
    emitChanged(kelm::ModelSelection(index(row, 0, kelm::ModelIndex::invalid())));
}

int ScreenPreviewModel::rowOfPage(int number) const
{
    const auto found = std::find_if(rows().begin(), rows().end(),
                                    [number](const std::shared_ptr<ScreenPreview>& r) { return r->pageNumber == number; });
    return found == rows().end() ? -1 : static_cast<int>(found - rows().begin());
}

std::shared_ptr<ScreenPage> ScreenPreviewModel::pageOfRow(int row) const
{
    Screen* s = screen();
    if (s == nullptr || !isValidRow(row))
        return nullptr;
    // The row stores 32 bits but the screen takes 16. Without the range check 65536 would wrap to
    // page 0 and give the wrong page.
    const std::int32_t number = rowAt(row)->pageNumber;
    if (number < 0 || number > 0xFFFF)
        return nullptr;
    return s->screenPage(static_cast<std::uint16_t>(number));
}

kelm::String ScreenPreviewModel::rowTitle(int row) const
{
    if (!m_setup || !isValidRow(row) || !pageOfRow(row))
        return {};
    return pageTitleOf(*m_setup, static_cast<std::uint16_t>(rowAt(row)->pageNumber));
}

wxImage ScreenPreviewModel::preview(int row) const
{
    return isValidRow(row) ? rowAt(row)->preview : wxImage();
}

void ScreenPreviewModel::renderPreview(int row, int height)
{
    const std::shared_ptr<ScreenPage> page = pageOfRow(row);
    if (!page)
        return;
    ScreenPreview& preview = *rowAt(row);
    // A picture is reused only when all three agree: the height asked for, the page's revision and
    // the page object itself. The weak pointer does not keep a removed page alive; once that page
    // is gone, lock gives null and the picture is made again.
    if (preview.preview.IsOk() && preview.preview.GetHeight() == height && preview.stamp == page->revision()
        && preview.source.lock() == page)
        return;
    if (m_setup->setupKind() == 2) {
        wxImage picture = scaledToHeight(page->thumbnail(), height);
        if (!picture.IsOk())
            return;
        // Thumbnails without transparency get an alpha channel, so pictures stored by this branch
        // have one in every case.
        if (!picture.HasAlpha())
            picture.InitAlpha();
        preview.preview = std::move(picture);
        preview.stamp = page->revision();
        preview.source = page;
        return;
    }
    if (!m_renderer) {
        const std::shared_ptr<ScreenGraphics> graphics = screenGraphicsOf(*m_setup);
        if (!graphics)
            return;
        m_renderer = std::make_unique<ScreenImage>(*graphics);
        m_renderer->resize(m_setup->displayDefinition());
    }
    m_renderer->renderer().setHideOverlay(false);
    // One renderer serves all rows, so what it holds may belong to another page and is invalidated
    // before this page is drawn.
    m_renderer->invalidate();
    m_renderer->render(*page);
    wxImage picture = scaledToHeight(m_renderer->bitmap().toImage(), height);
    // On failure the old picture and its stamp stay together, so a later call still sees that it
    // is out of date and tries again.
    if (!picture.IsOk())
        return;
    preview.preview = std::move(picture);
    preview.stamp = page->revision();
    preview.source = page;
}

kelm::String ScreenPreviewModel::cellText(int row, int column) const
{
    return column == TitleColumn || column == LabelColumn ? rowTitle(row) : kelm::String();
}

kelm::String ScreenPreviewModel::displayText(const kelm::ModelIndex& index, int /*role*/) const
{
    return cellText(index.row(), index.column());
}

int ScreenPreviewModel::columnCount(const kelm::ModelIndex& /*parent*/) const
{
    return LabelColumn + 1;
}
