#include "view_window.h"

#include <QAction>
#include <QActionEvent>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/bands.h"
#include "render/draw3d.h"
#include "render/picture_writer.h"
#include "run/picture_defaults.h"
#include "screen_image.h"

TCanvasView::TCanvasView(const TCanvas& canvas, const TBandRunner& bands, QWidget* parent)
    : QWidget(parent), canvas_(&canvas), bands_(bands) {
  setObjectName(QStringLiteral("Image"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  ShowCanvas(canvas);
}

void TCanvasView::ShowCanvas(const TCanvas& canvas) {
  // The canvas memory does not move until the canvas is sized anew, and then this is called
  // again, so the image can keep pointing at it; an image over const memory is never written
  // through.
  canvas_ = &canvas;
  image_ = QImage(canvas.Bits(), canvas.Width(), canvas.Height(), canvas.Stride(),
                  QImage::Format_BGR888);
  KeepFinishedAside();
  if (screen_.size() != image_.size()) screen_ = ScreenImageFor(canvas);
  CopyCanvasToScreen();
  resize(image_.size());
  update();
}

// The kept picture's memory serves again while its size stays.
void TCanvasView::KeepFinishedAside() {
  if (finished_ != TFinished::OnScreen) return;
  finished_ = TFinished::Kept;
  if (kept_.size() != screen_.size()) {
    kept_ = screen_.copy();
    return;
  }
  std::memcpy(kept_.bits(), screen_.constBits(), static_cast<size_t>(screen_.sizeInBytes()));
}

QRect TCanvasView::CopyCanvasToScreen() {
  return CopyCanvasToScreenImage(*canvas_, screen_, bands_);
}

void TCanvasView::RepaintNow(const QRect& changed) {
  if (!changed.isEmpty()) repaint(changed);
}

void TCanvasView::ShowCanvasNow() {
  KeepFinishedAside();
  RepaintNow(CopyCanvasToScreen());
}

std::optional<QImage> TCanvasView::LastFinishedPicture() const {
  if (finished_ == TFinished::None) return std::nullopt;
  return FinishedImage().convertToFormat(QImage::Format_BGR888);
}

void TCanvasView::KeepFinishedPicture() {
  const QRect changed = CopyCanvasToScreen();
  finished_ = TFinished::OnScreen;
  const bool wasDimmed = dimmed_;
  dimmed_ = false;
  RepaintNow(wasDimmed ? rect() : changed);
}

void TCanvasView::DimLastPicture() {
  if (finished_ == TFinished::None || dimmed_) return;
  dimmed_ = true;
  update();
}

void TCanvasView::ShowPainting() {
  if (!dimmed_) return;
  dimmed_ = false;
  update();
}

namespace {

// A picture that no longer shows what the boxes hold is washed out towards a neutral grey.
const QColor kDimmedBackground(160, 160, 160);
constexpr qreal kDimmedOpacity = 0.4;

}  // namespace

void TCanvasView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect area = event->rect();
  if (dimmed_) {
    painter.fillRect(area, kDimmedBackground);
    painter.setOpacity(kDimmedOpacity);
    painter.drawImage(area.topLeft(), FinishedImage(), area);
    return;
  }
  if (CopyToBackingImage(painter)) return;
  painter.drawImage(area.topLeft(), screen_, area);
}

namespace {

// The window's backing store when the painter paints into it pixel for pixel: an image of
// 32-bit pixels that an opaque 0xffRRGGBB is written to as it is, held by nobody else.
QImage* BackingImageOf(QPainter& painter) {
  QPaintEngine* engine = painter.paintEngine();
  if (engine == nullptr || engine->type() != QPaintEngine::Raster) return nullptr;
  QPaintDevice* device = engine->paintDevice();
  if (device == nullptr || device->devType() != QInternal::Image) return nullptr;
  auto* image = static_cast<QImage*>(device);
  const bool opaqueLayout = image->format() == QImage::Format_RGB32 ||
                            image->format() == QImage::Format_ARGB32_Premultiplied;
  if (!opaqueLayout || !image->isDetached() || image->devicePixelRatio() != 1) return nullptr;
  const QTransform transform = painter.deviceTransform();
  const bool wholePixels =
      transform.dx() == std::trunc(transform.dx()) && transform.dy() == std::trunc(transform.dy());
  if (transform.type() > QTransform::TxTranslate || !wholePixels) return nullptr;
  return image;
}

}  // namespace

// A paint with the painter copies the rows on the GUI thread alone; where the painter paints
// into an image, the run's threads copy them, within the region the window paints.
bool TCanvasView::CopyToBackingImage(QPainter& painter) {
  QImage* backing = BackingImageOf(painter);
  const QRegion clip = backing != nullptr ? painter.paintEngine()->systemClip() : QRegion();
  if (clip.isEmpty()) return false;
  const QPoint offset(static_cast<int>(painter.deviceTransform().dx()),
                      static_cast<int>(painter.deviceTransform().dy()));
  const QRegion targets = clip & backing->rect() & screen_.rect().translated(offset);
  uchar* const into = backing->bits();
  const qsizetype intoStride = backing->bytesPerLine();
  for (const QRect& target : targets) {
    const QRect source = target.translated(-offset);
    const size_t rowBytes = static_cast<size_t>(source.width()) * sizeof(uint32_t);
    ForEachBandOf(bands_, 0, source.height(), kRowsPerCopyBand, [&](int32_t begin, int32_t end) {
      for (int32_t row = begin; row < end; ++row) {
        std::memcpy(into + (target.top() + row) * intoStride + target.left() * sizeof(uint32_t),
                    screen_.constScanLine(source.top() + row) + source.left() * sizeof(uint32_t),
                    rowBytes);
      }
    });
  }
  return true;
}

namespace {

// The file format for a name's suffix; the default when the suffix names no format we write.
TPictureFormat FormatOfFile(const QString& fileName) {
  return PictureFormatOrDefault(QFile::encodeName(fileName).toStdString());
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

// Writes the bytes through a QSaveFile; empty on success, else the system's reason.
QString WriteWholeFile(const QString& fileName, const std::vector<uint8_t>& bytes) {
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly)) return file.errorString();
  const auto size = static_cast<qint64>(bytes.size());
  if (file.write(reinterpret_cast<const char*>(bytes.data()), size) != size || !file.commit()) {
    return file.errorString();
  }
  return {};
}

QString AskForPictureFile(QWidget* parent) {
  return QFileDialog::getSaveFileName(
      parent, QStringLiteral("Save Picture"),
      QStringLiteral("penumbrix.") + SuffixOf(kDefaultPictureFormat), PictureFileFilter());
}

}  // namespace

