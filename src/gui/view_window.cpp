#include "view_window.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QKeySequence>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPainter>

#include "render/draw3d.h"

TCanvasView::TCanvasView(const TCanvas& canvas, QWidget* parent)
    : QWidget(parent),
      // The canvas is sized once and its memory never moves, so the image can keep pointing at
      // it; an image over const memory is never written through.
      image_(canvas.Bits(), canvas.Width(), canvas.Height(), canvas.Stride(),
             QImage::Format_BGR888) {
  setObjectName(QStringLiteral("Image"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(image_.size());
}

void TCanvasView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.drawImage(event->rect().topLeft(), image_, event->rect());
}

namespace {

// The file format for a name's suffix; PNG when the suffix names no format we write.
QByteArray FormatOfFile(const QString& fileName) {
  const QByteArray suffix = QFileInfo(fileName).suffix().toLower().toLatin1();
  if (suffix == "bmp" || suffix == "ppm") return suffix;
  return "png";
}

QString AskForPictureFile(QWidget* parent) {
  return QFileDialog::getSaveFileName(
      parent, QStringLiteral("Save Picture"), QStringLiteral("penumbrix.png"),
      QStringLiteral("PNG images (*.png);;BMP images (*.bmp);;PPM images (*.ppm)"));
}

}  // namespace

TViewWindow::TViewWindow(const TDraw3D& draw3d)
    : Image(new TCanvasView(draw3d.Canvas, this)),
      SaveAction(new QAction(QStringLiteral("Save Picture..."), this)),
      CopyAction(new QAction(QStringLiteral("Copy Picture"), this)),
      chooseFile_([this] { return AskForPictureFile(this); }),
      presentError_([this](const QString& text) {
        QMessageBox::critical(this, QStringLiteral("Error"), text);
      }) {
  setObjectName(QStringLiteral("Draw3D"));
  // Closing this window only hides it; the program ends with the control panel.
  setAttribute(Qt::WA_QuitOnClose, false);
  setAutoFillBackground(true);
  setPalette(QPalette(Qt::white));

  SaveAction->setObjectName(QStringLiteral("SaveAction"));
  SaveAction->setShortcut(QKeySequence::Save);
  CopyAction->setObjectName(QStringLiteral("CopyAction"));
  CopyAction->setShortcut(QKeySequence::Copy);
  connect(SaveAction, &QAction::triggered, this, &TViewWindow::SavePictureAs);
  connect(CopyAction, &QAction::triggered, this, &TViewWindow::CopyPicture);
  addAction(SaveAction);
  addAction(CopyAction);
  setContextMenuPolicy(Qt::ActionsContextMenu);
}

bool TViewWindow::SavePicture(const QString& fileName) {
  QImageWriter writer(fileName, FormatOfFile(fileName));
  if (writer.write(Image->CanvasImage())) return true;
  presentError_(QStringLiteral("Cannot save the picture to %1: %2")
                    .arg(QDir::toNativeSeparators(fileName), writer.errorString()));
  return false;
}

void TViewWindow::SavePictureAs() {
  QString fileName = chooseFile_();
  if (fileName.isEmpty()) return;
  if (QFileInfo(fileName).suffix().isEmpty()) fileName += QStringLiteral(".png");
  SavePicture(fileName);
}

void TViewWindow::CopyPicture() {
  // A deep copy: the canvas changes with the next run, the clipboard must not.
  QGuiApplication::clipboard()->setImage(Image->CanvasImage().copy());
}
