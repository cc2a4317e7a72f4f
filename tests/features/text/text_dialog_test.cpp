/*
 * Drives the real text dialog through its widgets on a ContentRig. The tests add a text with the
 * text tool, edit an existing text element, check the wide and narrow layouts and the search, and
 * check a font service that has no fonts. The importer coroutine that opens the dialog is held
 * unfinished while the test clicks, then run to completion after OK so the document can be
 * checked. Previews are built on the rig's timers, which the test fires by hand.
 */
#include "features/text/text_dialog.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "design/model/text_element.h"
#include "features/content/content_ui_rig.h"
#include "features/text/outline_preview.h"
#include "l10n/app_localizations.h"

namespace orbel {
namespace {

class TextDialogTest : public ::testing::Test {
 protected:
  template <typename T>
  static T* child(QWidget* in, const char* name) {
    // Records a failure when the child is missing, but still returns null, so callers that use the
    // result must assert first.
    T* w = in->findChild<T*>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }

  // Waits for the font list and returns its row of a family.
  static int rowOf(QListWidget* list, const QString& family) {
    // Matches rows by tooltip, which holds the family name. Returns -1 when no row has that name.
    for (int i = 0; i < list->count(); ++i) {
      if (list->item(i)->toolTip() == family) return i;
    }
    return -1;
  }

