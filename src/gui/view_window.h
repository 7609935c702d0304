// The view window: shows the canvas of the program's view state, unscaled, and offers to save it
// as a picture file or copy it to the clipboard.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>

class QAction;
class TCanvas;
class TDraw3D;

// The image control: paints the canvas memory at its natural size, without copying it.
class TCanvasView : public QWidget {
  Q_OBJECT
 public:
  TCanvasView(const TCanvas& canvas, QWidget* parent);
  // A 24-bit image over the canvas memory; it sees every pixel the run writes.
  const QImage& CanvasImage() const { return image_; }
  // Shows another canvas, or the same one sized anew, at its natural size.
  void ShowCanvas(const TCanvas& canvas);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage image_;
};

class TViewWindow : public QWidget {
  Q_OBJECT
 public:
  // Returns the file to save to, or an empty text when the user cancels.
  using FileChooser = std::function<QString()>;
  // Shows a failure to the user.
  using ErrorPresenter = std::function<void(const QString& text)>;

  explicit TViewWindow(const TDraw3D& draw3d);

  TCanvasView* canvasView;  // object name "Image", placed by the control panel
  QAction* saveAction;
  QAction* copyAction;

  void SetFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }
  void SetErrorPresenter(ErrorPresenter presenter) { presentError_ = std::move(presenter); }

  // Writes the canvas to a file, byte for byte; the format follows the suffix (PNG without one).
  bool SavePicture(const QString& fileName);
  void SavePictureAs();
  void CopyPicture();

 private:
  FileChooser chooseFile_;
  ErrorPresenter presentError_;
};
