/*
 * Lets the user choose what value colours the selected surface, through which map, on one side or
 * both, and whether colour bars are drawn. The first three are parts of one TColourBy: a handler
 * copies it from the panel, changes one part and gives it back to SetSelectedColourBy, which draws
 * again once a surface has been drawn. The bars belong to the whole scene. Checks are set from the
 * panel as a menu opens; the handlers listen to triggered, which setChecked does not send, so
 * showing a state never starts a run.
 */
#include "colour_by_menu.h"

#include <QActionGroup>
#include <QInputDialog>
#include <QMenu>

#include <array>

#include "control_panel.h"
#include "run/colour_by.h"
#include "run/plotter.h"

namespace {

// The values the submenu names; any other is a formula.
constexpr std::array<const char*, 5> kNamedValues = {"z", "x", "y", "r", "s"};

// The empty value, which stands for None, counts as named too, so the formula dialog then starts
// empty: "" and "x" give true, "r*s" gives false and is offered for editing.
bool IsNamedValue(const std::string& value) {
  for (const char* named : kNamedValues)
    if (value == named) return true;
  return value.empty();
}

void ChooseValue(TControl_Panel& panel, const std::string& value) {
  TColourBy colourBy = panel.SelectedColourBy();
  colourBy.Value = value;
  panel.SetSelectedColourBy(colourBy);
}

// Asks for a formula of r and s, the present one to edit; an empty one or Cancel keeps the choice.
void AskForFormula(TControl_Panel& panel) {
  const std::string& present = panel.SelectedColourBy().Value;
  bool accepted = false;
  const QString formula = QInputDialog::getText(
      &panel, QStringLiteral("Colour by a formula"), QStringLiteral("Formula of r and s:"),
      QLineEdit::Normal, IsNamedValue(present) ? QString() : QString::fromStdString(present),
      &accepted);
  // A typed name is stored like a chosen one: " x " becomes "x", and the next opening checks the
  // entry x, not "Formula...".
  if (accepted && !formula.trimmed().isEmpty()) ChooseValue(panel, formula.trimmed().toStdString());
}

QAction* AddChoice(QMenu& submenu, QActionGroup& group, const QString& text,
                   const QString& objectName) {
  QAction* action = submenu.addAction(text);
  action->setObjectName(objectName);
  action->setCheckable(true);
  group.addAction(action);
  return action;
}

void AddValueMenu(QMenu& menu, TControl_Panel& panel) {
  QMenu* values = menu.addMenu(QStringLiteral("Colour by"));
  values->setObjectName(QStringLiteral("ColourByMenu"));
  // The group is exclusive by default, so checking one entry unchecks the last; the submenu owns
  // it.
  auto* group = new QActionGroup(values);
  QAction* none =
      AddChoice(*values, *group, QStringLiteral("None"), QStringLiteral("ColourByNone"));
  QObject::connect(none, &QAction::triggered, &panel, [&panel] { ChooseValue(panel, {}); });
  for (const char* value : kNamedValues) {
    const QString name = QString::fromLatin1(value);
    QAction* action = AddChoice(*values, *group, name, QStringLiteral("ColourBy_") + name);
    // The pointer is captured by value and points to a string literal, so it outlives the loop.
    QObject::connect(action, &QAction::triggered, &panel,
                     [&panel, value] { ChooseValue(panel, value); });
  }
  QAction* formula =
      AddChoice(*values, *group, QStringLiteral("Formula..."), QStringLiteral("ColourByFormula"));
  QObject::connect(formula, &QAction::triggered, &panel, [&panel] { AskForFormula(panel); });
  // This also puts the check right after a cancelled formula: the click has already checked
  // "Formula..." while the panel still holds, say, "x".
  QObject::connect(values, &QMenu::aboutToShow, values, [values, &panel] {
    const std::string& value = panel.SelectedColourBy().Value;
    const QString name = value.empty()         ? QStringLiteral("ColourByNone")
                         : IsNamedValue(value) ? QStringLiteral("ColourBy_") + value.c_str()
                                               : QStringLiteral("ColourByFormula");
    for (QAction* action : values->actions()) action->setChecked(action->objectName() == name);
  });
}

void AddMapMenu(QMenu& menu, TControl_Panel& panel) {
  QMenu* maps = menu.addMenu(QStringLiteral("Colour map"));
  maps->setObjectName(QStringLiteral("ColourMapMenu"));
  auto* group = new QActionGroup(maps);
  // The index serves as the TColourMap value, so the names must stand in the order of the
  // enumeration.
  for (size_t k = 0; k < kColourMapNames.size(); ++k) {
    const QString name = QString::fromLatin1(kColourMapNames[k].data(), kColourMapNames[k].size());
    QAction* action = AddChoice(*maps, *group, name, QStringLiteral("ColourMap_") + name);
    QObject::connect(action, &QAction::triggered, &panel, [&panel, k] {
      TColourBy colourBy = panel.SelectedColourBy();
      colourBy.Map = static_cast<TColourMap>(k);
      panel.SetSelectedColourBy(colourBy);
    });
  }
  QObject::connect(maps, &QMenu::aboutToShow, maps, [maps, &panel] {
    const auto map = static_cast<int>(panel.SelectedColourBy().Map);
    // Entries are matched by position, so another action placed before the maps would shift the
    // check.
    for (int k = 0; k < maps->actions().size(); ++k) maps->actions()[k]->setChecked(k == map);
  });
}

}  // namespace

void AddColourByMenus(QMenu& menu, TControl_Panel& panel) {
  AddValueMenu(menu, panel);
  AddMapMenu(menu, panel);
  QAction* bothSides = menu.addAction(QStringLiteral("Colour both sides"));
  bothSides->setObjectName(QStringLiteral("ColourBothSides"));
  bothSides->setCheckable(true);
  QObject::connect(bothSides, &QAction::triggered, &panel, [&panel](bool checked) {
    TColourBy colourBy = panel.SelectedColourBy();
    colourBy.BothSides = checked;
    panel.SetSelectedColourBy(colourBy);
  });
  QAction* bars = menu.addAction(QStringLiteral("Colour bars"));
  bars->setObjectName(QStringLiteral("ColourBars"));
  bars->setCheckable(true);
  bars->setChecked(true);
  QObject::connect(bars, &QAction::triggered, &panel, [&panel](bool checked) {
    panel.SetColourBars(checked);
    // SetColourBars only stores the choice, unlike SetSelectedColourBy, so the redraw is asked for
    // here, and not before a surface has been drawn.
    if (panel.Plotter().QuadCount > 0) panel.Plocha();
  });
  // These two entries stand in the menu itself, so they are refreshed when it opens; the selected
  // surface may have changed since.
  QObject::connect(&menu, &QMenu::aboutToShow, &menu, [bothSides, bars, &panel] {
    bothSides->setChecked(panel.SelectedColourBy().BothSides);
    bars->setChecked(panel.ColourBars());
  });
}
