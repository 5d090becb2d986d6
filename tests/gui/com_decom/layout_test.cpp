// The page's controls, their order, styles and sizer places, and the method selection.
#include "page_fixture.h"
#include "system_side.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>

namespace comdecom {
namespace {

using LayoutTest = PageTest;

// One expected sizer slot: `what` names it in failure messages; proportion and flag bits are
// compared exactly.
struct SizerPlace {
    const char* what;
    int proportion;
    int flags;
};

// The border is 5 for every item, so it is checked here rather than stored in SizerPlace. A null
// item ends only this helper, since ASSERT returns from the void function it is in, not from the
// test.
void ExpectPlace(wxSizerItem* item, const SizerPlace& place)
{
    ASSERT_NE(item, nullptr) << place.what;
    EXPECT_EQ(item->GetProportion(), place.proportion) << place.what;
    EXPECT_EQ(item->GetFlag(), place.flags) << place.what;
    EXPECT_EQ(item->GetBorder(), 5) << place.what;
}

TEST_F(LayoutTest, ControlsStandInTheirSizersInOrder)
{
    auto* mainSizer = dynamic_cast<wxBoxSizer*>(m_page->GetSizer());
    ASSERT_NE(mainSizer, nullptr);
    EXPECT_EQ(mainSizer->GetOrientation(), wxVERTICAL);
    // Five items: the radio box, the caption, the path field, the nested button row and the log,
    // in that order, which places[] follows.
    ASSERT_EQ(mainSizer->GetItemCount(), 5u);

    const SizerPlace places[] = {
        {"radio box", 0, wxALL | wxALIGN_CENTER}, {"caption", 0, wxLEFT | wxRIGHT},
        {"path field", 0, wxEXPAND | wxALL},      {"button row", 0, wxALIGN_CENTER},
        {"operation log", 1, wxEXPAND | wxALL},
    };
    // Flags are compared whole: adding, say, wxEXPAND to the caption's wxLEFT | wxRIGHT fails
    // here.
    for (size_t i = 0; i < 5; ++i)
        ExpectPlace(mainSizer->GetItem(i), places[i]);

    EXPECT_EQ(mainSizer->GetItem(size_t{0})->GetWindow(), MethodBox());
    auto* caption = dynamic_cast<wxStaticText*>(mainSizer->GetItem(1)->GetWindow());
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->GetLabel(), "File for processing:");
    // A negative id is one the toolkit generated for wxID_ANY, so no lookup by a fixed id reaches
    // the caption.
    EXPECT_LT(caption->GetId(), 0);
    EXPECT_EQ(mainSizer->GetItem(2)->GetWindow(), PathField());
    EXPECT_EQ(mainSizer->GetItem(4)->GetWindow(), Log());