  // Scrolls first so the item's rectangle lies inside the viewport before its centre is clicked.
  static void clickRow(QListWidget* list, int row) {
    list->scrollToItem(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
  }

  static void typeInto(QLineEdit* field, const QString& text) {
    // Selecting everything first makes the typed text replace what the field held.
    field->selectAll();
    QTest::keyClicks(field, text);
  }

  // Fires the rig's timers that were set for the dialog's preview delay, so the preview is built
  // at once.
  void firePreview() { rig.timers.fireDelayed(TextDialog::kPreviewDelay); }

  test::ContentRig rig;
};

TEST_F(TextDialogTest, TheTextToolAddsTheTextTypedInTheFontPicked) {
  // The tool task is kept unfinished while the dialog is open, and it is only run after OK is
  // clicked.
  QCoro::Task<void> tool = rig.importer->addTextTool();
  auto* dialog = test::ContentRig::topLevel<TextDialog>(QStringLiteral("textDialog"));
  ASSERT_NE(dialog, nullptr);
  auto* list = child<QListWidget>(dialog, "textDialogFonts");
  // The rig's font folder is expected to list two families.
  ASSERT_TRUE(test::waitUntil([&] { return list->isVisible() && list->count() == 2; }));
  auto* ok = child<QPushButton>(dialog, "textDialogOk");
  EXPECT_TRUE(ok->isEnabled());

  QTest::keyClicks(child<QPlainTextEdit>(dialog, "textDialogContent"), QStringLiteral("Hi"));
  child<QToolButton>(dialog, "textDialogMore")->setChecked(true);
  typeInto(child<QLineEdit>(dialog, "textDialogHeight"), QStringLiteral("abc"));
  firePreview();
  ASSERT_NE(dialog->previewElement(), nullptr);
  // An unreadable height falls back to 10 mm, the same fallback that readNumber gives in the model
  // test.
  EXPECT_DOUBLE_EQ(dialog->previewElement()->heightMm(), 10) << "an unreadable height previews at 10 mm";
  EXPECT_FALSE(dialog->previewElement()->polylines().empty());

  typeInto(child<QLineEdit>(dialog, "textDialogHeight"), QStringLiteral("25"));
  firePreview();
  const int mono = rowOf(list, QStringLiteral("DejaVu Sans Mono"));
  ASSERT_GE(mono, 0);
  // Clicking the family's row moves the preview to that family's font file.
  clickRow(list, mono);
  EXPECT_TRUE(dialog->previewElement()->fontPath().endsWith(QStringLiteral("DejaVuSansMono.ttf")));
  auto* mode = child<QComboBox>(dialog, "textDialogMode");
  mode->setCurrentIndex(1);
  QTest::mouseClick(ok, Qt::LeftButton);
  // Running the task lets the tool finish after OK and add the element to the document.
  test::runTask(std::move(tool));

  ASSERT_EQ(rig.doc->document().elements().size(), 1u);
  const auto* text = rig.doc->document().elements()[0]->as<TextElement>();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), QStringLiteral("Hi"));
  EXPECT_DOUBLE_EQ(text->heightMm(), 25);
  EXPECT_TRUE(text->fontPath().endsWith(QStringLiteral("DejaVuSansMono.ttf")));
  EXPECT_FALSE(text->id().isEmpty());
  // The new text's group has fill set, after the mode was switched to index 1.
  EXPECT_TRUE(rig.doc->document().groupByIndex(text->groupIndex())->settings.fill);
  // Adding also stores the family, height and fill in settings as the defaults for the next text.
  const TextDefaults defaults = rig.settings->state().textDefaults();
  EXPECT_EQ(defaults.family, QStringLiteral("DejaVu Sans Mono"));
  EXPECT_DOUBLE_EQ(defaults.heightMm, 25);
  EXPECT_TRUE(defaults.fill);
}

TEST_F(TextDialogTest, EditingStartsFromTheElementAndKeepsItsId) {
  TextElement::BuildArgs args;
  args.id = QStringLiteral("t7");
  args.fontPath = QDir(rig.fontDir).filePath(QStringLiteral("DejaVuSans-Bold.ttf"));
  args.text = QStringLiteral("Old");
  args.heightMm = 8;
  args.lineSpacing = 1.5;
  rig.doc->addTextElement(TextElement::build(args, *rig.fonts), false);
  // Editing opens the same dialog, filled in from the element.
  QCoro::Task<void> edit = rig.importer->editElement(rig.doc->document().elements()[0]);
  auto* dialog = test::ContentRig::topLevel<TextDialog>(QStringLiteral("textDialog"));
  ASSERT_NE(dialog, nullptr);
  auto* style = child<QComboBox>(dialog, "textDialogStyle");
  // Waits until the style box lists the family's two styles before reading which one is selected.
  ASSERT_TRUE(test::waitUntil([&] { return style->count() == 2; }));
  EXPECT_EQ(style->currentIndex(), 1) << "the bold style of the element's family";
  // The height is shown with one decimal and the line spacing with two.
  EXPECT_EQ(child<QLineEdit>(dialog, "textDialogHeight")->text(), QStringLiteral("8.0"));
  EXPECT_EQ(child<QLineEdit>(dialog, "textDialogLineSpacing")->text(), QStringLiteral("1.50"));
  auto* content = child<QPlainTextEdit>(dialog, "textDialogContent");
  EXPECT_EQ(content->toPlainText(), QStringLiteral("Old"));
  content->selectAll();
  QTest::keyClicks(content, QStringLiteral("New"));
  QTest::mouseClick(child<QPushButton>(dialog, "textDialogOk"), Qt::LeftButton);
  test::runTask(std::move(edit));
  ASSERT_EQ(rig.doc->document().elements().size(), 1u);
  const auto* text = rig.doc->document().elements()[0]->as<TextElement>();
  // The id is kept and the document still holds one element, so the edit replaced the element.
  // Fields that were left untouched keep their values.
  EXPECT_EQ(text->id(), QStringLiteral("t7"));
  EXPECT_EQ(text->text(), QStringLiteral("New"));
  EXPECT_DOUBLE_EQ(text->lineSpacing(), 1.5);
  EXPECT_TRUE(text->fontPath().endsWith(QStringLiteral("DejaVuSans-Bold.ttf")));
}

TEST_F(TextDialogTest, WideDialogsShowAGridAndNarrowOnesAListWithTheStyleBesideTheSearch) {
  // Built directly, without the importer, so only its layout and search are exercised.
  TextDialog dialog({*rig.settings, *rig.fonts, *rig.previews, rig.window.get()});
  dialog.show();
  auto* list = child<QListWidget>(&dialog, "textDialogFonts");
  ASSERT_TRUE(test::waitUntil([&] { return list->count() == 2; }));
  auto* style = child<QComboBox>(&dialog, "textDialogStyle");
  auto* search = child<QLineEdit>(&dialog, "textDialogSearch");
  struct Row {
    int width;
    bool twoPane;
    QListView::ViewMode mode;
  };
  for (const Row& r :
       std::vector<Row>{{1000, true, QListView::IconMode}, {640, false, QListView::ListMode}}) {
    dialog.resize(r.width, 600);
    QApplication::processEvents();
    EXPECT_EQ(dialog.isTwoPane(), r.twoPane) << r.width;
    EXPECT_EQ(list->viewMode(), r.mode) << r.width;
    // In the narrow layout the style box moves into the search row, so its grandparent is the
    // search field's parent.
    const bool besideSearch = style->parentWidget()->parentWidget() == search->parentWidget();
    EXPECT_EQ(besideSearch, !r.twoPane) << r.width;
    // Side by side in the grid, one under the other in the list.
    const QRect first = list->visualItemRect(list->item(0));
    const QRect second = list->visualItemRect(list->item(1));
    // Equal top edges mean the first two items share a row, as they do in the grid.
    EXPECT_EQ(first.top() == second.top(), r.twoPane) << r.width;
  }
  QTest::keyClicks(search, QStringLiteral("mono"));
  // Typing filters at once: "mono" leaves a single family.
  EXPECT_EQ(list->count(), 1);
  search->clear();
  QTest::keyClicks(search, QStringLiteral("nothing like it"));
  auto* status = child<QLabel>(&dialog, "textDialogFontStatus");
  // When nothing matches, the status label is shown with the no-matching-fonts text.
  EXPECT_TRUE(status->isVisible());
  EXPECT_EQ(status->text(), AppLocalizations::of().textDlgNoMatchingFonts());
}

TEST_F(TextDialogTest, WithoutFontsNothingCanBeAdded) {
  // The service is pointed at an empty folder, so it finds no fonts.
  FontService none({{rig.dir.filePath(QStringLiteral("empty"))}, false, {}, 1033});
  TextDialog dialog({*rig.settings, none, *rig.previews, rig.window.get()});
  dialog.show();
  auto* status = child<QLabel>(&dialog, "textDialogFontStatus");
  ASSERT_TRUE(test::waitUntil([&] { return status->text() == AppLocalizations::of().textNoFonts(); }));
  // With no fonts the OK button stays disabled, so nothing can be added.
  EXPECT_FALSE(child<QPushButton>(&dialog, "textDialogOk")->isEnabled());
}

}  // namespace
}  // namespace orbel
