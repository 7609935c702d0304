/*
 * Builds the Animate dialog and drives its two uses, a preview in the live view and an export to a
 * file. Edits in the controls pass through ReadControls, which rewrites animation_; the preview
 * and the export both take their frames from that one member. The preview is driven by
 * frameTimer_, and each tick writes a frame's texts into the panel and requests a run, while
 * beforePreview_ keeps the user's own texts until RestoreTexts puts them back. An export first
 * ends the preview and restores those texts, then runs on the calling thread, letting events
 * through so that stop_ can be set.
 */
#include "animate_dialog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "base/decimal.h"
#include "control_panel.h"
#include "expr/parameters.h"
#include "run/picture_memory.h"
#include "run/plotter.h"
#include "view_steering.h"
#include "view_window.h"

namespace {

// The order must match the header labels and the three columns that CreateControls gives the
// table.
enum TMovingColumn { kNameColumn, kFromColumn, kToColumn };

constexpr double kDegreesPerTurn = 360;

// The name is the box's option without its first two characters; an option shorter than that would
// make substr throw.
std::string MovableName(std::string TPanelModel::*box) {
  return std::string(kEditBoxes[EditBoxIndex(box)].option).substr(2);
}

bool IsHorizontalAngle(std::string TPanelModel::*box) {
  return box == &TPanelModel::EditAlfaView || box == &TPanelModel::EditAlfaLight;
}

// What a row proposes before the user says otherwise: a horizontal angle one turn from where it
// stands, a parameter over its range, any other value from where it stands to there.
TMovingValue ProposedMove(std::string TPanelModel::*box, const TPanelModel& panel) {
  const double now = TextToNumber(panel.*box);
  // An angle at 30 proposes 30 to 390, while another box at 30 proposes 30 to 30 and so stands
  // still until the user edits an end. Parameters do not come through here: MovableNow takes their
  // range as it is.
  return {MovableName(box), now, IsHorizontalAngle(box) ? now + kDegreesPerTurn : now};
}

// The item has no owner until the caller hands it to the table with setItem.
QTableWidgetItem* NumberItem(double value) {
  return new QTableWidgetItem(QString::fromStdString(FormatShortest(value)));
}

// Case is ignored, so an animation that spells a name differently from the panel still gets one
// row for it, not two.
bool SameName(const std::string& a, const std::string& b) {
  return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

// Numbered pictures written before a cancel are removed, as a cancelled file is.
void RemoveWrittenFrames(const QString& fileName, int32_t frames) {
  const std::optional<TNumberedName> name = NumberedNameOf(fileName.toStdString());
  if (!name) return;
  for (int32_t frame = 0; frame < frames; ++frame)
    QFile::remove(QString::fromStdString(FrameFileName(*name, frame)));
}

}  // namespace

// The search result is dereferenced without a check, so a format passed here must have an entry in
// kAnimateFormats. The reference points into that array, which SetFormat relies on.
const TAnimateFormat& AnimateFormat(TAnimationFormat format) {
  return *std::find_if(kAnimateFormats.begin(), kAnimateFormats.end(),
                       [format](const TAnimateFormat& entry) { return entry.format == format; });
}

QString NameForFormat(const QString& chosen, TAnimationFormat format) {
  if (AnimationFormatOf(chosen.toStdString()) == format) return chosen;
  const QString proposed = QString::fromLatin1(AnimateFormat(format).fileName);
  if (format != TAnimationFormat::NumberedPictures) {
    // The ending runs from the last dot of the proposed name: "shot" for MP4 becomes "shot.mp4".
    return chosen + proposed.mid(proposed.lastIndexOf(QLatin1Char('.')));
  }
  const QFileInfo file(chosen);
  // A plain .png ending, four characters with its dot, is taken off first, since the numbered
  // ending brings its own: "shot.png" becomes "shot-%04d.png", not "shot.png-%04d.png".
  const QString stem = file.suffix().compare(QStringLiteral("png"), Qt::CaseInsensitive) == 0
                           ? chosen.left(chosen.size() - 4)
                           : chosen;
  // The ending starts at the first hyphen of the proposed name, so the part before the field must
  // not contain one.
  return stem + proposed.mid(proposed.indexOf(QLatin1Char('-')));
}

// The file chooser and the error box are held as functions, so that SetFileChooser and
// SetErrorPresenter can replace the modal dialogs set up here.
TAnimateDialog::TAnimateDialog(TControl_Panel& panel, SceneReader readScene)
    : QDialog(&panel),
      panel_(panel),
      readScene_(std::move(readScene)),
      chooseFile_([this](const QString& proposed) {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Export Animation"), proposed);
      }),
      presentError_([this](const QString& text) {
        QMessageBox::critical(this, QStringLiteral("Error"), text);
      }),
      frameTimer_(new QTimer(this)) {
  setObjectName(QStringLiteral("AnimateDialog"));
  setWindowTitle(QStringLiteral("Animate"));
  // The window stays usable, so that the preview can be watched beside it.
  setModal(false);
  // This ends by filling the table, which calls ReadPanel, so the panel must be ready to be read
  // before the dialog is constructed.
  CreateControls();
  connect(frameTimer_, &QTimer::timeout, this, &TAnimateDialog::ShowFrame);
}

TAnimateDialog::~TAnimateDialog() = default;

void TAnimateDialog::CreateControls() {
  movingTable = new QTableWidget(0, 3, this);
  movingTable->setObjectName(QStringLiteral("AnimateMoving"));
  movingTable->setHorizontalHeaderLabels(
      {QStringLiteral("moves"), QStringLiteral("from"), QStringLiteral("to")});
  movingTable->verticalHeader()->hide();
  movingTable->horizontalHeader()->setStretchLastSection(true);
  movingTable->setMinimumHeight(180);
  // Tab goes on to the frames, as in any form; the arrows move between the cells.
  movingTable->setTabKeyNavigation(false);
  // ReadControls also uses the boxes and the label created further down. That holds because the
  // table has no rows yet, so no item can change before they exist.
  connect(movingTable, &QTableWidget::itemChanged, this, [this] { ReadControls(); });

  framesBox = new QSpinBox(this);
  framesBox->setObjectName(QStringLiteral("AnimateFrames"));
  framesBox->setRange(1, kMaxFrameCount);
  fpsBox = new QDoubleSpinBox(this);
  fpsBox->setObjectName(QStringLiteral("AnimateFps"));
  fpsBox->setRange(0.1, kMaxFramesPerSecond);
  fpsBox->setDecimals(1);
  loopBox = new QCheckBox(QStringLiteral("there and back"), this);
  loopBox->setObjectName(QStringLiteral("AnimateLoop"));
  formatBox = new QComboBox(this);
  formatBox->setObjectName(QStringLiteral("AnimateFormat"));
  for (const TAnimateFormat& format : kAnimateFormats)
    formatBox->addItem(QString::fromLatin1(format.caption));
  // Connected after the ranges are set: setRange moves a value lying outside it, as framesBox goes
  // from 0 to 1, and would call ReadControls too early. The format box needs no connection,
  // because Format() reads it when asked.
  connect(framesBox, &QSpinBox::valueChanged, this, [this] { ReadControls(); });
  connect(fpsBox, &QDoubleSpinBox::valueChanged, this, [this] { ReadControls(); });
  connect(loopBox, &QCheckBox::toggled, this, [this] { ReadControls(); });

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Frames"), framesBox);
  form->addRow(QStringLiteral("Frames per second"), fpsBox);
  form->addRow(QStringLiteral("Loop"), loopBox);
  form->addRow(QStringLiteral("Format"), formatBox);

  previewButton = new QPushButton(QStringLiteral("&Play"), this);
  previewButton->setObjectName(QStringLiteral("AnimatePreview"));
  exportButton = new QPushButton(QStringLiteral("&Export..."), this);
  exportButton->setObjectName(QStringLiteral("AnimateExport"));
  cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
  cancelButton->setObjectName(QStringLiteral("AnimateCancel"));
  auto* closeButton = new QPushButton(QStringLiteral("C&lose"), this);
  // Push buttons in a QDialog are auto-default, so Enter in a number box would otherwise click one
  // of them.
  for (QPushButton* button : {previewButton, exportButton, cancelButton, closeButton})
    button->setAutoDefault(false);
  connect(previewButton, &QPushButton::clicked, this, [this] { Playing() ? Pause() : Play(); });
  connect(exportButton, &QPushButton::clicked, this, &TAnimateDialog::ExportFromChooser);
  connect(cancelButton, &QPushButton::clicked, this, &TAnimateDialog::Cancel);
  connect(closeButton, &QPushButton::clicked, this, &QDialog::close);

  gauge = new QProgressBar(this);
  gauge->setObjectName(QStringLiteral("AnimateGauge"));
  messageLabel = new QLabel(this);
  messageLabel->setObjectName(QStringLiteral("AnimateMessage"));
  messageLabel->setWordWrap(true);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(previewButton);
  buttons->addWidget(exportButton);
  buttons->addWidget(gauge, 1);
  buttons->addWidget(cancelButton);
  buttons->addWidget(closeButton);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("What moves"), this));
  layout->addWidget(movingTable);
  layout->addLayout(form);
  layout->addWidget(messageLabel);
  layout->addLayout(buttons);
  // Both calls touch nearly all the widgets, so they stay last.
  SetExporting(false);
  SetAnimation(animation_);
}

