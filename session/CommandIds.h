// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// Command ids of the menu and of the dialog's own commands. The 400xx numbers are those of the
// original menu resource; nothing outside the program sees them (they are neither stored nor
// sent to the board), and the gaps between them mean nothing. What matters is that each is
// unique and none equals a control id (1001 to 1062) or Ok and Cancel: one handler dispatches on
// all of them, and the window and its tests find each menu action by its id.
namespace CommandId {
inline constexpr int32_t Ok = 1;      // the Enter key: does nothing
inline constexpr int32_t Cancel = 2;  // the Escape key: quits
inline constexpr int32_t Open = 40009;
inline constexpr int32_t SaveAs = 40010;
inline constexpr int32_t Exit = 40011;
inline constexpr int32_t Receive = 40012;
inline constexpr int32_t SendAll = 40043;
inline constexpr int32_t SendChanged = 40044;
inline constexpr int32_t PortCom1 = 40038;
inline constexpr int32_t PortCom2 = 40039;
inline constexpr int32_t PortCom3 = 40040;
inline constexpr int32_t PortCom4 = 40041;
inline constexpr int32_t TestCall = 40025;
inline constexpr int32_t TestCw = 40026;
inline constexpr int32_t TestRogerBeep = 40027;
inline constexpr int32_t PttAuto = 40028;
inline constexpr int32_t PttOn = 40029;
inline constexpr int32_t PttOff = 40030;
inline constexpr int32_t Reset = 40032;
}  // namespace CommandId
