// Property: whatever a device answers or a user types, the console and the settings editor read it
// without crashing: a console line to send holds only printable ASCII with no blanks at either end;
// an error line's code is a number of at most four digits; a value the editor accepts as a number
// converts to a finite number; the form never marks a row changed that was not edited.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "connection/protocol/grbl/grbl_error_text.h"
#include "features/device/console_entry.h"
#include "features/device/grbl_config_form.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orbel;
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const QString line = consoleLineToSend(text);
  for (QChar c : line) {
    if (c.unicode() < 0x20 || c.unicode() > 0x7E) std::abort();
  }
  if (line != line.trimmed()) std::abort();

  if (const auto code = grblErrorCode(text)) {
    if (*code < 0 || *code > 9999 || !text.trimmed().startsWith(QStringLiteral("error:"))) std::abort();
  }
  if (!describeGrblError(text).startsWith(text)) std::abort();

  const QStringList parts = text.split(QLatin1Char('\n'));
  const GrblConfig config = GrblConfig::parse(parts);
  GrblConfigForm form;
  form.load(config);
  for (const QString& part : parts) {
    const QString value = part.trimmed();
    if (GrblConfigForm::isValidValue(value)) {
      bool ok = false;
      const double number = value.toDouble(&ok);
      if (!ok || !std::isfinite(number)) {
        // Only an absurdly long run of digits may overflow a double.
        if (value.size() < 300) std::abort();
      }
    }
  }
  if (form.anyChanged()) std::abort();
  if (!config.isEmpty()) {
    const int first = config.entries().begin()->first;
    form.setText(first, text);
    const bool changed = form.isChanged(first);
    if (changed != (text.trimmed() != config.entries().begin()->second.value)) std::abort();
    for (const GrblConfigWriteStep& step : planConfigWrite(form)) {
      if (step.number != first || step.refused.has_value() == GrblConfigForm::isValidValue(step.value))
        std::abort();
    }
  }
  return 0;
}