// The names that can move now: the parameters, then the boxes.
std::vector<TMovingValue> TAnimateDialog::MovableNow() const {
  const TPanelModel texts = panel_.ReadPanel();
  std::vector<TMovingValue> names;
  // A parameter's ends come from its definition, not from where it stands now.
  for (const TParameter& parameter : ReadParameters(texts.Definitions))
    names.push_back({parameter.name, parameter.from, parameter.to});
  for (const auto box : kMovableBoxes) names.push_back(ProposedMove(box, texts));
  return names;
}

// The animation's names first, checked, with its ends; then every other name that can move.
void TAnimateDialog::FillMovingTable() {
  // Each setItem emits itemChanged. Without the flag, ReadControls would run on a row whose number
  // cells are still missing, and would clear animation_.Moving while the loop below walks it.
  filling_ = true;
  movingTable->setRowCount(0);
  for (const TMovingValue& moving : animation_.Moving) AddMovingRow(moving, true);
  for (const TMovingValue& proposed : MovableNow()) {
    const bool listed = std::any_of(
        animation_.Moving.begin(), animation_.Moving.end(),
        [&](const TMovingValue& moving) { return SameName(moving.Name, proposed.Name); });
    if (!listed) AddMovingRow(proposed, false);
  }
  movingTable->resizeColumnToContents(kNameColumn);
  // Space checks the first name at once, from the keyboard too.
  movingTable->setCurrentCell(0, kNameColumn);
  filling_ = false;
}

