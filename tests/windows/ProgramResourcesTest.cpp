// SPDX-License-Identifier: GPL-3.0-or-later
// What Explorer shows of the programs: the icon sizes in each .exe and its version resource, read
// back through the Windows calls that Explorer uses.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

struct Program {
  const char* path;
  const wchar_t* description;
};

// The programs of this build, with the description each must carry.
const Program Programs[] = {
    {QUORVANE_CLI_EXE, L"Quorvane command line for repeater controllers"},
#ifdef QUORVANE_WINDOW_EXE
    {QUORVANE_WINDOW_EXE, L"Quorvane repeater controller configuration"},
#endif
};

std::wstring wide(const char* text) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  std::wstring result(length, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text, -1, result.data(), length);
  result.resize(length - 1);
  return result;
}

#pragma pack(push, 2)
struct GroupIconEntry {  // one image of an RT_GROUP_ICON resource
  BYTE width, height, colors, reserved;
  WORD planes, bitCount;
  DWORD bytes;
  WORD id;
};
struct GroupIconHeader {
  WORD reserved, type, count;
};
#pragma pack(pop)

// The pixel sizes of the icon that Windows shows for the program (its first icon group).
std::vector<int> iconSizes(const std::wstring& path) {
  std::vector<int> sizes;
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr,
                                  LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (module == nullptr) return sizes;
  HRSRC found = FindResourceW(module, L"IDI_ICON1", MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
  if (found != nullptr && SizeofResource(module, found) >= sizeof(GroupIconHeader)) {
    const auto* header =
        static_cast<const GroupIconHeader*>(LockResource(LoadResource(module, found)));
    const auto* entries = reinterpret_cast<const GroupIconEntry*>(header + 1);
    for (WORD i = 0; i < header->count; ++i)
      sizes.push_back(entries[i].width == 0 ? 256 : entries[i].width);
  }
  FreeLibrary(module);
  return sizes;
}

// One text of the version resource's US English block; "" when it has none.
std::wstring versionText(const std::vector<BYTE>& info, const wchar_t* name) {
  std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
  void* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(info.data(), key.c_str(), &value, &length) || length == 0) return L"";
  return std::wstring(static_cast<const wchar_t*>(value));
}

}  // namespace

TEST(ProgramResources, EachProgramCarriesTheIconFrom16To256Pixels) {
  for (const Program& program : Programs) {
    SCOPED_TRACE(program.path);
    EXPECT_EQ(iconSizes(wide(program.path)),
              (std::vector<int>{16, 20, 24, 32, 40, 48, 64, 128, 256}));
  }
}

TEST(ProgramResources, EachProgramCarriesItsVersion) {
  for (const Program& program : Programs) {
    SCOPED_TRACE(program.path);
    const std::wstring path = wide(program.path);
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    ASSERT_GT(size, 0u) << "no version resource";
    std::vector<BYTE> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, info.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, (2u << 16) | 3u);
    EXPECT_EQ(fixed->dwFileVersionLS, 1u << 16);

    EXPECT_EQ(versionText(info, L"ProductName"), L"Quorvane");
    EXPECT_EQ(versionText(info, L"FileVersion"), L"2.3.1");
    EXPECT_EQ(versionText(info, L"ProductVersion"), L"2.3.1");
    EXPECT_EQ(versionText(info, L"FileDescription"), program.description);
    EXPECT_EQ(versionText(info, L"LegalCopyright"),
              L"Copyright (C) 2026 The Quorvane developers. License GPL-3.0-or-later.");
  }
}
