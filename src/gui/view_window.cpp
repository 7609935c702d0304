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
#include "run/picture_defaults.h"

TCanvasView::TCanvasView(const TDraw3D& draw3d, QWidget* parent)
    : QWidget(parent),
      // The canvas is sized once and its memory never moves, so the image can keep pointing at
      // it; an image over const memory is never written through.
      image_(draw3d.CanvasBits(), draw3d.CanvasWidth(), draw3d.CanvasHeight(),
             draw3d.CanvasStride(), QImage::Format_BGR888) {
  setObjectName(QStringLiteral("Image"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(image_.size());
}

void TCanvasView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.drawImage(event->rect().topLeft(), image_, event->rect());
}

namespace {

// The file format for a name's suffix; the default when the suffix names no format we write.
TPictureFormat FormatOfFile(const QString& fileName) {
  return PictureFormatOfSuffix(QFileInfo(fileName).suffix().toStdString())
      .value_or(kDefaultPictureFormat);
}

QString SuffixOf(TPictureFormat format) {
  return QString::fromLatin1(PictureSuffix(format));
}

// The file dialog's filter: "PNG images (*.png);;BMP images (*.bmp);;PPM images (*.ppm)".
QString PictureFileFilter() {
  QStringList filters;
  for (const TPictureFormat format : kPictureFormats) {
    filters << QStringLiteral("%1 images (*.%2)").arg(SuffixOf(format).toUpper(), SuffixOf(format));
  }
  return filters.join(QStringLiteral(";;"));
}

QString AskForPictureFile(QWidget* parent) {
  return QFileDialog::getSaveFileName(
      parent, QStringLiteral("Save Picture"),
      QStringLiteral("penumbrix.") + SuffixOf(kDefaultPictureFormat), PictureFileFilter());
}

}  // namespace

TViewWindow::TViewWindow(const TDraw3D& draw3d)
    : canvasView(new TCanvasView(draw3d, this)),
      saveAction(new QAction(QStringLiteral("Save Picture..."), this)),
      copyAction(new QAction(QStringLiteral("Copy Picture"), this)),
      chooseFile_([this] { return AskForPictureFile(this); }),
      presentError_([this](const QString& text) {
        QMessageBox::critical(this, QStringLiteral("Error"), text);
      }) {
  setObjectName(QStringLiteral("Draw3D"));
  // Closing this window only hides it; the program ends with the control panel.
  setAttribute(Qt::WA_QuitOnClose, false);
  setAutoFillBackground(true);
  setPalette(QPalette(Qt::white));

  saveAction->setObjectName(QStringLiteral("SaveAction"));
  saveAction->setShortcut(QKeySequence::Save);
  copyAction->setObjectName(QStringLiteral("CopyAction"));
  copyAction->setShortcut(QKeySequence::Copy);
  connect(saveAction, &QAction::triggered, this, &TViewWindow::SavePictureAs);
  connect(copyAction, &QAction::triggered, this, &TViewWindow::CopyPicture);
  addAction(saveAction);
  addAction(copyAction);
  setContextMenuPolicy(Qt::ActionsContextMenu);
}

bool TViewWindow::SavePicture(const QString& fileName) {
  QImageWriter writer(fileName, PictureSuffix(FormatOfFile(fileName)));
  if (writer.write(canvasView->CanvasImage())) return true;
  presentError_(QStringLiteral("Cannot save the picture to %1: %2")
                    .arg(QDir::toNativeSeparators(fileName), writer.errorString()));
  return false;
}

void TViewWindow::SavePictureAs() {
  QString fileName = chooseFile_();
  if (fileName.isEmpty()) return;
  if (QFileInfo(fileName).suffix().isEmpty()) {
    fileName += QStringLiteral(".") + SuffixOf(kDefaultPictureFormat);
  }
  SavePicture(fileName);
}

void TViewWindow::CopyPicture() {
  // A deep copy: the canvas changes with the next run, the clipboard must not.
  QGuiApplication::clipboard()->setImage(canvasView->CanvasImage().copy());
}
