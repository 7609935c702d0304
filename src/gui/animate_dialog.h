// Animate...: what moves (the parameters and the number boxes a frame may move, each from one
// value to another), the frames, their rate, the loop and the file's format. Preview plays the
// frames in the view window, as fast as the runs allow; Export writes them to a file, with a
// gauge and Cancel. The dialog's settings are the scene's animation, so that the scene
// commands save and copy them.
#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <atomic>
#include <functional>
#include <optional>

#include "animation/animation_export.h"
#include "animation/animation_format.h"
#include "run/animation_plan.h"
#include "run/scene.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTimer;
class TControl_Panel;

// The formats the dialog offers, in its order, and the name it proposes for each.
struct TAnimateFormat {
  TAnimationFormat format;
  const char* caption;
  const char* fileName;  // with the format's suffix, or the field of numbered pictures
};
inline constexpr std::array<TAnimateFormat, 5> kAnimateFormats{{
    {TAnimationFormat::Mp4, "MP4", "penumbrix.mp4"},
    {TAnimationFormat::WebM, "WebM", "penumbrix.webm"},
    {TAnimationFormat::Gif, "GIF", "penumbrix.gif"},
    {TAnimationFormat::WebP, "WebP", "penumbrix.webp"},
    {TAnimationFormat::NumberedPictures, "numbered PNG", "penumbrix-%04d.png"},
}};
const TAnimateFormat& AnimateFormat(TAnimationFormat format);

// The name as the format writes it: a name without the format's suffix (or, for numbered
// pictures, without a field) gets the proposed name's ending.
QString NameForFormat(const QString& chosen, TAnimationFormat format);

class TAnimateDialog : public QDialog {
  Q_OBJECT
 public:
  // Returns the file to export to, given the proposed name, or an empty text when the user
  // cancels.
  using FileChooser = std::function<QString(const QString& proposed)>;
  using ErrorPresenter = std::function<void(const QString& text)>;
  // The scene as shown: the texts, the colours, the size and the modes.
  using SceneReader = std::function<TScene()>;

  TAnimateDialog(TControl_Panel& panel, SceneReader readScene);
  ~TAnimateDialog() override;

  // One row for each name that can move (AnimateMoving): whether it moves, from and to.
  QTableWidget* movingTable;
  QSpinBox* framesBox;         // AnimateFrames
  QDoubleSpinBox* fpsBox;      // AnimateFps
  QCheckBox* loopBox;          // AnimateLoop
  QComboBox* formatBox;        // AnimateFormat
  QPushButton* previewButton;  // AnimatePreview: Play, and Pause while playing
  QPushButton* exportButton;   // AnimateExport
  QPushButton* cancelButton;   // AnimateCancel, while exporting
  QProgressBar* gauge;         // AnimateGauge, while exporting
  QLabel* messageLabel;        // AnimateMessage: what is wrong, or what was written

  // The animation the controls describe; what moves are the rows checked whose ends read.
  const TAnimation& Animation() const { return animation_; }
  // The controls show the animation; its names come first in the list.
  void SetAnimation(const TAnimation& animation);
  TAnimationFormat Format() const;
  void SetFormat(TAnimationFormat format);

  void SetFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }
  void SetErrorPresenter(ErrorPresenter presenter) { presentError_ = std::move(presenter); }

  // Preview: frame after frame in the view window at the frames' rate, each drawn as the still
  // of its texts, which the boxes show; a frame waits for the run before it.
  void Play();
  void Pause();
  bool Playing() const;

  // Writes the animation of the scene as shown to the file, in the format its name asks for;
  // false when nothing was written (the error is shown) or it was cancelled, which leaves no file.
  bool Export(const QString& fileName);
  void ExportFromChooser();
  // Stops an export in progress.
  void Cancel() { stop_.store(true); }
  bool Exporting() const { return exporting_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void CreateControls();
  void FillMovingTable();
  void AddMovingRow(const TMovingValue& value, bool moves);
  std::vector<TMovingValue> MovableNow() const;
  void ReadControls();
  void ShowFrame();
  void RestoreTexts();
  void SetExporting(bool exporting);
  TExportResult RunExport(const TScene& scene, const TAnimationOutput& output);

  TControl_Panel& panel_;
  SceneReader readScene_;
  FileChooser chooseFile_;
  ErrorPresenter presentError_;
  TAnimation animation_;
  bool filling_ = false;
  QTimer* frameTimer_;
  int32_t frame_ = 0;
  std::optional<TPanelModel> beforePreview_;  // the texts the preview began from
  std::atomic<bool> stop_{false};
  bool exporting_ = false;
};

// Animate... in the view window's menu, before the entry given; the dialog belongs to the panel.
TAnimateDialog* AddAnimateAction(TControl_Panel& panel, QMenu& menu, QAction* before,
                                 TAnimateDialog::SceneReader readScene);
