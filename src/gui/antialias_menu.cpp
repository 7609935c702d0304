/*
 * Builds a submenu of the factors from 1 to kMaxAntialias and later moves its check, leaving the
 * entries themselves to the shared number choices.
 */
#include "antialias_menu.h"

#include <QMenu>

#include "number_choices.h"
#include "run/picture_size.h"

namespace {

// Shared by adding and checking, so that both mean the same entries.
const QString kEntryPrefix = QStringLiteral("Antialias");

}  // namespace

QMenu* AddAntialiasMenu(QMenu& menu, int32_t current, std::function<void(int32_t)> choose) {
  QMenu* submenu = menu.addMenu(QStringLiteral("Antialias"));
  submenu->setObjectName(QStringLiteral("AntialiasMenu"));
  std::vector<TNumberChoice> factors;
  for (int32_t factor = 1; factor <= kMaxAntialias; ++factor)
    factors.push_back({factor, QStringLiteral("%1x").arg(factor)});
  AddNumberChoices(*submenu, kEntryPrefix, factors, current, std::move(choose));
  return submenu;
}

void CheckAntialiasEntry(QMenu& submenu, int32_t factor) {
  CheckNumberChoice(submenu, kEntryPrefix, factor);
}
