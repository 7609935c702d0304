// Parameterised cases print by name: every case struct has a `name` that is a valid test name
// (letters and digits), and INSTANTIATE_TEST_SUITE_P takes CaseName as its name generator.
#pragma once

#include <gtest/gtest.h>

#include <string>

template <typename TCase>
std::string CaseName(const testing::TestParamInfo<TCase>& info) {
  return info.param.name;
}