    // The row is reached as a sizer, not a window; its buttons are still children of m_page, which
    // is why eight children are counted below.
    auto* row = dynamic_cast<wxBoxSizer*>(mainSizer->GetItem(3)->GetSizer());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->GetOrientation(), wxHORIZONTAL);
    const struct {
        int id;
        const char* label;
    } buttons[] = {{1001, "Open file"}, {1002, "Compress"}, {1003, "Decompress"}, {1004, "Change HEAP size"}};
    ASSERT_EQ(row->GetItemCount(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        ExpectPlace(row->GetItem(i), {buttons[i].label, 0, wxALL});
        auto* button = dynamic_cast<wxButton*>(row->GetItem(i)->GetWindow());
        ASSERT_NE(button, nullptr) << buttons[i].label;
        EXPECT_EQ(button->GetId(), buttons[i].id);
        EXPECT_EQ(button->GetLabel(), buttons[i].label);
    }

    // Creation order is also the Tab order.
    const wxWindowList& children = m_page->GetChildren();
    // Eight: the radio box, the caption, the path field, four buttons and the log; the row sizer
    // adds no window.
    ASSERT_EQ(children.size(), 8u);
    const wxWindow* expectedOrder[] = {MethodBox(),  caption,      PathField(),  Button(1001),
                                       Button(1002), Button(1003), Button(1004), Log()};
    size_t index = 0;
    // index is advanced inside the expression, so the message prints index - 1, the position just
    // compared.
    for (wxWindow* child : children)
        EXPECT_EQ(child, expectedOrder[index++]) << "child " << index - 1;
}

TEST_F(LayoutTest, FieldsAreReadOnlyAndOnlyThePathFieldTakesDrops)
{
    EXPECT_FALSE(PathField()->IsEditable());
    EXPECT_FALSE(PathField()->IsMultiLine());
    // Checks the style flags the field was created with, not its current text.
    EXPECT_TRUE(PathField()->HasFlag(wxHSCROLL));
    EXPECT_TRUE(PathField()->IsEmpty());

    EXPECT_FALSE(Log()->IsEditable());
    EXPECT_TRUE(Log()->HasFlag(wxTE_RICH));
    EXPECT_TRUE(Log()->IsEmpty());
    // The toolkit's own "WHEAT", not the paler CSS colour of that name that GTK would parse.
    EXPECT_EQ(Log()->GetBackgroundColour().GetAsString(wxC2S_HTML_SYNTAX), "#D8D8BF");

    // The page and the frame are checked as well, so the drop target must sit on the path field
    // itself and not on a parent window.
    EXPECT_TRUE(TakesDrops(PathField()));
    EXPECT_FALSE(TakesDrops(Log()));
    EXPECT_FALSE(TakesDrops(m_page));
    EXPECT_FALSE(TakesDrops(m_frame));
}

TEST_F(LayoutTest, RadioBoxOffersTwoMethodsSideBySideStartingWithDeflate)
{
    wxRadioBox* box = MethodBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetLabel(), "Compression method");
    ASSERT_EQ(box->GetCount(), 2u);
    EXPECT_EQ(box->GetString(0), "deflate");
    EXPECT_EQ(box->GetString(1), "bytepair");
    EXPECT_EQ(box->GetColumnCount(), 2u); // both choices in one row
    // Deflate (index 0) is selected at start, the page reports the same index, and no command has
    // been built yet.
    EXPECT_EQ(box->GetSelection(), 0);
    EXPECT_EQ(m_page->MethodSelection(), 0);
    EXPECT_TRUE(m_page->CommandLine().empty());
}

// The readme of the Windows zip and installer names every button and method as the page shows it.
TEST_F(LayoutTest, WindowsReadmeNamesEveryButtonAndMethodAsThePageShowsThem)
{
    // QUARNEL_WINDOWS_README is a path defined by the build; binary mode keeps the bytes as they
    // are, so they compare byte for byte with utf8_string() of each label.
    std::ifstream file(std::filesystem::path(QUARNEL_WINDOWS_README), std::ios::binary);
    const std::string readme{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // A missing readme reads as empty and fails once here, instead of failing once for every
    // label.
    ASSERT_FALSE(readme.empty());
    std::vector<wxString> labels;
    for (wxWindow* child : m_page->GetChildren())
        if (auto* button = dynamic_cast<wxButton*>(child))
            labels.push_back(button->GetLabel());
    // Checked so that a lost button makes this test fail rather than silently check fewer labels.
    EXPECT_EQ(labels.size(), 4u);
    wxRadioBox* box = MethodBox();
    ASSERT_NE(box, nullptr);
    labels.push_back(box->GetLabel());
    for (unsigned i = 0; i < box->GetCount(); ++i)
        labels.push_back(box->GetString(i));
    // Each label must appear inside double quotes, e.g. "Compress" between quotes; a mention
    // without quotes does not count.
    for (const wxString& label : labels)
        EXPECT_NE(readme.find("\"" + label.utf8_string() + "\""), std::string::npos) << label;
}

TEST_F(LayoutTest, MethodSelectionFollowsTheRadioBox)
{
    // SelectMethod also sends the radio box event, so this checks that the page's handler updates
    // the index it reports, in both directions.
    SelectMethod(1);
    EXPECT_EQ(m_page->MethodSelection(), 1);
    SelectMethod(0);
    EXPECT_EQ(m_page->MethodSelection(), 0);
}

} // namespace
} // namespace comdecom
