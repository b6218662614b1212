// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdlib>

#include "cli/Console.h"

namespace {

// The console's settings before the program changed them: the console outlives the program, and
// the shell that started it keeps its own code page and modes.
UINT previousOutputCodePage = 0;
HANDLE errorConsole = INVALID_HANDLE_VALUE;
DWORD previousErrorMode = 0;

void restoreConsole() {
  if (previousOutputCodePage != 0) SetConsoleOutputCP(previousOutputCodePage);
  if (errorConsole != INVALID_HANDLE_VALUE) SetConsoleMode(errorConsole, previousErrorMode);
}

bool isConsole(std::FILE* stream) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

// The C runtime's text mode re-encodes what it writes to a console (Wine's from the ANSI code
// page), and an unbuffered stream hands the console one byte at a time, which cuts a UTF-8
// character in two. Binary and buffered, each flush passes whole lines as they are; the console
// starts a new line at a bare LF by itself.
void passUnchanged(std::FILE* stream) {
  if (!isConsole(stream)) return;  // files and pipes keep their CR LF line ends
  _setmode(_fileno(stream), _O_BINARY);
  std::setvbuf(stream, nullptr, _IOFBF, 1 << 16);
}

}  // namespace

void prepareConsole(std::FILE* results, std::FILE* messages) {
  const UINT codePage = GetConsoleOutputCP();  // 0 when the program has no console
  if (codePage != 0 && codePage != CP_UTF8 && SetConsoleOutputCP(CP_UTF8))
    previousOutputCodePage = codePage;
  std::atexit(restoreConsole);
  passUnchanged(results);
  if (messages != results) passUnchanged(messages);
}

// isatty() is no test here: the C runtime calls NUL a character device too. A console is what
// GetConsoleMode accepts; the bar's "clear to end of line" needs its terminal sequences on.
bool standardErrorIsTerminal() {
  const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr || !GetConsoleMode(handle, &mode))
    return false;
  if (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) return true;
  if (!SetConsoleMode(handle, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING))
    return false;
  if (errorConsole == INVALID_HANDLE_VALUE) {
    errorConsole = handle;
    previousErrorMode = mode;
  }
  return true;
}

bool standardInputIsTerminal() {
  const HANDLE handle = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode);
}
