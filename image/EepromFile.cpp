#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "image/EepromImage.h"
#include "image/HexText.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

constexpr int32_t TempNameAttempts = 100;

// The image as digit pairs, high digit first: 104 characters.
std::string imageDigits(const uint8_t* bytes) {
  std::string digits;
  digits.reserve(2 * ImageSize + 1);
  char pair[3];
  for (int32_t i = 0; i < ImageSize; ++i) {
    pair[0] = '\0';
    appendHexDigits(bytes[i], 2, pair);
    digits.append(pair);
  }
  return digits;
}

// The record lines with CR LF line ends, whatever the platform's text mode would write.
std::string withCrLf(const std::string& lines) {
  std::string out;
  out.reserve(lines.size() + lines.size() / 16);
  for (char ch : lines) {
    if (ch == '\n') out.push_back('\r');
    out.push_back(ch);
  }
  return out;
}

// Creates a new file beside path that did not exist before; its name goes to tempPath.
std::FILE* createTempBeside(const std::string& path, std::string& tempPath) {
  for (int32_t attempt = 0; attempt < TempNameAttempts; ++attempt) {
    tempPath = path + ".~tmp" + std::to_string(attempt);
    // "x": never take over a file someone else left there.
    if (std::FILE* file = std::fopen(tempPath.c_str(), "wbx")) return file;
    std::error_code error;
    if (!std::filesystem::exists(tempPath, error)) return nullptr;
  }
  return nullptr;
}

// Writes all of text and closes the file; false when any step failed. The data is on disk
// before the rename, so a crash cannot leave the target empty.
bool writeAndClose(std::FILE* file, const std::string& text) {
  bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  ok = std::fflush(file) == 0 && ok;
#ifndef _WIN32
  ok = ok && ::fsync(::fileno(file)) == 0;
#endif
  ok = std::fclose(file) == 0 && ok;
  return ok;
}

// A replaced file keeps its permissions; a new one gets the defaults the temporary got.
void keepPermissions(const std::string& target, const std::string& tempPath) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(target, error);
  if (error || !std::filesystem::is_regular_file(status)) return;
  std::filesystem::permissions(tempPath, status.permissions(), error);
}

void reportWriteFailure(const std::string& tempPath) {
  std::error_code ignored;
  std::filesystem::remove(tempPath, ignored);
  std::fputs("Error on write of file\n", stderr);
}

}  // namespace

bool EepromImage::saveFile(const char* path) {
  const std::string text = withCrLf(encodeHexRecords(imageDigits(bytes)));
  const std::string target(path);
  std::string tempPath;
  std::FILE* file = createTempBeside(target, tempPath);
  if (file == nullptr) {
    std::fputs("Error on open of file\n", stderr);
    return false;
  }
  if (!writeAndClose(file, text)) {
    reportWriteFailure(tempPath);
    return false;
  }
  keepPermissions(target, tempPath);
  // Replaces the target in one step: readers see the old file or the whole new one.
  std::error_code error;
  std::filesystem::rename(tempPath, target, error);
  if (error) {
    reportWriteFailure(tempPath);
    return false;
  }
  return true;
}

namespace {

// The whole file text, or false when it cannot be read or is larger than MaxEepromFileSize.
bool readFileText(const char* path, std::string& text) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  // One byte more than allowed tells a file at the limit from a larger one.
  text.resize(MaxEepromFileSize + 1);
  const size_t got = std::fread(text.data(), 1, text.size(), file);
  const bool readError = std::ferror(file) != 0;
  std::fclose(file);
  text.resize(got);
  return !readError && got <= MaxEepromFileSize;
}

}  // namespace

bool EepromImage::loadFile(const char* path) {
  std::string text;
  if (!readFileText(path, text)) {
    std::fputs("Error on open of file\n", stderr);
    return false;
  }
  const std::string digits = parseHexRecords(text, ImageSize);
  const size_t count = digits.size() / 2;
  for (size_t i = 0; i < count; ++i) {
    bytes[i] = static_cast<uint8_t>(hexToInt(digits.data() + 2 * i, 2));
    changed[i] = 1;
  }
  return true;
}
