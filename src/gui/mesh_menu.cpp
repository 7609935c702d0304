/*
 * Adds the menu entry that exports the surface as a mesh file. A trigger reads the panel's texts,
 * asks for a file name, samples the mesh with a quiet host and writes it in the format of the
 * name's suffix; errors from sampling or writing go to one presenter. The file chooser and the
 * presenter can be replaced through the hooks.
 */
#include "mesh_menu.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenu>
#include <QMessageBox>
#include <QStringList>
#include <optional>

#include "render/mesh_writer.h"
#include "run/mesh_export.h"
#include "run/plotter.h"
#include "run/quiet_run_host.h"

namespace {

QString SuffixOf(TMeshFormat format) {
  return QString::fromLatin1(MeshSuffix(format));
}

// The file dialog's filter: "OBJ meshes (*.obj);;STL meshes (*.stl);;PLY meshes (*.ply)".
QString MeshFileFilter() {
  QStringList filters;
  for (const TMeshFormat format : kMeshFormats) {
    filters << QStringLiteral("%1 meshes (*.%2)").arg(SuffixOf(format).toUpper(), SuffixOf(format));
  }
  return filters.join(QStringLiteral(";;"));
}

// Fills in only the hooks left empty. The dialogs' parent is the menu's parent at the time of this
// call.
TMeshMenuHooks WithDefaults(TMeshMenuHooks hooks, QMenu& menu) {
  QWidget* parent = menu.parentWidget();
  if (!hooks.chooseFile) {
    hooks.chooseFile = [parent] {
      return QFileDialog::getSaveFileName(
          parent, QStringLiteral("Export Mesh"),
          QStringLiteral("penumbrix.") + SuffixOf(kDefaultMeshFormat), MeshFileFilter());
    };
  }
  if (!hooks.presentError) {
    hooks.presentError = [parent](const QString& text) {
      QMessageBox::critical(parent, QStringLiteral("Error"), text);
    };
  }
  return hooks;
}

void ExportMesh(TPlotter& plotter, const TPanelModel& panel, const TMeshMenuHooks& hooks) {
  if (plotter.IsRunning()) return;
  QString fileName = hooks.chooseFile();
  if (fileName.isEmpty()) return;
  // "plot" gets the default suffix; "plot.xyz" keeps its name.
  if (QFileInfo(fileName).suffix().isEmpty()) {
    fileName += QStringLiteral(".") + SuffixOf(kDefaultMeshFormat);
  }
  TQuietRunHost host;
  const std::optional<TMesh> mesh = SampleMesh(plotter, panel, host);
  if (!mesh) {
    // Sampling that ends with neither mesh nor error text ends the export silently.
    if (!host.error().empty()) hooks.presentError(QString::fromStdString(host.error()));
    return;
  }
  const std::string path = QFile::encodeName(fileName).toStdString();
  // A suffix that names no mesh format falls back to the default format.
  if (const auto error = WriteMesh(path, MeshFormatOf(path).value_or(kDefaultMeshFormat), *mesh)) {
    hooks.presentError(QStringLiteral("Cannot export the mesh: %1")
                           .arg(QFile::decodeName(QByteArray::fromStdString(*error))));
  }
}

}  // namespace

QKeySequence ExportMeshKey() {
  return QKeySequence(Qt::CTRL | Qt::Key_E);
}

QAction* AddMeshExportAction(QMenu& menu, TPlotter& plotter,
                             std::function<TPanelModel()> panelTexts, TMeshMenuHooks hooks) {
  QAction* action = menu.addAction(QStringLiteral("Export Mesh..."));
  action->setObjectName(QStringLiteral("ExportMeshAction"));
  action->setShortcut(ExportMeshKey());
  // The plotter is held by reference and must outlive the menu.
  QObject::connect(
      action, &QAction::triggered, &menu,
      [&plotter, panelTexts = std::move(panelTexts), hooks = WithDefaults(std::move(hooks), menu)] {
        ExportMesh(plotter, panelTexts(), hooks);
      });
  return action;
}
