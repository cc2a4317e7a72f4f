/*
 * Names for the GRBL error and alarm numbers the simulator sends back as "error:N" and "ALARM:N"
 * lines. The numbers are GRBL's own, which hosts read, so only the codes in use appear and the
 * numbering has gaps.
 */
#pragma once

namespace orbel::sim {

// GRBL 1.1 error codes ("error:N") that the simulator answers with.
namespace grbl_error {
inline constexpr int expectedCommandLetter = 1;
inline constexpr int badNumberFormat = 2;
inline constexpr int invalidStatement = 3;
inline constexpr int negativeValue = 4;
inline constexpr int settingDisabled = 5;
inline constexpr int stepPulseMin = 6;
inline constexpr int idleError = 8;
inline constexpr int systemGcLock = 9;
inline constexpr int softLimitError = 10;
inline constexpr int overflow = 11;
inline constexpr int travelExceeded = 15;
inline constexpr int invalidJogCommand = 16;
inline constexpr int unsupportedCommand = 20;
inline constexpr int modalGroupViolation = 21;
inline constexpr int undefinedFeedRate = 22;
inline constexpr int commandValueNotInteger = 23;
inline constexpr int wordRepeated = 25;
inline constexpr int noAxisWords = 26;
inline constexpr int valueWordMissing = 28;
inline constexpr int noAxisWordsInPlane = 32;
inline constexpr int invalidTarget = 33;
inline constexpr int arcRadiusError = 34;
inline constexpr int noOffsetsInPlane = 35;
inline constexpr int unusedWords = 36;
}  // namespace grbl_error

// GRBL 1.1 alarm codes ("ALARM:N").
namespace grbl_alarm {
// GrblMachine sends these as ALARM:N lines when it locks the machine.
inline constexpr int softLimit = 2;
inline constexpr int abortCycle = 3;
inline constexpr int homingFailReset = 6;
}  // namespace grbl_alarm

}  // namespace orbel::sim
