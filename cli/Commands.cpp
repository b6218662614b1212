#include "cli/Commands.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "cli/Assignments.h"
#include "cli/BoardSession.h"
#include "cli/ImageListing.h"
#include "cli/Output.h"
#include "device/PortDiscovery.h"
#include "worker/OutcomeText.h"

namespace {

// Whether a job's success is printed as a result, or kept quiet to leave the results to a listing.
enum class OnSuccess { Print, Quiet };

// Prints the words of each outcome, successes as results, failures as messages; true when every
// step ended well.
bool reportJob(const std::vector<JobOutcome>& outcomes, OnSuccess onSuccess = OnSuccess::Print) {
  if (outcomes.empty()) {
    printMessage("No job could run: the worker thread did not start");
    return false;
  }
  for (const JobOutcome& outcome : outcomes) {
    char text[OutcomeTextCapacity];
    describeOutcome(outcome, text);
    if (!outcome.succeeded()) {
      printMessage(text);
      return false;
    }
    if (onSuccess == OnSuccess::Print) printResult(text);
  }
  return true;
}

// A full Receive into the global image, its bytes in received; false (reported) when it failed.
bool receiveBoard(BoardSession& session, OnSuccess onSuccess, JobOutcome& received) {
  const std::vector<JobOutcome> outcomes = session.run(JobCode::Receive);
  if (!reportJob(outcomes, onSuccess)) return false;
  received = outcomes[0];
  return true;
}

ProgressBar progressBar(const Settings& settings) {
  return settings.quiet ? ProgressBar::Hidden : ProgressBar::Shown;
}

bool loadImage(const std::string& file, EepromImage& image) {
  if (image.loadFile(file.c_str())) return true;
  printMessage(("Error on open of file: " + file).c_str());
  return false;
}

// The configuration of a file or of a board into image; the exit code of a failure, or success.
int readSource(const Source& source, EepromImage& image, const Settings& settings) {
  if (source.port.empty()) return loadImage(source.file, image) ? ExitSuccess : ExitFileFailed;
  BoardSession session(source.port, progressBar(settings));
  JobOutcome received;
  if (!receiveBoard(session, OnSuccess::Quiet, received)) return ExitBoardFailed;
  std::memcpy(image.bytes, received.bytes, sizeof image.bytes);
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
  BoardSession session(port, progressBar(settings));
  JobOutcome received;
  if (!receiveBoard(session, OnSuccess::Print, received)) return ExitBoardFailed;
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
  BoardSession session(port, progressBar(settings));
  // Send (Update) writes what differs from the board as it is now, not what the file's flags say.
  // Send (All) reads first only for a file that holds not every byte: the others keep the
  // board's values instead of becoming 0.
  const bool holdsEveryByte = std::all_of(target.changed, target.changed + ImageSize,
                                          [](uint8_t held) { return held != 0; });
  JobOutcome received;
  if ((!all || !holdsEveryByte) && !receiveBoard(session, OnSuccess::Quiet, received))
    return ExitBoardFailed;
  session.setSendSource(&target);
  if (!reportJob(session.run(all ? JobCode::SendAll : JobCode::SendChanged)))
    return ExitBoardFailed;
  if (!all) printResult(("Bytes written: " + std::to_string(session.changedCount())).c_str());
  if (!verify) return ExitSuccess;
  if (!receiveBoard(session, OnSuccess::Quiet, received)) return ExitBoardFailed;
  for (int32_t address = 0; address < ImageSize; ++address) {
    if (target.changed[address] != 0 && received.bytes[address] != target.bytes[address]) {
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
  BoardSession session(port, ProgressBar::Hidden);
  const JobOutcome outcome = session.checkVersion();
  if (outcome.succeeded()) {
    printResult(outcome.versionReply);
    return ExitSuccess;
  }
  char text[OutcomeTextCapacity];
  describeOutcome(outcome, text);
  printMessage(text);
  return ExitBoardFailed;
}

int runCommand(const std::string& port, JobCode code) {
  BoardSession session(port, ProgressBar::Hidden);
  return reportJob(session.run(code)) ? ExitSuccess : ExitBoardFailed;
}

int runTest(const std::string& port, JobCode code) {
  BoardSession session(port, ProgressBar::Hidden);
  printResult("A test needs PTT Off: sending PTT Off first");
  if (!reportJob(session.run(JobCode::PttOff))) return ExitBoardFailed;
  return reportJob(session.run(code)) ? ExitSuccess : ExitBoardFailed;
}

int showPorts() {
  const std::vector<std::string> devices = findSerialDevices();
  printResult(devices.empty() ? "Serial devices found: none" : "Serial devices found:");
  for (const std::string& device : devices) printResult(("  " + device).c_str());
  for (const char* port : {"COM1", "COM2", "COM3", "COM4"}) {
    const std::string device = portDevicePath(port, devices);
    std::string line = std::string(port) + "  " + (device.empty() ? "(no device)" : device);
    const std::string variable = std::string("QUORVANE_") + port;
    const char* configured = std::getenv(variable.c_str());
    if (configured != nullptr && configured[0] != '\0') line += "  ($" + variable + ")";
    printResult(line.c_str());
  }
  return ExitSuccess;
}
