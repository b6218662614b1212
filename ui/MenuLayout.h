// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>

// One line of menu 103. A separator has no text; a submenu line opens the submenu that the lines
// after it fill, up to the next top-level menu.
struct MenuEntry {
  const char* menu;     // top-level menu
  const char* submenu;  // "" when the item stands in the menu itself
  const char* text;     // nullptr for a separator
  int32_t commandId;    // 0 for a separator
};

extern const std::array<MenuEntry, 20> MenuLayout;
