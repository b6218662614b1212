#include "tools/emulator/EepromHexFile.h"

#include <fstream>
#include <iterator>
#include <string>

#include "image/HexText.h"

bool loadEepromHexFile(const char* path, std::array<uint8_t, 256>& bytes) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::string text;
  text.resize(MaxEepromFileSize + 1);
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (file.bad() || static_cast<size_t>(file.gcount()) > MaxEepromFileSize) return false;
  text.resize(static_cast<size_t>(file.gcount()));
  const std::string digits = parseHexRecords(text, bytes.size());
  for (size_t i = 0; i + 1 < digits.size() && i / 2 < bytes.size(); i += 2) {
    bytes[i / 2] = static_cast<uint8_t>(hexToInt(digits.data() + i, 2));
  }
  return true;
}
