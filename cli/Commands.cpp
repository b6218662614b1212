#include "cli/Commands.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/Assignments.h"
#include "cli/BoardSession.h"
#include "cli/ImageListing.h"
#include "cli/Output.h"
#include "device/PortDiscovery.h"
#include "device/UsbBridges.h"

namespace {

// The text with which each job ends well, as the worker shows it.
struct JobSuccess {
  JobCode code;
  const char* text;
};
constexpr JobSuccess JobSuccesses[] = {
    {JobCode::Receive, ReceiveSucceeded},      {JobCode::SendAll, SendSucceeded},
    {JobCode::SendChanged, SendSucceeded},     {JobCode::TestRogerBeep, "RogerBeep-Test executed"},
    {JobCode::TestCall, "Call-Test executed"}, {JobCode::TestCw, "CW-Test executed"},
    {JobCode::Reset, "Reset executed"},        {JobCode::PttAuto, "PTT is now in automatic mode"},
    {JobCode::PttOn, "PTT is now ON"},         {JobCode::PttOff, "PTT is now OFF"},
};

bool isSuccess(JobCode code, const std::string& text) {
  for (const JobSuccess& success : JobSuccesses) {
    if (success.code == code) return text == success.text;
  }
  return false;
}

// Prints what the job left standing, successes as results, failures as messages; true when
// every step ended well. printSuccess false keeps the results free for a listing.
bool reportJob(JobCode code, const std::vector<std::string>& standing, bool printSuccess = true) {
  for (size_t i = 0; i < standing.size(); ++i) {
    // The second text of a send is its reset's.
    const JobCode step = i == 0 ? code : JobCode::Reset;
    if (!isSuccess(step, standing[i])) {
      printMessage(standing[i].c_str());
      return false;
    }
    if (printSuccess) printResult(standing[i].c_str());
  }
  return true;
}

// A full Receive into the global image; false (reported) when it failed.
bool receiveBoard(BoardSession& session, bool printSuccess) {
  return reportJob(JobCode::Receive, session.run(JobCode::Receive), printSuccess);
}

bool loadImage(const std::string& file, EepromImage& image) {
  if (image.loadFile(file.c_str())) return true;
  printMessage(("Error on open of file: " + file).c_str());
  return false;
}

// The configuration of a file or of a board into image; the exit code of a failure, or success.
int readSource(const Source& source, EepromImage& image, const Settings& settings) {
  if (source.port.empty()) return loadImage(source.file, image) ? ExitSuccess : ExitFileFailed;
  BoardSession session(source.port, !settings.quiet);
  if (!receiveBoard(session, false)) return ExitBoardFailed;
  std::memcpy(image.bytes, eepromImage.bytes, sizeof image.bytes);
  return ExitSuccess;
}

}  // namespace

int showConfiguration(const Source& source, bool json, const Settings& settings) {
  EepromImage image;
  if (int failed = readSource(source, image, settings); failed != ExitSuccess) return failed;
  const std::vector<Entry> entries = listImage(image);
  if (json) {
    printJson(entries, output.results);
  } else {
    printListing(entries, output.results);
  }
  return ExitSuccess;
}

int showKeys() {
  printKeys(output.results);
  return ExitSuccess;
}

int diffConfigurations(const Source& before, const Source& after, const Settings& settings) {
  EepromImage first;
  EepromImage second;
  if (int failed = readSource(before, first, settings); failed != ExitSuccess) return failed;
  if (int failed = readSource(after, second, settings); failed != ExitSuccess) return failed;
  const int differences = printDifferences(listImage(first), listImage(second), output.results);
  return differences == 0 ? ExitSuccess : ExitBoardFailed;
}

int setParameters(const std::string& file, const std::vector<std::string>& assignments) {
  EepromImage image;
  if (!loadImage(file, image)) return ExitFileFailed;
  std::string error;
  if (!applyAssignments(assignments, image, error)) {
    printMessage((error + "; nothing written").c_str());
    return ExitUsage;
  }
  if (!image.saveFile(file.c_str())) {
    printMessage(("Error on save of file: " + file).c_str());
    return ExitFileFailed;
  }
  return ExitSuccess;
}

int receiveToFile(const std::string& port, const std::string& file, const Settings& settings) {
  BoardSession session(port, !settings.quiet);
  if (!receiveBoard(session, true)) return ExitBoardFailed;
  if (!eepromImage.saveFile(file.c_str())) {
    printMessage(("Error on save of file: " + file).c_str());
    return ExitFileFailed;
  }
  return ExitSuccess;
}

