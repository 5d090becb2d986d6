// The icon and the translator as the executable carries them on Linux: in the table the build
// makes (resources/program_resources.cpp), the icon as one ICO file.
#include "scratch_folder.h"

#include "translator/resource_stream.h"

#include <gtest/gtest.h>

TEST(ResourceStream, ExecutableCarriesTheIconAndTheBuiltTranslator)
{
    const auto icon = OpenResourceStream("ikona");
    ASSERT_NE(icon, nullptr);
    EXPECT_GT(icon->GetSize(), 0u);

    const auto translator = OpenResourceStream("petran");
    ASSERT_NE(translator, nullptr);
    EXPECT_EQ(translator->GetSize(), ReadBytes(QUARNEL_EMBEDDED_PETRAN).size());
}
