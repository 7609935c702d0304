/*
 * Offers the kind of axes and the picture's texts in a menu, with the control panel's annotations
 * as the one state behind both. Each change copies the annotations, alters its own part and hands
 * the whole back through SetAnnotations, which draws again once a surface has been drawn. The
 * submenu's check is read back from the panel, so it follows changes made elsewhere.
 */
#include "axes_menu.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QMenu>

#include <array>

#include "control_panel.h"
#include "number_choices.h"
#include "render/axes.h"

namespace {

const QString kEntryPrefix = QStringLiteral("Axes");

std::vector<TNumberChoice> AxesChoices() {
  return {{static_cast<int32_t>(TAxesKind::Off), QStringLiteral("Off")},
          {static_cast<int32_t>(TAxesKind::Box), QStringLiteral("Box")},
          {static_cast<int32_t>(TAxesKind::Cross), QStringLiteral("Cross")}};
}

void ChooseAxes(TControl_Panel& panel, int32_t kind) {
  // SetAnnotations replaces the whole set, so the copy carries the title and names through a
  // change of axes.
  TAnnotations annotations = panel.Annotations();
  annotations.axes = static_cast<TAxesKind>(kind);
  panel.SetAnnotations(annotations);
}

QLineEdit* AddTextRow(QFormLayout& form, const QString& label, const QString& objectName,
                      const std::string& text) {
  // Made without a parent; adding the row hands the box to the dialog that holds the form.
  auto* box = new QLineEdit(QString::fromStdString(text));
  box->setObjectName(objectName);
  form.addRow(label, box);
  return box;
}

// The dialog edits a copy of the panel's texts and gives them back when it is accepted; it goes
// when it is closed.
void OpenTitleDialog(TControl_Panel& panel) {
  auto* dialog = new QDialog(&panel);
  dialog->setObjectName(QStringLiteral("TitleDialog"));
  dialog->setWindowTitle(QStringLiteral("Title and Axis Names"));
  // Gone once it has finished, not when it closes: accepting it draws again, and the run lets
  // events through, which would delete it while it still sends its signals.
  QObject::connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
  auto* form = new QFormLayout(dialog);
  const TAnnotations& present = panel.Annotations();
  QLineEdit* title =
      AddTextRow(*form, QStringLiteral("&Title:"), QStringLiteral("TitleBox"), present.title);
  const std::array<QLineEdit*, 3> names{
      AddTextRow(*form, QStringLiteral("&x axis:"), QStringLiteral("XNameBox"), present.names[0]),
      AddTextRow(*form, QStringLiteral("&y axis:"), QStringLiteral("YNameBox"), present.names[1]),
      AddTextRow(*form, QStringLiteral("&z axis:"), QStringLiteral("ZNameBox"), present.names[2])};
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  form->addRow(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  QObject::connect(dialog, &QDialog::accepted, &panel, [&panel, title, names] {
    // Read anew rather than kept from the opening: the dialog does not stop the event loop, so the
    // axes may have changed meanwhile and would be set back.
    TAnnotations annotations = panel.Annotations();
    annotations.title = title->text().toStdString();
    for (size_t axis = 0; axis < names.size(); ++axis)
      annotations.names[axis] = names[axis]->text().toStdString();
    panel.SetAnnotations(annotations);
  });
  // Returns at once, so the handler above holds the box pointers by value; the boxes live as long
  // as the dialog.
  dialog->open();
}

}  // namespace

void AddAxesMenus(QMenu& menu, TControl_Panel& panel) {
  QMenu* axes = menu.addMenu(QStringLiteral("Axes"));
  axes->setObjectName(QStringLiteral("AxesMenu"));
  AddNumberChoices(*axes, kEntryPrefix, AxesChoices(), static_cast<int32_t>(TAxesKind::Off),
                   [&panel](int32_t kind) { ChooseAxes(panel, kind); });
  // KeepAnnotations replaces the annotations without a signal, so the check is set at each
  // opening.
  QObject::connect(axes, &QMenu::aboutToShow, axes, [axes, &panel] {
    CheckNumberChoice(*axes, kEntryPrefix, static_cast<int32_t>(panel.Annotations().axes));
  });
  QAction* texts = menu.addAction(QStringLiteral("Title and Axis Names..."));
  texts->setObjectName(QStringLiteral("TitleAndAxisNames"));
  QObject::connect(texts, &QAction::triggered, &panel, [&panel] { OpenTitleDialog(panel); });
}