void TAnimateDialog::AddMovingRow(const TMovingValue& value, bool moves) {
  const int row = movingTable->rowCount();
  movingTable->insertRow(row);
  auto* name = new QTableWidgetItem(QString::fromStdString(value.Name));
  // The flags leave out editing, since ReadControls builds its text from this name. The two number
  // cells keep the default flags and can be edited.
  name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
  name->setCheckState(moves ? Qt::Checked : Qt::Unchecked);
  movingTable->setItem(row, kNameColumn, name);
  movingTable->setItem(row, kFromColumn, NumberItem(value.From));
  movingTable->setItem(row, kToColumn, NumberItem(value.To));
}

void TAnimateDialog::SetAnimation(const TAnimation& animation) {
  animation_ = animation;
  // Setting the first box would otherwise call ReadControls, which would overwrite the new
  // animation with the old values of the other boxes and the old rows. FillMovingTable raises and
  // clears the flag itself, so it is called afterwards.
  filling_ = true;
  framesBox->setValue(animation.Frames);
  fpsBox->setValue(animation.FramesPerSecond);
  loopBox->setChecked(animation.Loop);
  filling_ = false;
  FillMovingTable();
  messageLabel->clear();
}

TAnimationFormat TAnimateDialog::Format() const {
  // The index is -1 when nothing is selected; that counts as the first format.
  return kAnimateFormats.at(static_cast<size_t>(std::max(0, formatBox->currentIndex()))).format;
}

void TAnimateDialog::SetFormat(TAnimationFormat format) {
  // The entry lies inside kAnimateFormats and the combo box was filled in the same order, so the
  // distance from the start is the row: GIF gives 2.
  formatBox->setCurrentIndex(static_cast<int>(&AnimateFormat(format) - kAnimateFormats.data()));
}

// A checked row whose ends do not read is left out and named.
void TAnimateDialog::ReadControls() {
  // Set while the code itself fills the controls; only changes made by the user may reach
  // animation_.
  if (filling_) return;
  animation_.Frames = framesBox->value();
  animation_.FramesPerSecond = fpsBox->value();
  animation_.Loop = loopBox->isChecked();
  animation_.Moving.clear();
  QString problems;
  for (int row = 0; row < movingTable->rowCount(); ++row) {
    // Unchecked rows are skipped before parsing, so unreadable ends there raise no message.
    if (movingTable->item(row, kNameColumn)->checkState() != Qt::Checked) continue;
    // The row is put together as one text, such as "name=30..390", so that ParseMovingValue judges
    // both ends and words the error.
    const QString text = movingTable->item(row, kNameColumn)->text() + QLatin1Char('=') +
                         movingTable->item(row, kFromColumn)->text().trimmed() +
                         QStringLiteral("..") + movingTable->item(row, kToColumn)->text().trimmed();
    TMovingValueResult parsed = ParseMovingValue(text.toStdString());
    if (parsed.Value) {
      animation_.Moving.push_back(*parsed.Value);
    } else {
      problems += QString::fromStdString(parsed.Error) + QLatin1Char('\n');
    }
  }
  messageLabel->setText(problems.trimmed());
  // A new rate takes effect in a running preview: 25 frames per second give 40 ms. A stopped timer
  // gets its interval in Play.
  if (frameTimer_->isActive()) frameTimer_->setInterval(qRound(1000 / animation_.FramesPerSecond));
}

void TAnimateDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The panel's texts may have changed while the dialog was hidden, so the proposals are read
  // afresh; checked rows come back from animation_.
  FillMovingTable();
}

// Closing the dialog ends the preview and gives the boxes back the texts it began from.
void TAnimateDialog::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  // The Close button stays enabled during an export, and events are let through then, so hiding
  // must also stop the export.
  Cancel();
  // The timer has to stop before the texts are restored: RestoreTexts empties beforePreview_,
  // which ShowFrame dereferences.
  Pause();
  RestoreTexts();
}

bool TAnimateDialog::Playing() const {
  return frameTimer_->isActive();
}

void TAnimateDialog::Play() {
  const std::string problem = AnimationProblem(animation_, panel_.ReadPanel());
  if (animation_.Moving.empty() || !problem.empty()) {
    messageLabel->setText(problem.empty() ? QStringLiteral("Check a name that moves.")
                                          : QString::fromStdString(problem));
    return;
  }
  // A value still held means the preview was only paused. Reading the panel again would take a
  // frame's texts for the user's own, so the saved texts and the frame number are kept and playing
  // goes on from there.
  if (!beforePreview_) {
    beforePreview_ = panel_.ReadPanel();
    frame_ = 0;
  }
  frameTimer_->start(qRound(1000 / animation_.FramesPerSecond));
  previewButton->setText(QStringLiteral("&Pause"));
  // Shows a frame at once instead of after the first interval; at 0.1 frames per second that would
  // be 10 seconds.
  ShowFrame();
}

void TAnimateDialog::Pause() {
  frameTimer_->stop();
  previewButton->setText(QStringLiteral("&Play"));
}

// The boxes take the frame's texts and one live run draws them; while a run is still drawing,
// the frame waits for the next tick.
void TAnimateDialog::ShowFrame() {
  // Returning here leaves frame_ as it is, so slow runs slow the preview down but skip no frame.
  if (!panel_.Steering().Idle() || panel_.Plotter().IsRunning()) return;
  // Each frame is worked out from the texts before the preview, not from those now in the boxes,
  // so nothing adds up from frame to frame.
  const TPanelModel texts = FramePanel(animation_, *beforePreview_, frame_);
  bool changed = false;
  // The |= calls WriteBox for every box, even once changed is true; a short-circuiting || would
  // leave the later boxes unwritten.
  for (const auto box : kMovableBoxes) changed |= panel_.WriteBox(box, texts.*box);
  if (texts.Definitions != panel_.ReadPanel().Definitions) {
    panel_.SetDefinitions(QString::fromStdString(texts.Definitions));
    changed = true;
  }
  panel_.SetY2();
  // Frame 0 is drawn even if no text changed, as when the preview starts from the very texts in
  // the boxes.
  if (changed || frame_ == 0) panel_.Steering().RequestRun();
  // With 24 frames, 23 is followed by 0, so the preview repeats until it is paused.
  frame_ = (frame_ + 1) % animation_.Frames;
}

void TAnimateDialog::RestoreTexts() {
  if (!beforePreview_) return;
  // The exchange takes the texts and empties the member in one step. A second call does nothing,
  // which lets hideEvent and Export call this without asking whether a preview ran.
  const TPanelModel texts = *std::exchange(beforePreview_, std::nullopt);
  for (const auto box : kMovableBoxes) panel_.WriteBox(box, texts.*box);
  panel_.SetDefinitions(QString::fromStdString(texts.Definitions));
  panel_.SetY2();
  panel_.Steering().RequestRun();
}

void TAnimateDialog::ExportFromChooser() {
  const QString chosen = chooseFile_(QString::fromLatin1(AnimateFormat(Format()).fileName));
  // An empty name means the user cancelled, which is no error and shows nothing.
  if (!chosen.isEmpty()) Export(NameForFormat(chosen, Format()));
}

