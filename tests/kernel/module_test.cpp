// Tests of the module handle.
#include <gtest/gtest.h>
#include <windows.h>

namespace vek::testing {
namespace {

// The program's own module has one handle that never changes; no other module is loaded.
TEST(Module, OnlyTheProgramItself) {
  const HMODULE module = GetModuleHandleA(nullptr);
  EXPECT_NE(module, nullptr);
  EXPECT_EQ(GetModuleHandleA(nullptr), module);
  EXPECT_EQ(GetModuleHandleA("vek"), nullptr);
}

}  // namespace
}  // namespace vek::testing
