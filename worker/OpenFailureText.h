#pragma once

#include "device/SerialPort.h"

// The StatusLine line for a port that did not open: the port, the device it stood for, and the
// cause with what the user can do about it.
void describeOpenFailure(const char* portName, const SerialPort& port, char (&text)[640]);