bool TAnimateDialog::Export(const QString& fileName) {
  // Both calls come before readScene_, or the exported scene would hold the texts of whatever
  // preview frame was showing.
  Pause();
  RestoreTexts();
  TScene scene = readScene_();
  scene.Animation = animation_;
  const std::string problem = AnimationProblem(animation_, scene.Panel);
  if (animation_.Moving.empty() || !problem.empty()) {
    presentError_(problem.empty() ? QStringLiteral("Nothing moves: check a name that moves.")
                                  : QString::fromStdString(problem));
    return false;
  }
  TAnimationOutput output;
  output.Path = fileName.toStdString();
  // The format the name asks for wins over the combo box, which decides only when the name gives
  // none.
  output.Format = AnimationFormatOf(output.Path).value_or(Format());
  // Asked before the renderer is built, so a refused output costs no drawing.
  if (const std::string refusal = OutputRefusal(output, animation_.Frames); !refusal.empty()) {
    presentError_(QString::fromStdString(refusal));
    return false;
  }
  // ExportAnimation gets animation_ by reference and lets events through, so the controls that
  // could change it are disabled until it returns.
  SetExporting(true);
  const TExportResult result = RunExport(scene, output);
  SetExporting(false);
  // Tested before the error, so that a cancel ends in a quiet message and not in an error box.
  if (result.Interrupted) {
    if (output.Format == TAnimationFormat::NumberedPictures)
      RemoveWrittenFrames(fileName, animation_.Frames);
    messageLabel->setText(QStringLiteral("Export cancelled: nothing was written."));
    return false;
  }
  if (!result.Error.empty()) {
    presentError_(QString::fromStdString(result.Error));
    return false;
  }
  messageLabel->setText(
      QStringLiteral("%1 frames written to %2").arg(animation_.Frames).arg(fileName));
  return true;
}

// The export lets events through after every frame it writes, so that the gauge moves and
// Cancel can be clicked.
TExportResult TAnimateDialog::RunExport(const TScene& scene, const TAnimationOutput& output) {
  std::unique_ptr<TFrameRenderer> renderer;
  try {
    renderer = std::make_unique<TFrameRenderer>(0, animation_.Frames);
  } catch (const std::bad_alloc&) {
    return {std::string(kNotEnoughMemoryForStores)};
  }
  if (const auto error = renderer->SetPictureSize(scene)) return {*error};
  // Cancel also runs each time the dialog is hidden, with or without an export, so the flag is
  // often still set from then and would stop this export at once.
  stop_.store(false);
  gauge->setRange(0, animation_.Frames);
  gauge->setValue(0);
  QString warnings;
  const TWarningTaker warn = [&warnings](const std::string& text) {
    // A text already found among the collected warnings is not added, so one repeated by many
    // frames is shown once.
    if (!warnings.contains(QString::fromStdString(text)))
      warnings += QString::fromStdString(text) + QLatin1Char('\n');
  };
  const TExportProgress progress = [this](int32_t written, int32_t) {
    gauge->setValue(written);
    // Clicks on Cancel or Close are handled inside this call, on the same thread, and reach the
    // export through stop_.
    QCoreApplication::processEvents();
  };
  TExportResult result =
      ExportAnimation(*renderer, scene, animation_, output, warn, progress, stop_);
  // Warnings are shown whether the export succeeded, failed or was cancelled.
  if (!warnings.isEmpty()) panel_.ViewWindow().ShowStatus(warnings.trimmed());
  return result;
}

void TAnimateDialog::SetExporting(bool exporting) {
  exporting_ = exporting;
  gauge->setVisible(exporting);
  cancelButton->setVisible(exporting);
  // Close is not in the list, so the dialog can still be closed while exporting; hideEvent then
  // cancels.
  for (QWidget* widget : std::initializer_list<QWidget*>{previewButton, exportButton, movingTable,
                                                         framesBox, fpsBox, loopBox, formatBox})
    widget->setEnabled(!exporting);
}

TAnimateDialog* AddAnimateAction(TControl_Panel& panel, QMenu& menu, QAction* before,
                                 TAnimateDialog::SceneReader readScene) {
  // The panel is the dialog's parent and deletes it; the pointer returned is not the caller's to
  // delete.
  auto* dialog = new TAnimateDialog(panel, std::move(readScene));
  // A dialog of its own window, beside the panel rather than over it.
  dialog->setWindowFlag(Qt::Window);
  auto* action = new QAction(QStringLiteral("Animate..."), &menu);
  menu.insertAction(before, action);
  action->setObjectName(QStringLiteral("AnimateAction"));
  // The dialog is the connection's context, so the connection ends with it and the captured
  // pointer is not used afterwards. For a dialog already visible, show() does nothing, and the
  // other two calls bring it to the front.
  QObject::connect(action, &QAction::triggered, dialog, [dialog] {
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
  });
  return dialog;
}