TViewWindow::TViewWindow(const TDraw3D& draw3d, const TBandRunner& bands)
    : canvasView(new TCanvasView(draw3d.Canvas, bands, this)),
      statusLine(new TStatusLine(this)),
      viewMenu(new QMenu(this)),
      saveAction(new QAction(QStringLiteral("Save Picture..."), this)),
      copyAction(new QAction(QStringLiteral("Copy Picture"), this)),
      homeAction(new QAction(QStringLiteral("Return to Drag Start"), this)),
      resetAction(new QAction(QStringLiteral("Reset View"), this)),
      chooseFile_([this] { return AskForPictureFile(this); }),
      presentError_([this](const QString& text) {
        QMessageBox::critical(this, QStringLiteral("Error"), text);
      }) {
  setObjectName(QStringLiteral("Draw3D"));
  // Closing this window only hides it; the program ends with the control panel.
  setAttribute(Qt::WA_QuitOnClose, false);
  setAutoFillBackground(true);
  setPalette(QPalette(Qt::white));
  CreateStatusLine();
  CreateMenu();
}

void TViewWindow::CreateStatusLine() {
  statusLine->setObjectName(QStringLiteral("StatusLine"));
  statusLine->setTextFormat(Qt::PlainText);
  statusLine->setContentsMargins(4, 0, 4, 0);
  // In the application's colours rather than the window's white, and opaque, so that a new text
  // does not repaint the canvas beneath the line's edge.
  QPalette palette = statusLine->palette();
  palette.setColor(QPalette::Window, QGuiApplication::palette().color(QPalette::Window));
  statusLine->setPalette(palette);
  statusLine->setAutoFillBackground(true);
}

