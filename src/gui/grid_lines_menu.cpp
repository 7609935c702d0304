/*
 * Builds the spacing submenu on the shared number-choice helpers; adding and checking use the same
 * entry prefix, so both address the same set of entries.
 */
#include "grid_lines_menu.h"

#include <QMenu>

#include "number_choices.h"

namespace {

const QString kEntryPrefix = QStringLiteral("GridLines");

// The spacings the submenu offers, Off first.
std::vector<TNumberChoice> Spacings() {
  std::vector<TNumberChoice> spacings = {{0, QStringLiteral("Off")},
                                         {1, QStringLiteral("Every segment")}};
  for (const int32_t every : {2, 5, 10, 20})
    spacings.push_back({every, QStringLiteral("Every %1 segments").arg(every)});
  return spacings;
}

}  // namespace

QMenu* AddGridLinesMenu(QMenu& menu, int32_t current, std::function<int32_t(int32_t)> choose) {
  QMenu* submenu = menu.addMenu(QStringLiteral("Parameter lines"));
  submenu->setObjectName(QStringLiteral("GridLinesMenu"));
  // The check follows what choose returns, not the click: if 2 is clicked and choose answers 5,
  // "Every 5 segments" ends up checked.
  AddNumberChoices(*submenu, kEntryPrefix, Spacings(), current, [submenu, choose](int32_t every) {
    CheckNumberChoice(*submenu, kEntryPrefix, choose(every));
  });
  return submenu;
}

void CheckGridLinesEntry(QMenu& submenu, int32_t every) {
  CheckNumberChoice(submenu, kEntryPrefix, every);
}
