// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <mutex>
#include <thread>

#include "cli/ChildProcess.h"

namespace {

// Children are started one at a time, and the pipe ends a child gets are inheritable only while
// it starts: a child started by another thread would otherwise keep them open, and this child's
// output would not end before that child does.
std::mutex spawning;

std::wstring wide(const std::string& text) {
  if (text.empty()) return {};
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

std::string narrow(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

// One word as the C runtime's argument parser takes it back: quoted when it holds a blank, a
// tab or a quote (or is empty), backslashes doubled only before a quote.
void appendWord(const std::wstring& word, std::wstring& line) {
  if (!word.empty() && word.find_first_of(L" \t\"") == std::wstring::npos) {
    line += word;
    return;
  }
  line += L'"';
  size_t backslashes = 0;
  for (wchar_t ch : word) {
    if (ch == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(ch == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    line += ch;
  }
  line.append(2 * backslashes, L'\\');
  line += L'"';
}

std::string systemText(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message(text != nullptr ? text : L"", length);
  if (text != nullptr) LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L'.' || message.back() == L' '))
    message.pop_back();
  return narrow(message);
}

void readAll(HANDLE from, std::string& into) {
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(from, buffer, sizeof buffer, &got, nullptr) && got > 0) into.append(buffer, got);
}

}  // namespace

ChildRun runChild(const std::vector<std::string>& words) {
  ChildRun run;
  if (words.empty()) {
    run.startError = "no command";
    return run;
  }
  std::wstring line;
  for (const std::string& word : words) {
    if (!line.empty()) line += L' ';
    appendWord(wide(word), line);
  }

  HANDLE outRead = nullptr;
  HANDLE outWrite = nullptr;
  HANDLE errRead = nullptr;
  HANDLE errWrite = nullptr;
  PROCESS_INFORMATION process{};
  BOOL created = FALSE;
  DWORD createError = 0;
  {
    std::lock_guard lock(spawning);
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                               OPEN_EXISTING, 0, nullptr);
    if (!CreatePipe(&outRead, &outWrite, &inherited, 0) ||
        !CreatePipe(&errRead, &errWrite, &inherited, 0)) {
      run.startError = systemText(GetLastError());
      for (HANDLE handle : {input, outRead, outWrite, errRead})
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
      return run;
    }
    // The ends this program reads stay its own.
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    // No application name: the first word is looked up as the system looks up commands.
    created = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                             &startup, &process);
    createError = GetLastError();
    if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
    CloseHandle(outWrite);
    CloseHandle(errWrite);
  }
  if (!created) {
    run.startError = words[0] + ": " + systemText(createError);
    CloseHandle(outRead);
    CloseHandle(errRead);
    return run;
  }
  run.started = true;
  std::thread errors([&] { readAll(errRead, run.err); });
  readAll(outRead, run.out);
  errors.join();
  CloseHandle(outRead);
  CloseHandle(errRead);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  run.exitCode = static_cast<int>(code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return run;
}

std::string ownExecutable() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return narrow(path);
    }
    path.resize(2 * path.size());
  }
}

void useBinaryMode(std::FILE* stream) {
  _setmode(_fileno(stream), _O_BINARY);
}
