/*
 * Tests the conversion of stored pixel text into pictures. PixelStringExpand unpacks run groups of
 * the form character[count], FillString repeats one byte, and PixelStringToPicture builds a
 * picture from six hex digits per pixel, row by row from the top left. A picture that cannot be
 * built shows message 39 in the shared message window and leaves 39 pending in gConflictType. The
 * fixture starts the library and clears that code before and after each test, so no pending
 * message carries over between tests.
 */
#include <gtest/gtest.h>

#include <string>

#include "library/Globals.h"
#include "setup/PixelString.h"
#include "tests/support/ScriptedUser.h"

namespace {

// Expected pixels carry a full alpha byte above the three colour bytes, as 0xFF1A2B3C for the
// digits "1A2B3C" shows.
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
const char* const kMessage39 = "INSUFFICIENT RAM.\n\nUnable to process picture due to RAM shortage.";

class PixelString : public testing::Test {
 protected:
  void SetUp() override {
    GlobalsLm::LmAppInit();
    GlobalsLm::gConflictType = 0;
  }
  void TearDown() override { GlobalsLm::gConflictType = 0; }
};

// Traced: a count of 0 or below drops the character, so "A0[0]B" gives "AB". A count is read
// leniently, so "2.9" gives 2, " 3" and "3x" give 3, and "x" or an empty count give 0. A "]"
// outside a group stays as it is.
TEST_F(PixelString, ExpansionRepeatsOneCharacterPerGroup) {
  struct Case {
    const char* stored;
    const char* expanded;
  };
  const Case cases[] = {
      {"0[6]", "000000"},
      {"F[1]", "F"},
      {"A0[0]B", "AB"},
      {"A0[-3]B", "AB"},
      {"AF[x]B", "AB"},
      {"AF[]B", "AB"},
      {"F[2]0[4]", "FF0000"},
      {"12F[2]34", "12FF34"},
      {"F[2]xy0[3]z", "FFxy000z"},
      {"F[2.9]", "FF"},
      {"F[ 3]", "FFF"},
      {"F[3x]", "FFF"},
      {"FF0000", "FF0000"},
      {"AB]C", "AB]C"},
      {"", ""},
  };
  for (const auto& c : cases) {
    std::string s = c.stored;
    EXPECT_TRUE(ViewConst::PixelStringExpand(s)) << c.stored;
    EXPECT_EQ(s, c.expanded) << c.stored;
  }
}

// The limit is 50,000,000 characters for the whole result, so two groups of 30,000,000 each are
// refused together though each is below it alone.
TEST_F(PixelString, ExpansionRefusesMalformedGroupsAndTextPastTheLimitBeforeAllocating) {
  const char* const refused[] = {
      "[3]",                     // no character in front of the first group
      "F[3",                     // no closing bracket
      "F[2]0[3]A[",              // a later group without one
      "F[2][3]",                 // a group right after a group has no character
      "F[50000001]",             // one past the limit
      "F[99999999999]",          // a count far past it
      "F[99999999999999999999999999]",
      "F[30000000]0[30000000]",  // together past the limit
  };
  for (const char* stored : refused) {
    std::string s = stored;
    EXPECT_FALSE(ViewConst::PixelStringExpand(s)) << stored;
    EXPECT_EQ(s, stored) << "a refused text stays as it was";
  }

  std::string atLimit = "0[50000000]";
  ASSERT_TRUE(ViewConst::PixelStringExpand(atLimit));
  EXPECT_EQ(atLimit.size(), 50'000'000u);

  // Written out without any group, the same limit holds.
  std::string plainAtLimit(50'000'000, '0');
  EXPECT_TRUE(ViewConst::PixelStringExpand(plainAtLimit));
  std::string plainPastLimit(50'000'001, '0');
  EXPECT_FALSE(ViewConst::PixelStringExpand(plainPastLimit));
  EXPECT_EQ(plainPastLimit.size(), 50'000'001u);

  std::string small = "0[6]";
  ASSERT_TRUE(ViewConst::PixelStringExpand(small));
  // Capacity below 1000 shows that the string is not reserved to the 50,000,000 limit before
  // expanding.
  EXPECT_LT(small.capacity(), 1000u) << "the buffer is sized to the result, not to the limit";
}

// Only the first character counts: "AB" repeats A, and the two bytes of U+00E9 become the single
// byte 0xE9. A count of 0 or below, or an empty text, gives "".
TEST_F(PixelString, FillStringRepeatsTheLowByteOfTheFirstCharacter) {
  EXPECT_EQ(ViewConst::FillString("A", 3), "AAA");
  EXPECT_EQ(ViewConst::FillString("AB", 2), "AA");
  EXPECT_EQ(ViewConst::FillString("\xC3\xA9", 2), "\xE9\xE9");  // U+00E9
  EXPECT_EQ(ViewConst::FillString("A", 0), "");
  EXPECT_EQ(ViewConst::FillString("A", -2), "");
  EXPECT_EQ(ViewConst::FillString("", 2), "");
}

TEST_F(PixelString, DigitsFillRowsFromTheTopLeft) {
  // Red, green / blue, white: a swap of rows and columns puts green and blue in each other's place.
  auto picture = ViewConst::PixelStringToPicture(2, 2, "F[2]0[6]F[2]0[6]F[2]F[6]");
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->Width(), 2);
  EXPECT_EQ(picture->Height(), 2);
  EXPECT_EQ(picture->Pixel(0, 0), kRed);
  EXPECT_EQ(picture->Pixel(1, 0), kGreen);
  EXPECT_EQ(picture->Pixel(0, 1), kBlue);
  EXPECT_EQ(picture->Pixel(1, 1), kWhite);