void TViewWindow::CreateMenu() {
  viewMenu->setObjectName(QStringLiteral("ViewMenu"));
  viewMenu->installEventFilter(this);
  saveAction->setObjectName(QStringLiteral("SaveAction"));
  saveAction->setShortcut(QKeySequence::Save);
  copyAction->setObjectName(QStringLiteral("CopyAction"));
  copyAction->setShortcut(QKeySequence::Copy);
  homeAction->setObjectName(QStringLiteral("HomeAction"));
  homeAction->setShortcut(QKeySequence(Qt::Key_Home));
  resetAction->setObjectName(QStringLiteral("ResetAction"));
  resetAction->setShortcut(QKeySequence(Qt::Key_R));
  connect(saveAction, &QAction::triggered, this, &TViewWindow::SavePictureAs);
  connect(copyAction, &QAction::triggered, this, &TViewWindow::CopyPicture);
  viewMenu->addAction(saveAction);
  viewMenu->addAction(copyAction);
  viewMenu->addSeparator();
  viewMenu->addAction(homeAction);
  viewMenu->addAction(resetAction);
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { viewMenu->popup(mapToGlobal(at)); });
}

// An action's shortcut works only in a widget that holds it, and the menu is shown only now and
// then: whatever the menu gains, the window holds too, and the menu shows its keys.
bool TViewWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == viewMenu && event->type() == QEvent::ActionAdded) {
    QAction* action = static_cast<QActionEvent*>(event)->action();
    if (!action->isSeparator()) addAction(action);
    action->setShortcutVisibleInContextMenu(true);
  }
  return QWidget::eventFilter(watched, event);
}

QSize TViewWindow::CanvasAreaSize() const {
  return {width(), std::max(0, height() - kStatusLineHeight)};
}

void TViewWindow::ResizeCanvasArea(const QSize& size) {
  resize(size.width(), size.height() + kStatusLineHeight);
}

void TViewWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const QSize area = CanvasAreaSize();
  statusLine->setGeometry(0, area.height(), area.width(), kStatusLineHeight);
}

void TViewWindow::ShowStatus(const QString& text) {
  if (statusLine->text() == text) return;
  statusLine->setText(text);
  statusLine->setToolTip(text);
}

// The same encoders as penumbrix-render, so that a picture gives the same file from either;
// QSaveFile writes it beside the target and renames it over the target only when it is whole.
QImage TViewWindow::PictureToGive() const {
  return canvasView->LastFinishedPicture().value_or(canvasView->CanvasImage());
}

bool TViewWindow::SavePicture(const QString& fileName) {
  const QImage image = PictureToGive();
  const TSequentialBands inOrder;
  const TEncodedPicture picture = EncodePicture(FormatOfFile(fileName),
                                                {image.constBits(), image.width(), image.height(),
                                                 static_cast<int32_t>(image.bytesPerLine())},
                                                encodingBands_ ? encodingBands_() : inOrder);
  const QString reason = picture.error ? QString::fromStdString(*picture.error)
                                       : WriteWholeFile(fileName, picture.bytes);
  if (reason.isEmpty()) return true;
  presentError_(QStringLiteral("Cannot save the picture to %1: %2")
                    .arg(QDir::toNativeSeparators(fileName), reason));
  return false;
}

bool TViewWindow::HasPictureOrSaySo(const char* use) {
  const bool finished = canvasView->HasFinishedPicture();
  if (!finished) {
    presentError_(QStringLiteral("There is no picture to %1 yet: Start draws one.")
                      .arg(QString::fromLatin1(use)));
  }
  return finished;
}

void TViewWindow::SavePictureAs() {
  if (!HasPictureOrSaySo("save")) return;
  QString fileName = chooseFile_();
  if (fileName.isEmpty()) return;
  if (QFileInfo(fileName).suffix().isEmpty()) {
    fileName += QStringLiteral(".") + SuffixOf(kDefaultPictureFormat);
  }
  SavePicture(fileName);
}

void TViewWindow::CopyPicture() {
  if (!HasPictureOrSaySo("copy")) return;
  // A deep copy: the canvas changes with the next run, the clipboard must not.
  QGuiApplication::clipboard()->setImage(PictureToGive().copy());
}
