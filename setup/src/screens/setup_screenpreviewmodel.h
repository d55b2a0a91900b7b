// ScreenPreviewModel: one row per screen page of a setup, in the screen's page order, each
// with a small picture of its page made on demand at the height a view asks for and kept
// until the page changes. The rows follow the screen's page list; changes of single pages
// are announced at once and again, coalesced, from a posted call.
#pragma once

#include "screens/setup_screenimage.h"

#include "base/kelm_string.h"
#include "core/kelm_signal.h"
#include "model/kelm_listmodel.h"

#include <wx/image.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

class Screen;
class ScreenPage;
class Setup;

// One row; shared with whoever holds it.
struct ScreenPreview
{
    std::int32_t pageNumber = 0;
    // Empty until first made.
    wxImage preview;
    // The page's revision when preview was made.
    std::int32_t stamp = 0;
    // The page preview was made of: revisions count per page, so a page that took this
    // number from another may hold the very revision the other was drawn at.
    std::weak_ptr<const ScreenPage> source;
};

class ScreenPreviewModel final : public kelm::RandomAccessModelBase<std::shared_ptr<ScreenPreview>>
{
public:
    // The columns whose cell text is the row's title.
    static constexpr int TitleColumn = 5;
    static constexpr int LabelColumn = 6;

    ScreenPreviewModel();
    ScreenPreviewModel(const ScreenPreviewModel&) = delete;
    ScreenPreviewModel& operator=(const ScreenPreviewModel&) = delete;
    ~ScreenPreviewModel() override;

    // Follows the setup's screen instead of the previous one's: the rows are made again, the
    // picture renderer goes. Nothing for the setup already bound; an empty one leaves no rows.
    void setSetup(std::shared_ptr<Setup> setup);
    const std::shared_ptr<Setup>& setup() const { return m_setup; }
    // All rows removed and made again from the screen's page list.
    void reload();

    // The first row of that page; -1 when none.
    int rowOfPage(int number) const;
    // The page's title; empty outside the rows or when the page is gone.
    kelm::String rowTitle(int row) const;
    // Makes the row's picture at that height unless the one it has is of that height and as
    // new as its page. Setups of kind 2 show the page's stored thumbnail; others render the
    // page. Nothing for a row without a page or a height that gives no picture.
    void renderPreview(int row, int height);
    // The row's picture; empty outside the rows.
    wxImage preview(int row) const;

    kelm::String cellText(int row, int column) const;
    // cellText, so that findText looks rows up by their titles.
    kelm::String displayText(const kelm::ModelIndex& index, int role) const override;
    int columnCount(const kelm::ModelIndex& parent) const override;
    using kelm::Model::columnCount;

    // Rows waiting for their deferred change notification.
    const std::vector<std::int32_t>& pendingRows() const { return m_pendingRows; }

    // Fired from a posted call; announces every waiting row once, in queue order.
    kelm::Signal<> flushSignal;
    void flushPendingRows();

private:
    void connectScreen();
    void disconnectScreen();
    void clearRows();
    void appendPreview(std::uint16_t number);
    void onPagesChanged();
    void onPageChanged(std::uint16_t number);
    void queueRow(std::int32_t row);
    void emitRowChanged(int row);
    Screen* screen() const;
    std::shared_ptr<ScreenPage> pageOfRow(int row) const;

    std::shared_ptr<Setup> m_setup;
    std::unique_ptr<ScreenImage> m_renderer;
    std::vector<std::int32_t> m_pendingRows;
};

// The image scaled to that height, the width in proportion (both rounded), resampled with the
// high-quality filter; empty when the image is, or the height gives no picture or one larger
// than images may be.
wxImage scaledToHeight(const wxImage& image, int height);
