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

// Reads a stream to its end, keeping at most cap bytes (0: all) or, with tail, the last ones.
void readAll(HANDLE from, std::string& into, size_t cap, bool tail, bool& over) {
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(from, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    into.append(buffer, got);
    if (cap == 0 || into.size() <= 2 * cap) continue;
    if (tail) {
      into.erase(0, into.size() - cap);
    } else {
      into.resize(cap);
      over = true;
      return;
    }
  }
}

void writeAll(HANDLE to, const std::string& input) {
  size_t written = 0;
  DWORD put = 0;
  while (written < input.size() &&
         WriteFile(to, input.data() + written, static_cast<DWORD>(input.size() - written), &put,
                   nullptr))
    written += put;
  CloseHandle(to);
}

// A job object that ends every process in it when it is closed, this program's end included.
HANDLE killingJob() {
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (job == nullptr) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  return job;
}

struct Pipes {
  HANDLE inRead = nullptr, inWrite = nullptr, outRead = nullptr, outWrite = nullptr,
         errRead = nullptr, errWrite = nullptr;
  void closeAll() {
    for (HANDLE handle : {inRead, inWrite, outRead, outWrite, errRead, errWrite})
      if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    *this = {};
  }
};

bool makePipes(const ChildLimits& limits, Pipes& pipes) {
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  if (limits.input != nullptr) {
    if (!CreatePipe(&pipes.inRead, &pipes.inWrite, &inherited, 0)) return false;
    SetHandleInformation(pipes.inWrite, HANDLE_FLAG_INHERIT, 0);
  } else {
    pipes.inRead = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                               OPEN_EXISTING, 0, nullptr);
  }
  if (!CreatePipe(&pipes.outRead, &pipes.outWrite, &inherited, 0) ||
      !CreatePipe(&pipes.errRead, &pipes.errWrite, &inherited, 0))
    return false;
  // The ends this program reads stay its own.
  SetHandleInformation(pipes.outRead, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(pipes.errRead, HANDLE_FLAG_INHERIT, 0);
  return true;
}

// Starts the child suspended, puts it into the job, then lets it run; closes its pipe ends.
bool start(std::wstring& line, HANDLE job, Pipes& pipes, PROCESS_INFORMATION& process,
           DWORD& error) {
  std::lock_guard lock(spawning);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = pipes.inRead;
  startup.hStdOutput = pipes.outWrite;
  startup.hStdError = pipes.errWrite;
  // No application name: the first word is looked up as the system looks up commands.
  const BOOL created = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE,
                                      CREATE_SUSPENDED, nullptr, nullptr, &startup, &process);
  error = GetLastError();
  for (HANDLE* end : {&pipes.inRead, &pipes.outWrite, &pipes.errWrite}) {
    if (*end != nullptr && *end != INVALID_HANDLE_VALUE) CloseHandle(*end);
    *end = nullptr;
  }
  if (!created) return false;
  if (job != nullptr) AssignProcessToJobObject(job, process.hProcess);
  ResumeThread(process.hThread);
  return true;
}

}  // namespace

ChildRun runChild(const std::vector<std::string>& words, const ChildLimits& limits) {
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
  Pipes pipes;
  HANDLE job = killingJob();
  PROCESS_INFORMATION process{};
  DWORD error = 0;
  const bool piped = makePipes(limits, pipes);
  if (!piped || !start(line, job, pipes, process, error)) {
    run.startError = piped ? words[0] + ": " + systemText(error) : systemText(GetLastError());
    pipes.closeAll();
    if (job != nullptr) CloseHandle(job);
    return run;
  }
  run.started = true;
  std::thread input;
  if (limits.input != nullptr) input = std::thread(writeAll, pipes.inWrite, *limits.input);
  pipes.inWrite = nullptr;
  bool ignored = false;
  std::thread errors(
      [&] { readAll(pipes.errRead, run.err, limits.errorTailBytes, true, ignored); });
  std::thread output([&] {
    readAll(pipes.outRead, run.out, limits.outputBytes, false, run.overflowed);
    if (run.overflowed && job != nullptr) TerminateJobObject(job, 1);
  });
  const DWORD wait = limits.seconds > 0 ? static_cast<DWORD>(limits.seconds * 1000) : INFINITE;
  if (WaitForSingleObject(process.hProcess, wait) == WAIT_TIMEOUT) {
    run.timedOut = true;
    if (job != nullptr) TerminateJobObject(job, 1);
    TerminateProcess(process.hProcess, 1);
  }
  output.join();
  errors.join();
  if (input.joinable()) input.join();
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  run.exitCode = static_cast<int>(code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  pipes.closeAll();
  if (job != nullptr) CloseHandle(job);
  return run;
}

// Every child is in a job object that closes with this program: its end ends them.
void endChildrenWithThisProcess() {}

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
