// The main of the tests of cars/, files/ and discovery/: a home of their own.
#include "tests/support_home.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  velk::tests::IsolateHome();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
