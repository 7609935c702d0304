// The Help: every key and mouse action of the program, and the reference of the formula
// language with every function and its domain, taken from the language's own table.
#pragma once

#include <QDialog>
#include <vector>

#include "steering_keys.h"

class QMenu;
class QTextBrowser;
class TControl_Panel;

class THelpDialog : public QDialog {
  Q_OBJECT
 public:
  THelpDialog(const std::vector<TKeyHelp>& keys, QWidget* parent);
  QTextBrowser* text;  // object name "HelpText"
};

// The keys of the menu's entries, of its submenus too, that have one: "Ctrl+S", "Save Picture".
std::vector<TKeyHelp> MenuKeysHelp(const QMenu& menu);

// Help... (F1) in the view window's menu, and a Help button and F1 on the panel; each shows the
// one dialog, which lists the keys the menu has when it first opens.
void InstallHelp(TControl_Panel& panel);
