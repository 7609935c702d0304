/*
 * Builds the Depth and Shading submenus from two tables of caption, object name and enum value.
 * One template serves both, since the part of TPaintMode a submenu changes is passed as a member
 * pointer. CheckPaintModeEntries goes the other way: it looks up the mode's parts in the same
 * tables and finds the entries by object name.
 */
#include "paint_mode_menu.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

namespace {

// The mode in use when an entry is chosen, which the entry changes in one part.
using TCurrentMode = std::function<TPaintMode()>;

template <typename TPart>
struct TEntry {
  const char* caption;
  const char* objectName;
  TPart part;
};

template <typename TPart, size_t N>
QMenu* AddModeMenu(QMenu& menu, const char* title, const char* objectName,
                   const TEntry<TPart> (&entries)[N], TPart TPaintMode::*field,
                   const TCurrentMode& current, const std::function<void(TPaintMode)>& choose) {
  QMenu* submenu = menu.addMenu(QString::fromUtf8(title));
  submenu->setObjectName(QString::fromUtf8(objectName));
  auto* group = new QActionGroup(submenu);
  group->setExclusive(true);
  for (const TEntry<TPart>& entry : entries) {
    QAction* action = submenu->addAction(QString::fromUtf8(entry.caption));
    action->setObjectName(QString::fromUtf8(entry.objectName));
    action->setCheckable(true);
    action->setChecked(current().*field == entry.part);
    group->addAction(action);
    const TPart part = entry.part;
    QObject::connect(action, &QAction::triggered, submenu, [current, field, part, choose] {
      // The mode is read at the moment of choosing, so the other part keeps its present value:
      // with Exact in use, choosing Smooth passes on Exact with Smooth.
      TPaintMode mode = current();
      mode.*field = part;
      choose(mode);
    });
  }
  return submenu;
}

constexpr TEntry<TDepthMode> kDepthEntries[] = {
    {"Painter's order", "DepthPainter", TDepthMode::PainterOrder},
    {"Exact", "DepthExact", TDepthMode::Exact},
};
constexpr TEntry<TShading> kShadingEntries[] = {
    {"Flat", "ShadingFlat", TShading::Flat},
    {"Smooth", "ShadingSmooth", TShading::Smooth},
};

// The exclusive group unchecks the other entry, and setChecked does not emit triggered, so choose
// is not called. A name the submenu lacks changes nothing.
void Check(QMenu* submenu, const char* objectName) {
  if (QAction* action = submenu->findChild<QAction*>(QString::fromUtf8(objectName)))
    action->setChecked(true);
}

}  // namespace

TPaintModeMenus AddPaintModeMenus(QMenu& menu, std::function<TPaintMode()> current,
                                  std::function<void(TPaintMode)> choose) {
  // Braced initializers are evaluated from left to right, so Depth is added to the menu before
  // Shading; their order must also match the fields of TPaintModeMenus.
  return {
      AddModeMenu(menu, "Depth", "DepthMenu", kDepthEntries, &TPaintMode::depth, current, choose),
      AddModeMenu(menu, "Shading", "ShadingMenu", kShadingEntries, &TPaintMode::shading, current,
                  choose)};
}

void CheckPaintModeEntries(const TPaintModeMenus& menus, TPaintMode mode) {
  for (const auto& entry : kDepthEntries)
    if (entry.part == mode.depth) Check(menus.depth, entry.objectName);
  for (const auto& entry : kShadingEntries)
    if (entry.part == mode.shading) Check(menus.shading, entry.objectName);
}
