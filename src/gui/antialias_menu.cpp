#include "antialias_menu.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

#include "run/picture_size.h"

namespace {

QString EntryName(int32_t factor) {
  return QStringLiteral("Antialias%1").arg(factor);
}

}  // namespace

QMenu* AddAntialiasMenu(QMenu& menu, int32_t current, std::function<void(int32_t)> choose) {
  QMenu* submenu = menu.addMenu(QStringLiteral("Antialias"));
  submenu->setObjectName(QStringLiteral("AntialiasMenu"));
  auto* factors = new QActionGroup(submenu);
  factors->setExclusive(true);
  for (int32_t factor = 1; factor <= kMaxAntialias; ++factor) {
    QAction* entry = submenu->addAction(QStringLiteral("%1x").arg(factor));
    entry->setObjectName(EntryName(factor));
    entry->setCheckable(true);
    entry->setChecked(factor == current);
    factors->addAction(entry);
    QObject::connect(entry, &QAction::triggered, submenu, [choose, factor] { choose(factor); });
  }
  return submenu;
}

void CheckAntialiasEntry(QMenu& submenu, int32_t factor) {
  if (QAction* entry = submenu.findChild<QAction*>(EntryName(factor))) entry->setChecked(true);
}
