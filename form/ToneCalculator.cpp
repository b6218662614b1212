// SPDX-License-Identifier: GPL-3.0-or-later
#include "form/ToneCalculator.h"

#include "form/NumberRule.h"

namespace {

constexpr const char* NoValidValue = "No valid value";

// Twice the controller's clock divisor for control values 1 to 5; 0 for any other.
int32_t toneDivisor(int32_t p) {
  switch (p) {
    case 1:
      return 2;
    case 2:
      return 16;
    case 3:
      return 128;
    case 4:
      return 512;
    case 5:
      return 2048;
    default:
      return 0;
  }
}

// Products and differences wrap modulo 2^32 (two's complement); unsigned arithmetic keeps that
// free of signed overflow.
int32_t wrapMultiply(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

int32_t wrapSubtract(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// Truncates toward zero. INT32_MIN / -1 wraps to INT32_MIN, as the products do, instead of
// trapping. The caller rules out a zero divisor.
int32_t wrapDivide(int32_t dividend, int32_t divisor) {
  if (divisor == -1) return wrapSubtract(0, dividend);
  return dividend / divisor;
}

}  // namespace

ToneReadout computeToneReadout(int32_t h, int32_t p, int32_t n, int32_t f, const char* offText) {
  if (p == 0) return {offText, offText};
  if (h == 0 || f == 0) return {NoValidValue, NoValidValue};

  int32_t frequency = 0;
  int32_t d = toneDivisor(p);
  if (d != 0) {
    // Zero at H = 255, and after wrap-around for a few H far outside one byte: no frequency.
    int32_t divisor = wrapMultiply(wrapSubtract(255, h), d);
    if (divisor == 0) return {NoValidValue, NoValidValue};
    frequency = wrapDivide(f, divisor);
  }
  std::string frequencyText = numberToText(frequency);

  int32_t durationDivisor = wrapMultiply(frequency, 2);
  if (n == 0 || durationDivisor == 0) return {frequencyText, NoValidValue};
  return {frequencyText, numberToText(wrapDivide(wrapMultiply(n, 1000), durationDivisor))};
}
