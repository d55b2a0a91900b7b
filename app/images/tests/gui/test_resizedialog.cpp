// The resize dialog's controls: the enabling under "Auto Fit", the scale coupling under
// "Maintain Aspect Ratio", the record after OK, and a preview rendered again after every
// option change but never while the dialog sets its own controls.
#include "dialogs/images_resizedialog.h"

#include "test_imagesfixture.h"

#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "gui/edits/kelm_gui_wx_spinbox.h"
#include "gui/layout/kelm_gui_wx_zoomedbitmapview.h"

using namespace images;
namespace gui = kelm::gui::wx;

namespace {

// Counts renderings by putting a wrapper in place of the dialog's static preview renderer. The
// wrapper still calls the real render, so checks on the preview's bitmap hold while renders tells
// how often it was made.
class ResizeDialogTest : public ImagesTest
{
protected:
    ResizeDialogTest()
    {
        // Installed before setSource, so that the first rendering is counted too. The lambda holds
        // this, so it must not stay installed once the fixture is gone.
        m_previous = GraphicResizeDialog::setPreviewRenderer(
            [this](const GraphicResizeSettings& settings, const wxBitmap& source) {
                ++renders;
                return settings.render(source);
            });
        // The sides need different factors to reach 800 x 480: 800 / 1000 is 0.8 and 480 / 300 is
        // 1.6, so a fit that keeps the ratio leaves part of the target uncovered.
        picture = Graphic::temporaryFromBitmap(L"wide.png", filledBitmap(1000, 300));
        dialog = new GraphicResizeDialog(frame.get(), L"Resize to fit screen");
        dialog->setSource(kelm::GuardedPtr<Graphic>(picture.get()), shared(), wxSize(800, 480));
    }
    ~ResizeDialogTest() override
    {
        // wxWidgets deletes a dialog through Destroy, possibly only at a later idle pass. The old
        // renderer is put back right after, so nothing rendered from then on reaches this object's
        // counter.
        dialog->Destroy();
        GraphicResizeDialog::setPreviewRenderer(std::move(m_previous));
    }

    // A user's click on a check box.
    static void click(gui::CheckBox& box)
    {
        // SetValue on a wx check box sends no event, so the signal is emitted by hand, after the
        // value has changed.
        box.SetValue(!box.GetValue());
        box.toggled.emit(box.GetValue());
    }

    // Already 1 when a test body starts, since the constructor calls setSource.
    int renders = 0;
    // Owns the graphic; the dialog gets only a guarded pointer to it.
    std::unique_ptr<Graphic> picture;
    GraphicResizeDialog* dialog = nullptr;

private:
    GraphicResizeDialog::PreviewRenderer m_previous;
};

} // namespace

TEST_F(ResizeDialogTest, AutoFitDisablesTheScalesOnly)
{
    EXPECT_TRUE(dialog->autoFitBox()->GetValue());
    EXPECT_TRUE(dialog->maintainAspectRatioBox()->GetValue());
    EXPECT_TRUE(dialog->transparentBox()->GetValue());
    EXPECT_FALSE(dialog->scaleXBox()->IsEnabled());
    EXPECT_FALSE(dialog->scaleYBox()->IsEnabled());
    EXPECT_TRUE(dialog->offsetXBox()->IsEnabled());
    EXPECT_TRUE(dialog->offsetYBox()->IsEnabled());
    click(*dialog->autoFitBox());
    EXPECT_TRUE(dialog->scaleXBox()->IsEnabled());
    EXPECT_TRUE(dialog->scaleYBox()->IsEnabled());
    EXPECT_TRUE(dialog->offsetXBox()->IsEnabled());
}

TEST_F(ResizeDialogTest, WithTheAspectRatioKeptOneScaleSetsTheOther)
{
    click(*dialog->autoFitBox());
    // Either box can lead: first Y sets X, then X sets Y.
    dialog->scaleYBox()->setValue(3.5);
    EXPECT_EQ(dialog->scaleXBox()->value(), 3.5);
    dialog->scaleXBox()->setValue(20000.0);
    EXPECT_EQ(dialog->scaleYBox()->value(), 10000.0) << "clamped to the range";

    click(*dialog->maintainAspectRatioBox());
    dialog->scaleXBox()->setValue(2.0);
    EXPECT_EQ(dialog->scaleYBox()->value(), 10000.0) << "free scales";
    // The boxes stay at 2.0 and 10000.0 side by side; only a later change of a scale couples them
    // again.
    click(*dialog->maintainAspectRatioBox());
    EXPECT_EQ(dialog->scaleYBox()->value(), 10000.0) << "checking it copies nothing by itself";
    EXPECT_EQ(dialog->scaleXBox()->value(), 2.0);
}

