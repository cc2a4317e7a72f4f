/*
 * Puts a CropFrame on screen and returns the chosen crop. CropCanvas paints the reduced picture,
 * dims what lies outside the selection and draws the frame with eight round handles. It hands
 * mouse press, move and release to the frame, which holds all geometry, and repaints. CropDialog
 * owns the frame, gives the canvas a reference to it, adds Select all, Cancel and Apply, and on
 * Apply stores the frame's selection in source pixels. ask opens the dialog without blocking and
 * resumes when it finishes, returning that result or nothing.
 */
#include "features/image/crop_dialog.h"

#include <QCoro/QCoroSignal>
#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"

namespace orbel {

CropCanvas::CropCanvas(CropFrame& frame, QImage picture, QWidget* parent)
    : QWidget(parent), frame_(frame), picture_(std::move(picture)) {
  setObjectName(QStringLiteral("cropCanvas"));
  setMinimumSize(200, 150);
  // Without tracking, move events arrive only while a button is held; mouseMoveEvent also ignores
  // them unless a grip was pressed.
  setMouseTracking(false);
}

void CropCanvas::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Re-placed on resize so the screen rectangle and scales match the new size.
  frame_.place(QRectF(rect()));
}

void CropCanvas::paintEvent(QPaintEvent*) {
  // Placing on every paint keeps the drawn picture and the hit tests based on the same widget
  // rectangle.
  frame_.place(QRectF(rect()));
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(frame_.screenRect(), picture_);
  const QRectF sel = frame_.selectionOnScreen();
  // Everything outside the frame is dimmed: that part will be cut away.
  QPainterPath outside;
  outside.addRect(frame_.screenRect());
  QPainterPath inside;
  inside.addRect(sel);
  // Outside minus inside leaves only the cut-away part, which gets black at alpha 120.
  p.fillPath(outside.subtracted(inside), QColor(0, 0, 0, 120));
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::white, 2));
  p.setBrush(Qt::NoBrush);
  p.drawRect(sel);
  p.setPen(QPen(QColor(0, 0, 0, 160), 1));
  p.setBrush(Qt::white);
  // Grips 0 to 7 are the corners and edge midpoints in enum order; Grip::move, the ninth, has no
  // handle.
  for (int g = 0; g < 8; ++g) {
    p.drawEllipse(frame_.handleOnScreen(static_cast<CropFrame::Grip>(g)), 6, 6);
  }
}

void CropCanvas::mousePressEvent(QMouseEvent* event) {
  // Repaints only when the press landed on a handle or inside the frame.
  if (event->button() == Qt::LeftButton && frame_.press(event->position())) update();
}

void CropCanvas::mouseMoveEvent(QMouseEvent* event) {
  if (!frame_.dragging()) return;
  frame_.drag(event->position());
  update();
}

void CropCanvas::mouseReleaseEvent(QMouseEvent*) {
  // Any release ends a drag, even one that never started.
  frame_.release();
  update();
}

CropDialog::CropDialog(SettingsCubit& settings, const ImageElement& element, QWidget* parent)
    : AppDialog(
          settings, [] { return AppLocalizations::of().cropTitle(); }, nullptr, QSize(560, 420),
          QSize(1600, 1100), parent),
      frame_(element) {
  setObjectName(QStringLiteral("cropDialog"));
  auto* body = new QWidget;
  auto* v = new QVBoxLayout(body);
  v->setContentsMargins(0, 0, 0, 0);
  hint_ = new QLabel;
  hint_->setObjectName(QStringLiteral("cropHint"));
  hint_->setWordWrap(true);
  v->addWidget(hint_);
  canvas_ = new CropCanvas(frame_, CropFrame::shownPicture(element));
  v->addWidget(canvas_, 1);
  // The body goes at position 1 of the dialog's own vertical layout, stretched to take spare
  // height.
  static_cast<QVBoxLayout*>(layout())->insertWidget(1, body, 1);

  // Texts start empty; retranslate fills them.
  selectAll_ = buttons()->addButton(QString(), QDialogButtonBox::ResetRole);
  selectAll_->setObjectName(QStringLiteral("cropSelectAll"));
  cancel_ = buttons()->addButton(QString(), QDialogButtonBox::RejectRole);
  cancel_->setObjectName(QStringLiteral("cropCancel"));
  apply_ = buttons()->addButton(QString(), QDialogButtonBox::AcceptRole);
  apply_->setObjectName(QStringLiteral("cropApply"));
  // Enter applies.
  apply_->setDefault(true);
  connect(selectAll_, &QPushButton::clicked, this, [this] {
    frame_.selectAll();
    canvas_->update();
  });
  connect(buttons(), &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(buttons(), &QDialogButtonBox::accepted, this, [this] {
    // result_ is set only on Apply; Cancel or closing the window leaves it empty, so ask returns
    // nothing.
    result_ = frame_.sourceSelection();
    accept();
  });
  retranslate();
  // The frame sized itself before the body was in place: open at the size the window allows.
  resize(currentContentSize() + QSize(32, 110));
}

void CropDialog::retranslate() {
  const AppLocalizations& l = AppLocalizations::of();
  hint_->setText(l.cropHint());
  selectAll_->setText(l.cropSelectAll());
  cancel_->setText(l.commonCancel());
  apply_->setText(l.cropApply());
}

void CropDialog::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) retranslate();
  AppDialog::changeEvent(event);
}

QCoro::Task<std::optional<Rect>> CropDialog::ask(SettingsCubit& settings, const ImageElement& element,
                                                 QWidget* parent) {
  // Allocated on the heap and opened with open, so the coroutine can wait on it without a nested
  // event loop.
  auto* dialog = new CropDialog(settings, element, parent);
  dialog->open();
  // Kept alive until the answer is read: the wait on its signal needs the sender.
  co_await qCoro(dialog, &QDialog::finished);
  // Read before deleteLater; the dialog is removed later from the event loop.
  std::optional<Rect> result = dialog->result();
  dialog->deleteLater();
  co_return result;
}

}  // namespace orbel