int sendFile(const std::string& port, const std::string& file, bool all, bool verify,
             const Settings& settings) {
  // The load flags the bytes the file holds; only those are sent and verified.
  EepromImage target;
  if (!loadImage(file, target)) return ExitFileFailed;
  BoardSession session(port, !settings.quiet);
  // Send (Update) writes what differs from the board as it is now, not what the file's flags say.
  // Send (All) reads first only for a file that holds not every byte: the others keep the
  // board's values instead of becoming 0.
  const bool holdsEveryByte = std::all_of(target.changed, target.changed + ImageSize,
                                          [](uint8_t held) { return held != 0; });
  if ((!all || !holdsEveryByte) && !receiveBoard(session, false)) return ExitBoardFailed;
  session.setSendSource(&target);
  const JobCode code = all ? JobCode::SendAll : JobCode::SendChanged;
  if (!reportJob(code, session.run(code))) return ExitBoardFailed;
  if (!all) printResult(("Bytes written: " + std::to_string(session.changedCount())).c_str());
  if (!verify) return ExitSuccess;
  if (!receiveBoard(session, false)) return ExitBoardFailed;
  for (int32_t address = 0; address < ImageSize; ++address) {
    if (target.changed[address] != 0 && eepromImage.bytes[address] != target.bytes[address]) {
      char text[64];
      std::snprintf(text, sizeof text, "Verify failed at Byte 0x%X!",
                    static_cast<unsigned>(address));
      printMessage(text);
      return ExitBoardFailed;
    }
  }
  printResult("Verify successful: the board holds every byte of the file");
  return ExitSuccess;
}

int showVersion(const std::string& port) {
  BoardSession session(port, false);
  std::string reply;
  if (session.checkVersion(reply)) {
    printResult(reply.c_str());
    return ExitSuccess;
  }
  printMessage(session.lastStatus().c_str());
  return ExitBoardFailed;
}

int runCommand(const std::string& port, JobCode code) {
  BoardSession session(port, false);
  return reportJob(code, session.run(code)) ? ExitSuccess : ExitBoardFailed;
}

int runTest(const std::string& port, JobCode code) {
  BoardSession session(port, false);
  printResult("A test needs PTT Off: sending PTT Off first");
  if (!reportJob(JobCode::PttOff, session.run(JobCode::PttOff))) return ExitBoardFailed;
  return reportJob(code, session.run(code)) ? ExitSuccess : ExitBoardFailed;
}

namespace {

// The USB serial bridges plugged in, each with the serial device bound to it or why there is
// none; nothing where the system has no USB bus to look at.
void printUsbBridges() {
  const std::optional<std::vector<UsbBridge>> bridges = findUsbBridges("/");
  if (!bridges) return;
  printResult(bridges->empty() ? "USB serial bridges: none" : "USB serial bridges:");
  for (const UsbBridge& bridge : *bridges) {
    char ids[16];
    std::snprintf(ids, sizeof ids, "%04x:%04x", bridge.vendor, bridge.product);
    std::string line = "  " + bridge.chip + "  " + ids + "  ";
    line += bridge.serial.empty() ? "no serial number" : "serial " + bridge.serial;
    for (size_t i = 0; i < bridge.ttys.size(); ++i) line += (i == 0 ? "  " : ", ") + bridge.ttys[i];
    if (bridge.ttys.empty()) {
      line += "  no tty: " + bridgeTroubleText(bridgeTrouble("/", bridge), bridge);
    }
    printResult(line.c_str());
  }
}

}  // namespace

int showPorts() {
  const std::vector<SerialDevice> devices = findSerialDevices();
  printResult(devices.empty() ? "Serial devices found: none" : "Serial devices found:");
  for (const SerialDevice& device : devices) {
    const std::string name = device.systemName.empty() ? "" : "  " + device.systemName;
    printResult(("  " + device.path + name).c_str());
  }
  for (const char* port : ComPortNames) {
    const std::optional<SerialDevice> device = portDevice(port, devices);
    std::string line = std::string(port) + "  " + (device ? device->shownName() : "(no device)");
    if (configuredComDevice(port) != nullptr) line += "  ($" + comPortVariable(port) + ")";
    printResult(line.c_str());
  }
  printUsbBridges();
  return ExitSuccess;
}
