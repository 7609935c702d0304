// Whole-number settings as entries of a submenu of the view window's menu, such as the antialias
// factor: one checkable entry for each number, only one checked at a time.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class QMenu;

struct TNumberChoice {
  int32_t number;
  QString caption;
};

// Adds one entry per choice to the submenu, each named entryPrefix and its number ("Antialias2"),
// the one of `current` checked to begin with; choosing an entry calls choose with its number.
void AddNumberChoices(QMenu& submenu, const QString& entryPrefix,
                      const std::vector<TNumberChoice>& choices, int32_t current,
                      std::function<void(int32_t)> choose);

// Checks the entry of the number, as when a setting is given back; where the number has no
// entry, none is left checked.
void CheckNumberChoice(QMenu& submenu, const QString& entryPrefix, int32_t number);
