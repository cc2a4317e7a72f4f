#pragma once

#include <QString>
#include <cstdint>
#include <exception>

namespace orbel {

// The text a log line or a failure message shows for an error of the catalogue, a download or
// a flash.
QString firmwareErrorText(const std::exception_ptr& error);

// True when the error is an E.
template <typename E>
bool holdsError(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const E&) {
    return true;
  } catch (...) {
    return false;
  }
}

// True for a failure of the link itself (the board went away), as opposed to one it answered.
bool isTransportFailure(const std::exception_ptr& error);

// Addresses, CRCs and check codes as the firmware log writes them: upper-case hex, no prefix.
QString upperHex(std::uint64_t value);

}  // namespace orbel
