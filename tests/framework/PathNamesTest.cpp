#include <gtest/gtest.h>

#include <string>

#include "framework/base/PathNames.h"

namespace {

using namespace std::string_literals;

// Every name a caller takes from outside (a setup's target folder, a bundle's program, a name to
// make, move or remove an item under) must lead to one item of its folder: a NUL would end the name
// at another item once the system reads it.
TEST(PathNames, ASingleItemNameLeadsToOneItemOfItsFolder) {
  for (const std::string name : {"Product", "My Product 2.0", ".hidden", "...", " "})
    EXPECT_TRUE(fw::IsSingleItemName(name)) << name;
  for (const std::string& name :
       {""s, "."s, ".."s, "a/b"s, "/"s, "Product/"s, "Product\0"s, "\0"s, "Product\0x"s, "..\0"s})
    EXPECT_FALSE(fw::IsSingleItemName(name)) << name;
}

}  // namespace