  auto wide = ViewConst::PixelStringToPicture(2, 1, "FF000000FF00");
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->Pixel(0, 0), kRed);
  EXPECT_EQ(wide->Pixel(1, 0), kGreen);

  auto mixed = ViewConst::PixelStringToPicture(1, 1, "1A2B3C");
  ASSERT_TRUE(mixed);
  EXPECT_EQ(mixed->Pixel(0, 0), 0xFF1A2B3Cu);
  EXPECT_EQ(GlobalsLm::gConflictType, 0);
}

TEST_F(PixelString, AWindowSizedBackgroundFromGroups) {
  // 396 × 238 = 94,248 pixels, and times six digits that is 565,488, exactly the group's count.
  auto picture = ViewConst::PixelStringToPicture(396, 238, "F[565488]");
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->Pixel(0, 0), kWhite);
  EXPECT_EQ(picture->Pixel(395, 237), kWhite);
}

TEST_F(PixelString, AnEmptyTextGivesNoPictureAndNoMessage) {
  // Unlike the other failures, an empty text gives no picture without posing message 39.
  EXPECT_EQ(ViewConst::PixelStringToPicture(64, 64, ""), nullptr);
  EXPECT_EQ(GlobalsLm::gConflictType, 0);
}

TEST_F(PixelString, APictureThatCannotBeBuiltShowsMessage39OnceAndGivesNone) {
  struct Case {
    const char* name;
    int64_t width, height;
    const char* text;
  };
  // Traced: 2 × 1 needs 12 digits but has 6, and 3 × 1 needs 18 while "F[12]" gives 12. Sizes of 0
  // or below, sizes whose product overflows, and malformed or oversized groups all fail the same
  // way.
  const Case cases[] = {
      {"too few digits", 2, 1, "FF0000"},
      {"too many digits", 1, 1, "FF000000FF00"},
      {"digits for a different shape", 3, 1, "F[12]"},
      {"width 0", 0, 1, "FF0000"},
      {"negative height", 1, -1, "FF0000"},
      {"size that overflows", INT64_MAX, INT64_MAX, "FF0000"},
      {"size beyond the framework", 100000, 1, "F[600000]"},
      {"malformed group", 1, 1, "[6]"},
      {"unclosed group", 1, 1, "F[6"},
      {"expansion past the limit", 1, 1, "F[99999999999]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GlobalsLm::gConflictType = 0;
    testsupport::ScriptedUser user;
    // The press on Btn3 answers the message window, which each failing case must pose exactly
    // once.
    user.Press("Btn3");
    EXPECT_EQ(ViewConst::PixelStringToPicture(c.width, c.height, c.text), nullptr);
    ASSERT_EQ(user.Seen().size(), 1u);
    EXPECT_TRUE(user.Seen()[0].Shows(kMessage39));
    EXPECT_EQ(GlobalsLm::gConflictType, 39) << "the message stays pending";
  }
}

TEST_F(PixelString, WhiteIsDrawnTransparentOnlyInMode1) {
  // "F[6]0[6]" is one white pixel followed by one black one.
  auto picture = ViewConst::PixelStringToPicture(2, 1, "F[6]0[6]");
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->Drawable().pixel(0, 0), kWhite);

  // In mode 1, Drawable gives white alpha 0 while black stays opaque, and Pixel still reports the
  // stored colours.
  picture->SetTransparent(1);
  const QImage drawn = picture->Drawable();
  EXPECT_EQ(qAlpha(drawn.pixel(0, 0)), 0);
  EXPECT_EQ(drawn.pixel(1, 0), 0xFF000000u);
  EXPECT_EQ(picture->Pixel(0, 0), kWhite) << "the picture itself keeps its colours";
}

}  // namespace
