// The view window: shows the canvas of the program's view state, unscaled, with a status line
// below it, and offers to save the picture as a file or copy it to the clipboard.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>

#include "base/band_runner.h"
#include "status_line.h"

class QAction;
class QMenu;
class QPainter;
class TBandRunner;
class TCanvas;
class TDraw3D;

// The image control: paints the picture at its natural size, from an image in the screen's
// layout that the run's threads copy the canvas into (screen_image.h), so that a paint event only
// copies rows, and only those of the part that changed.
class TCanvasView : public QWidget {
  Q_OBJECT
 public:
  // bands: the threads that copy the canvas for the screen.
  TCanvasView(const TCanvas& canvas, const TBandRunner& bands, QWidget* parent);
  // A 24-bit image over the canvas memory; it sees every pixel the run writes.
  const QImage& CanvasImage() const { return image_; }
  // Shows another canvas, or the same one sized anew, at its natural size.
  void ShowCanvas(const TCanvas& canvas);

  // The canvas as it stands goes to the screen now, as far as it changed since it last went;
  // the last finished picture is kept aside first. A run that draws a new picture over the last
  // one and calls this only when it has finished shows only the finished one.
  void ShowCanvasNow();

  // The picture of the last run that ended without an error, as it was then, in the canvas's
  // layout; none before one.
  std::optional<QImage> LastFinishedPicture() const;
  bool HasFinishedPicture() const { return finished_ != TFinished::None; }
  // A run has just finished its picture on the canvas: it goes to the screen, undimmed, and is
  // kept.
  void KeepFinishedPicture();
  // A run has failed: the last finished picture shows dimmed until a run paints again, while
  // the canvas may hold anything. Without one the canvas shows as the run left it.
  void DimLastPicture();
  // A run paints: the canvas shows as it is painted.
  void ShowPainting();
  bool Dimmed() const { return dimmed_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // Where the last finished picture is: none yet, on the screen image, or kept aside while the
  // screen image shows a picture in progress.
  enum class TFinished { None, OnScreen, Kept };
  const QImage& FinishedImage() const { return finished_ == TFinished::Kept ? kept_ : screen_; }
  void KeepFinishedAside();
  QRect CopyCanvasToScreen();
  void RepaintNow(const QRect& changed);
  bool CopyToBackingImage(QPainter& painter);
  // Rows of a band when the screen image is copied into the window's backing store.
  static constexpr int32_t kRowsPerCopyBand = 64;

  const TCanvas* canvas_;
  const TBandRunner& bands_;
  QImage image_;   // over the canvas memory
  QImage screen_;  // what shows undimmed, never shared, so that writing it never copies it
  QImage kept_;    // the last finished picture while the screen image shows another
  TFinished finished_ = TFinished::None;
  bool dimmed_ = false;
};

class TViewWindow : public QWidget {
  Q_OBJECT
 public:
  // Returns the file to save to, or an empty text when the user cancels.
  using FileChooser = std::function<QString()>;
  // Shows a failure to the user.
  using ErrorPresenter = std::function<void(const QString& text)>;
  // The threads a saved PNG is compressed on, asked for at each save.
  using BandsSource = std::function<const TBandRunner&()>;

  // bands: the threads that copy the canvas for the screen.
  TViewWindow(const TDraw3D& draw3d, const TBandRunner& bands);

  TCanvasView* canvasView;  // object name "Image", placed by the control panel
  TStatusLine* statusLine;  // object name "StatusLine", along the bottom edge below the canvas
  // The right-click menu. Every action added to it also works through its shortcut while the
  // window is active.
  QMenu* viewMenu;
  QAction* saveAction;
  QAction* copyAction;
  QAction* homeAction;   // back to the angles the last drag began from (Home)
  QAction* resetAction;  // the default view, distance and light (R)

  // The client area above the status line, where the canvas shows: the size the picture
  // window's aspect follows.
  QSize CanvasAreaSize() const;
  void ResizeCanvasArea(const QSize& size);
  static constexpr int kStatusLineHeight = 20;

  // A text in the status line; the line keeps it until another one, an empty one clearing it.
  void ShowStatus(const QString& text);

  void SetFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }
  void SetErrorPresenter(ErrorPresenter presenter) { presentError_ = std::move(presenter); }
  // Without a source, a picture is compressed on the calling thread alone.
  void SetEncodingBands(BandsSource source) { encodingBands_ = std::move(source); }

  // What Save and Copy give: the last finished picture; the canvas as it stands while there is
  // none.
  QImage PictureToGive() const;

  // Writes the picture to a file, byte for byte; the format follows the suffix (PNG without one).
  bool SavePicture(const QString& fileName);
  void SavePictureAs();
  void CopyPicture();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void CreateMenu();
  void CreateStatusLine();
  bool HasPictureOrSaySo(const char* use);

  FileChooser chooseFile_;
  ErrorPresenter presentError_;
  BandsSource encodingBands_;
};
