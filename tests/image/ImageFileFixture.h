// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "image/EepromImage.h"
#include "tests/support/TempDir.h"

// A fresh directory per test for the files it writes and reads.
class ImageFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = makeTempDir("quorvane-image-");
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }

  std::string path(const std::string& name) const { return (dir / name).string(); }

  static std::string readText(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static void writeText(const std::string& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
  }
  // Names of everything in the test's directory, to see that no temporary was left.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  std::filesystem::path dir;
};

// byte i = first + i * step (mod 256)
inline void fillImage(EepromImage& image, int first, int step) {
  for (int32_t i = 0; i < ImageSize; ++i) image.bytes[i] = static_cast<uint8_t>(first + i * step);
}

// The file the writer makes of an image whose byte i holds i.
inline const std::string CountingImageFile =
    ":10000000000102030405060708090A0B0C0D0E0F78\r\n"
    ":10001000101112131415161718191A1B1C1D1E1F68\r\n"
    ":10002000202122232425262728292A2B2C2D2E2F58\r\n"
    ":040030003031323306\r\n"
    ":00000001FF\r\n";
