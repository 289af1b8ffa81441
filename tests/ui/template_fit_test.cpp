// Every text of every dialog template fits its box, and runs into no other
// control nor a group box's frame, with each font face the project installs
// standing in for the templates' face, at the scale factor the test runs at
// (it is registered at 1, 1.25, 1.5 and 2).
#include "adagio/res/ui_resources.h"
#include "common/version.h"
#include "orrery/res/ui_resources.h"
#include "platform/ui/dialog.h"
#include "platform/ui/frames.h"
#include "platform/ui/resources.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

QString Shown(QString text) { return text.remove(QLatin1Char('&')); }

int LongestWord(const QFontMetrics& fm, const QString& text) {
  int longest = 0;
  for (const QString& word :
       text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
    longest = std::max(longest, fm.horizontalAdvance(word));
  return longest;
}

// What of control's text does not fit its box; empty when all of it does.
std::string Clipped(QWidget* control) {
  const QRect box = control->contentsRect();
  if (auto* label = qobject_cast<QLabel*>(control)) {
    if (label->text().isEmpty() || !label->pixmap().isNull()) return {};
    const QFontMetrics fm = label->fontMetrics();
    if (LongestWord(fm, label->text()) > box.width()) return "too narrow";
    const int needed =
        label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
    if (needed > label->height())
      return "too low: " + std::to_string(needed) + " > " + std::to_string(label->height());
    return {};
  }
  if (qobject_cast<QCheckBox*>(control) || qobject_cast<QRadioButton*>(control)) {
    const QSize hint = control->sizeHint();
    if (hint.width() > control->width()) return "too narrow";
    if (hint.height() > control->height()) return "too low";
    return {};
  }
  if (auto* button = qobject_cast<QPushButton*>(control)) {
    if (button->fontMetrics().horizontalAdvance(Shown(button->text())) + 4 > button->width())
      return "too narrow";
    if (button->fontMetrics().height() > button->height()) return "too low";
    return {};
  }
  if (auto* group = dynamic_cast<CGroupBox*>(control)) {
    const QFontMetrics fm = group->fontMetrics();
    if (fm.horizontalAdvance(group->title()) + 2 * fm.averageCharWidth() > group->width())
      return "title too wide";
  }
  return {};
}

// What a text control grown to fit its text runs into: another control
// beside it, or the frame of the group box it stands in; empty for none.
std::string Crowded(QWidget* control) {
  auto* label = qobject_cast<QLabel*>(control);
  const bool text = (label && label->pixmap().isNull()) || qobject_cast<QCheckBox*>(control) ||
                    qobject_cast<QRadioButton*>(control);
  if (!text) return {};
  const QRect r = control->geometry();
  std::string crowded;
  for (QWidget* other :
       control->parentWidget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (other == control || other->isHidden()) continue;
    // A picture's size is its window's to choose (the pages fit theirs).
    if (auto* picture = qobject_cast<QLabel*>(other); picture && !picture->pixmap().isNull())
      continue;
    if (auto* group = dynamic_cast<CGroupBox*>(other)) {
      if (!group->geometry().intersects(r)) continue;
      // Inside the frame, clear of its lines (two pixels each).
      const int top = group->fontMetrics().height() / 2 + 2;
      if (!group->geometry().adjusted(2, top, -2, -2).contains(r))
        crowded += " the frame of \"" + group->title().toStdString() + "\" (" +
                   std::to_string(r.x()) + "," + std::to_string(r.y()) + " " +
                   std::to_string(r.width()) + "x" + std::to_string(r.height()) + " in " +
                   std::to_string(group->x()) + "," + std::to_string(group->y()) + " " +
                   std::to_string(group->width()) + "x" + std::to_string(group->height()) + ")";
    } else if (other->geometry().intersects(r)) {
      const QRect o = other->geometry();
      crowded += std::string(" a ") + other->metaObject()->className() + " at " +
                 std::to_string(o.x()) + "," + std::to_string(o.y()) + " " +
                 std::to_string(o.width()) + "x" + std::to_string(o.height()) + " (itself at " +
                 std::to_string(r.x()) + "," + std::to_string(r.y()) + " " +
                 std::to_string(r.width()) + "x" + std::to_string(r.height()) + ")";
    }
  }
  return crowded;
}

class TemplateFit : public ::testing::TestWithParam<const char*> {
protected:
  void TearDown() override { SetUiResources(nullptr); }
};

// The resources with face in place of every template's own face, as when
// that face is the one installed to stand in for it.
struct WithFace {
  WithFace(const UiResources& res, const char* face) : resources(res) {
    dialogs.assign(res.dialogs, res.dialogs + res.dialogCount);
    for (DialogTemplate& d : dialogs) d.face = face;
    resources.dialogs = dialogs.data();
  }
  std::vector<DialogTemplate> dialogs;
  UiResources resources;
};

}  // namespace

