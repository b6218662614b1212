// SPDX-License-Identifier: GPL-3.0-or-later
// send: writes a .eep file to the board, then resets it.
#include <algorithm>
#include <cstdio>
#include <memory>

#include "cli/OutcomeLine.h"
#include "cli/Output.h"
#include "cli/StandardStreams.h"
#include "cli/Subcommand.h"

namespace {

struct SendOptions {
  SendChoice choice;
  std::string file;
  bool outcomeLine = false;
};

int sendFile(const SendOptions& options, const Settings& settings) {
  if (options.outcomeLine) noteOutcomes();
  // Only the bytes the file holds are sent and verified; "-": the file on standard input.
  ParameterBlock target;
  int code = readSourceOrInput({options.file, ""}, target, settings);
  if (code == ExitSuccess) {
    code = sendImage(options.choice, target, settings);
  } else {
    const bool input = options.file == StandardStreamName;
    noteFailure("failed", "Error on open of file: " + (input ? "standard input" : options.file));
  }
  printOutcomeLine();
  return code;
}

}  // namespace

int sendImage(const SendChoice& choice, const ParameterBlock& target, const Settings& settings) {
  const bool all = choice.all;
  BoardSession session(choice.port, progressBar(settings));
  // Send (Update) writes what differs from the board as it is now, not what the file's flags say.
  // Send (All) reads first only for a file that holds not every byte: the others keep the
  // board's values instead of becoming 0.
  const bool holdsEveryByte = std::all_of(target.heldByFile, target.heldByFile + ImageSize,
                                          [](uint8_t held) { return held != 0; });
  const bool readFirst = !all || !holdsEveryByte;
  JobOutcome received;
  // The board's history keeps that read as the state before the send.
  if (readFirst) session.nextReceiveIsBeforeSend();
  if (readFirst && !receiveBoard(session, OnSuccess::Quiet, received)) return ExitBoardFailed;
  session.setSendSource(&target);
  const std::vector<JobOutcome> sent = session.run(all ? JobCode::SendAll : JobCode::SendChanged);
  if (!reportJob(sent)) return ExitBoardFailed;
  if (!all) printResult(("Bytes written: " + std::to_string(session.changedCount())).c_str());
  if (!choice.verify) return ExitSuccess;
  if (!receiveBoard(session, OnSuccess::Quiet, received)) return ExitBoardFailed;
  for (int32_t address = 0; address < ImageSize; ++address) {
    if (target.heldByFile[address] != 0 && received.bytes[address] != target.bytes[address]) {
      char text[64];
      std::snprintf(text, sizeof text, "Verify failed at Byte 0x%X!",
                    static_cast<unsigned>(address));
      printMessage(text);
      noteFailure("failed", text);
      return ExitBoardFailed;
    }
  }
  noteOutcome(sent[0]);  // the send's, not the read-back's
  printResult("Verify successful: the board holds every byte of the file");
  return ExitSuccess;
}

Subcommand setupSend(CLI::App& app, const Settings& settings) {
  auto options = std::make_shared<SendOptions>();
  CLI::App* send = app.add_subcommand(
      "send", "Writes a .eep file to the board: only the bytes that differ, then resets it");
  addPortOption(*send, options->choice.port);
  send->add_option("file", options->file, ".eep file to send; - for standard input")->required();
  addOutcomeLineFlag(*send, options->outcomeLine);
  send->add_flag("--all", options->choice.all, "Write every byte, without reading the board first");
  send->add_flag("--verify", options->choice.verify,
                 "Read every byte back after writing; fail on a difference");
  return {send, [options, &settings] { return sendFile(*options, settings); }};
}
