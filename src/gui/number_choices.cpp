/*
 * Builds checkable entries for whole-number settings and finds them again by object name. The name
 * is the prefix followed by the number, so both functions must be given the same prefix for a
 * submenu.
 */
#include "number_choices.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

namespace {

QString EntryName(const QString& entryPrefix, int32_t number) {
  return entryPrefix + QString::number(number);
}

}  // namespace

void AddNumberChoices(QMenu& submenu, const QString& entryPrefix,
                      const std::vector<TNumberChoice>& choices, int32_t current,
                      std::function<void(int32_t)> choose) {
  auto* group = new QActionGroup(&submenu);
  group->setExclusive(true);
  for (const TNumberChoice& choice : choices) {
    QAction* entry = submenu.addAction(choice.caption);
    entry->setObjectName(EntryName(entryPrefix, choice.number));
    entry->setCheckable(true);
    entry->setChecked(choice.number == current);
    group->addAction(entry);
    const int32_t number = choice.number;
    // QAction emits triggered when the user chooses the entry, not on setChecked, so
    // CheckNumberChoice can move the check mark without calling choose.
    QObject::connect(entry, &QAction::triggered, &submenu, [choose, number] { choose(number); });
  }
}

void CheckNumberChoice(QMenu& submenu, const QString& entryPrefix, int32_t number) {
  if (QAction* entry = submenu.findChild<QAction*>(EntryName(entryPrefix, number))) {
    entry->setChecked(true);
    return;
  }
  for (QAction* entry : submenu.actions()) entry->setChecked(false);
}
