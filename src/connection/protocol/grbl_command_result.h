#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <optional>

namespace orbel {

// The outcome of one queued GRBL command. A device's refusal is ok == false, never a failure.
struct GrblCommandResult {
  bool ok = false;
  // The device's whole error line ("error:20"), or why the command never got a reply.
  std::optional<QString> error;
  // The other lines received for the command before its reply (a "$$" listing, "[VER:" ...).
  QStringList responses;

  bool operator==(const GrblCommandResult&) const = default;
  GrblCommandResult copyWith(std::optional<bool> ok = std::nullopt,
                             std::optional<std::optional<QString>> error = std::nullopt,
                             std::optional<QStringList> responses = std::nullopt) const {
    return {ok.value_or(this->ok), error.value_or(this->error), responses.value_or(this->responses)};
  }
};

}  // namespace orbel

Q_DECLARE_METATYPE(orbel::GrblCommandResult)