TEST_P(TemplateFit, EveryTextOfEveryTemplateFitsItsBox) {
  const QString face = QString::fromLatin1(GetParam());
  ASSERT_TRUE(QFontDatabase::hasFamily(face)) << GetParam() << " is not installed";
  for (const UiResources* original : {&OrreryUiResources(), &AdagioUiResources()}) {
    const WithFace faced(*original, GetParam());
    const UiResources* res = &faced.resources;
    SetUiResources(res);
    for (size_t d = 0; d < res->dialogCount; ++d) {
      const DialogTemplate& t = res->dialogs[d];
      CDialog dialog(t.id);
      ASSERT_TRUE(dialog.Create()) << t.id;
      ASSERT_EQ(dialog.font().family(), face) << t.id;
      for (size_t c = 0; c < t.count; ++c) {
        const ControlTemplate& control = t.controls[c];
        if (!control.text || !*control.text) continue;
        // A picture's or an up-down control's text only names it.
        if (control.kind == ControlKind::Picture || control.kind == ControlKind::UpDown) continue;
        // Controls without an identifier are found by their text.
        QWidget* w = control.id >= 0 ? dialog.GetDlgItem(control.id) : nullptr;
        if (!w) {
          for (QWidget* child : dialog.findChildren<QWidget*>()) {
            const QString text = QString::fromLatin1(control.text);
            auto* label = qobject_cast<QLabel*>(child);
            auto* group = dynamic_cast<CGroupBox*>(child);
            if ((label && label->text() == text) || (group && group->title() == text)) w = child;
          }
        }
        ASSERT_NE(w, nullptr) << t.id << " \"" << control.text << "\"";
        EXPECT_EQ(Clipped(w), "") << GetParam() << ", template " << t.id << ": \"" << control.text
                                  << "\"";
        EXPECT_TRUE(QRect(QPoint(), dialog.GetTemplateSize()).contains(w->geometry()))
            << t.id << " \"" << control.text << "\" leaves the dialog";
        EXPECT_EQ(Crowded(w), "") << GetParam() << ", template " << t.id << ": \"" << control.text
                                  << "\"";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Faces, TemplateFit, ::testing::Values("DejaVu Sans", "Liberation Sans"));

// Both About boxes name the one version the build gives.
TEST(AboutBoxes, ShowTheProjectsVersion) {
  const std::string expected = "Version " LUMEN_VERSION;
  for (auto [res, id] : {std::pair{&OrreryUiResources(), 100u}, {&AdagioUiResources(), 200u}}) {
    const DialogTemplate* about = nullptr;
    for (size_t d = 0; d < res->dialogCount; ++d)
      if (res->dialogs[d].id == id) about = &res->dialogs[d];
    ASSERT_NE(about, nullptr) << id;
    int shown = 0;
    for (size_t c = 0; c < about->count; ++c)
      if (about->controls[c].text && about->controls[c].text == expected) ++shown;
    EXPECT_EQ(shown, 1) << id;
  }
}