TEST_F(ResizeDialogTest, TheRecordCarriesTheTargetAndTheChoices)
{
    // Changes the fixture's own dialog. The one runResizeDialog opens is another, so it still has
    // its starting values.
    click(*dialog->transparentBox());
    dialog->offsetXBox()->setValue(12.0);
    answer = [](wxDialog&) { return static_cast<int>(wxID_OK); };
    const std::optional<GraphicResizeSettings> settings =
        runResizeDialog(frame.get(), L"Resize to fit screen", kelm::GuardedPtr<Graphic>(picture.get()), shared(),
                        wxSize(800, 480));
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->width, 800);
    EXPECT_EQ(settings->height, 480);
    EXPECT_TRUE(settings->transparent) << "a new dialog starts transparent";

    const GraphicResizeSettings mine = dialog->settings();
    EXPECT_EQ(mine.width, 800);
    EXPECT_EQ(mine.height, 480);
    EXPECT_FALSE(mine.transparent);
    EXPECT_EQ(mine.offsetX, 12.0);
    EXPECT_TRUE(mine.autoFit);

    // Without an answer the fixture ends a dialog as Cancel does, and the result is an empty
    // optional.
    answer = nullptr;
    EXPECT_FALSE(runResizeDialog(frame.get(), L"x", kelm::GuardedPtr<Graphic>(picture.get()), shared(), wxSize(8, 8)))
        << "Cancel gives nothing";
}

TEST_F(ResizeDialogTest, EveryOptionChangeRendersThePreviewOnce)
{
    EXPECT_EQ(renders, 1) << "setSource renders";
    ASSERT_TRUE(dialog->preview()->bitmap().IsOk());
    EXPECT_EQ(dialog->preview()->bitmap().GetSize(), wxSize(800, 480));

    click(*dialog->autoFitBox());
    EXPECT_EQ(renders, 2);
    // Two boxes change here, X by the call and Y by the coupling, yet the count goes only from 2
    // to 3.
    dialog->scaleXBox()->setValue(0.5);
    EXPECT_EQ(renders, 3) << "the coupled box is set while updating: no second rendering";
    dialog->offsetYBox()->setValue(-10000.0);
    EXPECT_EQ(renders, 4);
    click(*dialog->transparentBox());
    // Renders although no scale changes, so the two clicks take the count from 4 to 6.
    click(*dialog->maintainAspectRatioBox());
    EXPECT_EQ(renders, 6);

    // Extremes render what render decides and leave the dialog usable.
    dialog->scaleXBox()->setValue(0.0);
    EXPECT_EQ(renders, 7);
    EXPECT_EQ(dialog->preview()->bitmap().GetSize(), wxSize(800, 480)) << "the background alone";
    // With a target of 0 x 0 the old preview must go too, not stay on show.
    dialog->setSource(kelm::GuardedPtr<Graphic>(picture.get()), shared(), wxSize(0, 0));
    EXPECT_FALSE(dialog->preview()->bitmap().IsOk()) << "no picture for no size";
}

TEST_F(ResizeDialogTest, Screenshot)
{
    // The assignment destroys the constructor's picture, so the dialog is given the new one
    // straight away.
    picture = Graphic::temporaryFromBitmap(L"wide.png", filledBitmap(1000, 300, 30, 160));
    dialog->setSource(kelm::GuardedPtr<Graphic>(picture.get()), shared(), wxSize(800, 480));
    click(*dialog->transparentBox());
    dialog->Show();
    // Lets the shown dialog lay out and paint before it is captured.
    testsupport::runPendingEvents();
    testsupport::saveScreenshot(dialog, "graphic-resize-dialog");
    dialog->Hide();
}
