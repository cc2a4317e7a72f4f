/*
 * Turns a captured exception into text, or sorts it, by rethrowing the exception_ptr and catching
 * by type. Each firmware error type gives its own toString; other standard exceptions go through
 * describeError, and anything else gets a fixed fallback text.
 */
#include "features/firmware/firmware_error_text.h"

#include "connection/device/device_errors.h"
#include "connection/transport/serial_errors.h"
#include "connection/transport/transport_error.h"
#include "features/firmware/firmware_catalog_format_error.h"
#include "features/firmware/firmware_flash_error.h"
#include "features/firmware/firmware_repository_crc_error.h"
#include "features/firmware/io_firmware_http_client_error.h"

namespace orbel {

QString firmwareErrorText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const FirmwareNetworkError& e) {
    return e.toString();
  } catch (const FirmwareFormatError& e) {
    return e.toString();
  } catch (const FirmwareCrcError& e) {
    return e.toString();
  } catch (const FirmwareFlashError& e) {
    return e.toString();
  } catch (const std::exception& e) {
    return describeError(e);
  } catch (...) {
    return QStringLiteral("未知错误");
  }
}

// True only for TransportError and SerialPortError; every other type, including firmware errors,
// gives false.
bool isTransportFailure(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const TransportError&) {
    return true;
  } catch (const SerialPortError&) {
    return true;
  } catch (...) {
    return false;
  }
}

// Base 16, then upper-cased, with no padding: 48879 gives "BEEF".
QString upperHex(std::uint64_t value) {
  return QString::number(value, 16).toUpper();
}

}  // namespace orbel
