/*
 * Builds the user-facing message for a left-out element. It picks the reason phrase by reason,
 * passing only the fields that reason fills, and wraps it with the element's 1-based number. The
 * overload without a catalogue uses AppLocalizations::of().
 */
#include "design/model/left_out_element.h"

#include "l10n/app_localizations.h"

namespace orbel {

QString LeftOutElement::text(const AppLocalizations& catalogue) const {
  QString why;
  switch (reason) {
    case LeftOutReason::pictureTooLarge:
      why = catalogue.leftOutPictureTooLarge(width, height, limit);
      break;
    case LeftOutReason::unreadableData:
      why = catalogue.leftOutUnreadable();
      break;
    case LeftOutReason::wrongKind:
      why = catalogue.leftOutWrongKind(static_cast<qint64>(groupIndex));
      break;
    case LeftOutReason::noGroup:
      why = catalogue.leftOutNoGroup(static_cast<qint64>(groupIndex));
      break;
    case LeftOutReason::unknownKind:
      why = catalogue.leftOutUnknownKind(kindName);
      break;
  }
  return catalogue.leftOutElement(catalogue.designFileElementAt(number), why);
}

QString LeftOutElement::text() const {
  return text(AppLocalizations::of());
}

}  // namespace orbel
