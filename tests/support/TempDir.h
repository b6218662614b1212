// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

// A new, empty directory under the tests' temporary folder, made for this caller alone (creating
// a directory fails when it exists, so two callers never share one). Empty path when none could
// be made.
inline std::filesystem::path makeTempDir(const std::string& prefix) {
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path dir =
        std::filesystem::path(::testing::TempDir()) / (prefix + std::to_string(random()));
    std::error_code error;
    if (std::filesystem::create_directory(dir, error)) return dir;
  }
  return {};
}
