// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/MenuLayout.h"

#include "session/CommandIds.h"

const std::array<MenuEntry, 20> MenuLayout{{
    {"File", "", "Open... ", CommandId::Open},
    {"File", "", "Save as...", CommandId::SaveAs},
    {"File", "", nullptr, 0},
    {"File", "", "Exit", CommandId::Exit},
    {"Serial", "", "Receive", CommandId::Receive},
    {"Serial", "", "Send (All)", CommandId::SendAll},
    {"Serial", "", "Send (Update)", CommandId::SendChanged},
    {"Serial", "", nullptr, 0},
    {"Serial", "Use Port", "Com 1", CommandId::PortCom1},
    {"Serial", "Use Port", "Com 2", CommandId::PortCom2},
    {"Serial", "Use Port", "Com 3", CommandId::PortCom3},
    {"Serial", "Use Port", "Com 4", CommandId::PortCom4},
    {"Test", "", "Call", CommandId::TestCall},
    {"Test", "", "CW", CommandId::TestCw},
    {"Test", "", "RogerBeep", CommandId::TestRogerBeep},
    {"PTT", "", "Auto", CommandId::PttAuto},
    {"PTT", "", nullptr, 0},
    {"PTT", "", "On", CommandId::PttOn},
    {"PTT", "", "Off", CommandId::PttOff},
    {"Device", "", "Reset", CommandId::Reset},
}};
