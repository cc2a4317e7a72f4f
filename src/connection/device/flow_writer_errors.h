/*
 * Exception types for failed offline uploads, all derived from FlowException. FlowException keeps
 * a text form and a UTF-8 copy of it for what(). The message-carrying kinds format their text as
 * Name(message) and also keep the bare message. FlowDeviceException instead carries the device's
 * error code and describes it with the code's name and text.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

#include "connection/protocol/ruva/flow_error.h"

namespace orbel {

// The failures of an offline upload. The owner decides on each: reconnect and resume, abort,
// or show its text.
class FlowException : public std::exception {
 public:
  // The text form used in logs, e.g. "FlowTimeoutException(...)".
  const QString& toString() const { return text_; }
  // The pointer refers to the UTF-8 buffer the exception owns, so it stays valid for as long as
  // the exception object exists.
  const char* what() const noexcept override { return what_.constData(); }

 protected:
  // what_ is built from text_, which is valid because text_ is declared first and is therefore
  // initialised first.
  explicit FlowException(QString text) : text_(std::move(text)), what_(text_.toUtf8()) {}

 private:
  QString text_;
  QByteArray what_;
};

class FlowCancelledException : public FlowException {
 public:
  FlowCancelledException() : FlowException(QStringLiteral("FlowCancelledException")) {}
};

// A message-carrying failure; `Name` is its text-form prefix.
class FlowMessageException : public FlowException {
 public:
  const QString& message() const { return message_; }

 protected:
  // For example, FlowTimeoutException("x") has the text form "FlowTimeoutException(x)" and the
  // message "x".
  FlowMessageException(const QString& name, QString message)
      : FlowException(name + QLatin1Char('(') + message + QLatin1Char(')')), message_(std::move(message)) {}

 private:
  QString message_;
};

class FlowLinkLostException : public FlowMessageException {
 public:
  explicit FlowLinkLostException(QString message)
      : FlowMessageException(QStringLiteral("FlowLinkLostException"), std::move(message)) {}
};

class FlowTimeoutException : public FlowMessageException {
 public:
  explicit FlowTimeoutException(QString message)
      : FlowMessageException(QStringLiteral("FlowTimeoutException"), std::move(message)) {}
};

class FlowNotResumableException : public FlowMessageException {
 public:
  explicit FlowNotResumableException(QString message)
      : FlowMessageException(QStringLiteral("FlowNotResumableException"), std::move(message)) {}
};

class FlowDeviceException : public FlowException {
 public:
  // The text form is "FlowDeviceException(<code name>: <code text>)", and the code stays available
  // through error().
  explicit FlowDeviceException(RuvaFlowError error)
      : FlowException(QStringLiteral("FlowDeviceException(") + orbel::toString(error) + QStringLiteral(": ") +
                      ruvaFlowErrorText(error) + QLatin1Char(')')),
        error_(error) {}
  RuvaFlowError error() const { return error_; }

 private:
  RuvaFlowError error_;
};

}  // namespace orbel
