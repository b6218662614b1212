// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "image/ParameterBlock.h"

enum class EntryKind { Number, Text, Level, Feature, Readout };

// One line of what the window shows: a parameter, a level pair, a feature switch or a readout.
struct Entry {
  std::string key;
  std::string label;
  std::string value;  // the window's text: the number rule's display, High/Low, on/off
  std::string unit;
  EntryKind kind;
  bool secret = false;  // a report for others shows only that it changed
};

// Everything the window's form shows for the image, in the form's order, then the four tone
// readouts.
std::vector<Entry> listImage(const ParameterBlock& image);

// Label, value and unit, one entry per line.
void printListing(const std::vector<Entry>& entries, std::FILE* out);
// One JSON object: the table's keys, "levels", "features" and "tones" as objects of their own.
void printJson(const std::vector<Entry>& entries, std::FILE* out);
// Whether a parameter differs between two listings; readouts follow their sources, never count.
bool differs(const Entry& before, const Entry& after);
// Whether a secret's values are printed (for the user's own diff), or only "changed".
enum class Secrets { Shown, Hidden };
// The entries that differ, old and new value, each line after indent; how many differ.
int printDifferences(const std::vector<Entry>& before, const std::vector<Entry>& after,
                     std::FILE* out, Secrets secrets = Secrets::Shown, const char* indent = "");
// Every key that set takes, with what it takes and the window's label.
void printKeys(std::FILE* out);
