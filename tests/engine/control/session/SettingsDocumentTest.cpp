// A settings document of several records: a document without a record's element leaves that
// record as it was and reports it as not found.
#include "engine/control/session/SettingsDocument.h"
#include "options/RulerData.h"
#include "options/SliderData.h"

#include <gtest/gtest.h>

#include <vector>

namespace SettingsDocumentTesting
{
std::vector<float> freeRulerValues(const RulerData& rulers)
{
    std::vector<float> values;
    for (const Ruler& r : rulers.freeRulers)
        values.push_back(r.value);
    return values;
}
} // namespace SettingsDocumentTesting

TEST(SettingsDocument, APartMissingFromTheTextKeepsWhatItHoldsAndIsNotFound)
{
    // The text holds rulers only, as an older file without slider layout would.
    RulerData storedRulers;
    storedRulers.addFreeRuler(500.0f);
    SettingsDocument writer;
    writer.addPart(&storedRulers);
    const std::wstring text = writer.toText();

    SliderData sliders;
    sliders.setNumSliders(3, true);
    sliders.showNoteName = false;
    sliders.rulers.addFreeRuler(440.0f);
    RulerData rulers;
    SettingsDocument document;
    document.addPart(&sliders);
    document.addPart(&rulers);
    ASSERT_TRUE(document.fromText(text));

    EXPECT_TRUE(document.hasPart(&rulers));
    EXPECT_EQ(SettingsDocumentTesting::freeRulerValues(rulers), std::vector<float>{500.0f});
    EXPECT_FALSE(document.hasPart(&sliders));
    EXPECT_EQ(sliders.numSliders, 3);
    EXPECT_FALSE(sliders.showNoteName);
    EXPECT_EQ(SettingsDocumentTesting::freeRulerValues(sliders.rulers), std::vector<float>{440.0f});

    // Read again from a text that has both: both are found.
    SettingsDocument both;
    both.addPart(&sliders);
    both.addPart(&storedRulers);
    const std::wstring full = both.toText();
    SliderData fresh;
    RulerData freshRulers;
    SettingsDocument reader;
    reader.addPart(&fresh);
    reader.addPart(&freshRulers);
    ASSERT_TRUE(reader.fromText(full));
    EXPECT_TRUE(reader.hasPart(&fresh));
    EXPECT_TRUE(reader.hasPart(&freshRulers));
    EXPECT_EQ(fresh.numSliders, 3);
}
