/*
 * Checks the main window through the toolkit's own view, with no window manager needed: the
 * frame's title, fixed size and style, the notebook and its two pages, the icon bundle, and a
 * close that can't be vetoed. Each test opens the window through the fixture, which points the
 * temporary folder at a scratch folder of the test's own and, in TearDown, closes any window still
 * open and restores the folder.
 */
#include "main_window_fixture.h"

#include "pages/about.h"
#include "pages/com_decom.h"

#include <wx/notebook.h>
#include <wx/platinfo.h>

namespace {

wxNotebook* NotebookOf(wxWindow* frame)
{
    return dynamic_cast<wxNotebook*>(wxWindow::FindWindowByName("notebook", frame));
}

} // namespace

TEST_F(MainWindowTest, FrameHasTheFixedTitleSizeStyleAndPlace)
{
    Okno* frame = OpenWindow();
    EXPECT_EQ(frame->GetTitle(), "Quarnelv3 by Tovendi");
    EXPECT_EQ(frame->GetName(), "frame");
    // 480 x 310 at least; larger where the pages need it, and then fixed at that size.
    const wxSize size = frame->GetSize();
    EXPECT_GE(size.x, 480);
    EXPECT_GE(size.y, 310);
    // Minimum and maximum equal to the current size keep the user from resizing the frame.
    EXPECT_EQ(frame->GetMinSize(), size);
    EXPECT_EQ(frame->GetMaxSize(), size);
    // A close box and a system menu, but nothing to minimise, maximise or resize with.
    EXPECT_EQ(frame->GetWindowStyleFlag(), wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    EXPECT_EQ(frame->GetWindowStyleFlag(), 0x20001800);
    EXPECT_TRUE(frame->IsShown());
    EXPECT_EQ(wxTheApp->GetTopWindow(), frame);
    EXPECT_EQ(frame->GetMenuBar(), nullptr);
    EXPECT_EQ(frame->GetToolBar(), nullptr);
    EXPECT_EQ(frame->GetStatusBar(), nullptr);
    // Where it stands on screen is measured under a window manager (main_window_screen_test).
}

TEST_F(MainWindowTest, NotebookFillsTheFrameWithMainWindowThenAbout)
{
    Okno* frame = OpenWindow();
    // The notebook must be the frame's only child, so nothing else shares the client area it
    // fills.
    ASSERT_EQ(frame->GetChildren().size(), 1u);
    wxNotebook* notebook = NotebookOf(frame);
    ASSERT_NE(notebook, nullptr);
    EXPECT_EQ(frame->GetChildren().front(), notebook);
    EXPECT_EQ(notebook->GetWindowStyleFlag() & (wxNB_LEFT | wxNB_RIGHT | wxNB_BOTTOM), 0);
    EXPECT_EQ(notebook->GetSize(), frame->GetClientSize());

    ASSERT_EQ(notebook->GetPageCount(), 2u);
    EXPECT_EQ(notebook->GetPageText(0), "Main window");
    EXPECT_NE(dynamic_cast<ComDecom*>(notebook->GetPage(0)), nullptr);
    EXPECT_EQ(notebook->GetPageText(1), "About");
    EXPECT_NE(dynamic_cast<About*>(notebook->GetPage(1)), nullptr);
    // -1 means the page has no image on its tab.
    for (size_t page = 0; page < 2; ++page)
        EXPECT_EQ(notebook->GetPageImage(page), -1) << "page " << page;
    EXPECT_EQ(notebook->GetSelection(), 0);
    EXPECT_TRUE(notebook->GetPage(0)->IsShownOnScreen());
}

TEST_F(MainWindowTest, FrameCarriesTheIconAtEverySizeWithTransparentCorners)
{
    Okno* frame = OpenWindow();
    const wxIconBundle& icons = frame->GetIcons();
    // Windows' icon group has a 256 pixel picture too, for Explorer's large views.
    std::vector<int> sizes{16, 24, 32, 48};
    if (wxPlatformInfo::Get().GetOperatingSystemId() & wxOS_WINDOWS)
        sizes.push_back(256);
    // The bundle must hold exactly these sizes, no more, so an unexpected extra picture fails too.
    ASSERT_EQ(icons.GetIconCount(), sizes.size());
    for (const int size : sizes) {
        SCOPED_TRACE(size);
        const wxIcon icon = icons.GetIconOfExactSize(size);
        ASSERT_TRUE(icon.IsOk());
        const wxImage image = wxBitmap(icon).ConvertToImage();
        ASSERT_TRUE(image.HasAlpha());
        // The corner pixel must be fully transparent and the centre one fully opaque.
        EXPECT_EQ(image.GetAlpha(0, 0), 0);
        EXPECT_EQ(image.GetAlpha(size / 2, size / 2), 255);
    }
}

TEST_F(MainWindowTest, CloseCannotBeVetoedAndEndsTheWindow)
{
    OpenWindow();
    // An unforced close; the weak reference clears once the window is deleted during idle
    // processing, so an empty reference shows that nothing vetoed the close.
    CloseWindow(false);
    EXPECT_FALSE(m_window);
}
