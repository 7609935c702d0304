// The control panel, the program's main window: every input of the program as the text of an
// edit box, the colour buttons with their swatches, the progress gauge, Fit, Start and Exit;
// the definitions the formulas read, and the list of the scene's surfaces, in sections below the
// form that open on demand.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "expr/scope.h"
#include "resize_framing.h"
#include "run/panel_model.h"
#include "run/scene.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class RunHost;
struct TPictureWindowTexts;
struct TRunError;
class TPictureSizeFollower;
class TParametersArea;
class TPlotter;
class TViewSteering;
class TViewWindow;
enum class TRunKind;

// A colour swatch: the whole control shows one colour.
class TSwatch : public QWidget {
  Q_OBJECT
 public:
  explicit TSwatch(QWidget* parent) : QWidget(parent) {}
  QColor Color() const { return color_; }
  void Paint(const QColor& color);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor color_;
};

class TControl_Panel : public QWidget {
  Q_OBJECT
 public:
  // Opens the colour dialog with the given colour; nothing when the user cancels.
  using ColorChooser = std::function<std::optional<QColor>(const QColor& initial)>;
  // Shows an error text in a modal box and returns when the user dismisses it.
  using ErrorPresenter = std::function<void(const QString& text)>;
  // The same with the error's details beside the text (empty when there are none).
  using DetailedErrorPresenter = std::function<void(const QString& text, const QString& details)>;
  // Ends the process with the given exit code.
  using ProcessEnder = std::function<void(int exitCode)>;

  // Builds the form from its description and runs SetDraw3D.
  explicit TControl_Panel(QWidget* parent = nullptr);
  ~TControl_Panel() override;

  // The components by role; their object names are the form's (Start_Button, Exit_Button,
  // Button1, Button2, RightImage, WrongImage, Gauge1, Label1 to Label17; Fit_Button).
  QPushButton *startButton, *exitButton, *fitButton;
  QPushButton *rightColorButton, *wrongColorButton;
  TSwatch *rightSwatch, *wrongSwatch;
  // Whether the selected surface's sides are swapped (SwapSides), beside the colour buttons and
  // after them in the focus order.
  QCheckBox* swapSidesBox;
  QProgressBar* gauge;
  std::array<QLabel*, 17> labels;

  // The edit box of a text of the model; its object name is the box's name in kEditBoxes.
  QLineEdit* EditBox(std::string TPanelModel::*field) const;

  // Writes the text into the box of the field, the cursor at its start, unless the box holds it
  // already; returns whether the box changed.
  bool WriteBox(std::string TPanelModel::*field, const std::string& text);
  // Sets the picture window: the left, right and bottom limits into their boxes and the top
  // limit that follows from them, as leaving a limit's box does. Returns whether a box changed.
  bool SetPictureWindow(const TPictureWindowTexts& limits);

  // The definitions, one a line, in the section below the form (object names EditDefinitions,
  // DefinitionsLabel); the button (Definitions_Button), outside the focus order like Fit, opens
  // and closes the section and tells how many definitions the box holds.
  QPlainTextEdit* definitionsBox;
  QLabel* definitionsLabel;
  QPushButton* definitionsButton;
  bool DefinitionsShown() const { return definitionsShown_; }
  // Opens or closes the section; the panel grows or shrinks by its height.
  void ShowDefinitions(bool shown);
  // Puts the text in the box; the section opens when the text holds a definition.
  void SetDefinitions(const QString& text);

  // The scene's surfaces, in a section below the form (and below the definitions while they are
  // open): the list (SurfacesList), each surface by its name with a check box for whether it is
  // drawn; Add, Duplicate and Remove (Surface_Add, Surface_Duplicate, Surface_Remove); the
  // selected surface's name (SurfaceName). The formula, limit, segment and colour boxes edit the
  // surface selected in the list. The button (Surfaces_Button), outside the focus order like
  // Definitions, opens and closes the section.
  QListWidget* surfacesList;
  QPlainTextEdit* surfaceNameBox;  // one line; a QLineEdit would count among the form's boxes
  QPushButton *addSurfaceButton, *duplicateSurfaceButton, *removeSurfaceButton;
  QLabel *surfacesLabel, *surfaceNameLabel;
  QPushButton* surfacesButton;
  bool SurfacesShown() const { return surfacesShown_; }
  void ShowSurfaces(bool shown);
  size_t SurfaceCount() const { return surfaces_.size(); }
  size_t SelectedSurface() const { return selected_; }
  // Keeps the shown surface's boxes and colours and shows the surface's.
  void SelectSurface(size_t index);
  // A surface of default texts and colours, or a copy of the selected one, after the last; it is
  // selected. Nothing when the scene holds kMaxSurfaces.
  void AddSurface();
  void DuplicateSurface();
  // Removes the selected surface unless it is the only one; the one after it, else the one
  // before, is selected.
  void RemoveSurface();

  // The parameters of the definitions, one row each with a slider and a value box, in an area
  // below the sections that is shown while the definitions have parameters. A slider or a typed
  // value rewrites the parameter's value in the definitions and draws live, as steering does.
  TParametersArea* parametersArea;
  // Writes the value into the definition of the name (a range widens to hold it) and draws live;
  // a text that is no value goes to the status line.
  void SetParameterValue(const QString& name, double value);
  void SetParameterText(const QString& name, const QString& text);

  TPlotter& Plotter() { return *plotter_; }
  TViewWindow& ViewWindow() { return *viewWindow_; }
  TViewSteering& Steering() { return *steering_; }
  // The picture's size, which follows the view window, and its antialias factor.
  TPictureSizeFollower& PictureSize() { return *pictureSize_; }

  void SetColorChooser(ColorChooser chooser) { chooseColor_ = std::move(chooser); }
  // Either presenter replaces both: the one that shows only the text sees the text alone.
  void SetErrorPresenter(ErrorPresenter presenter);
  void SetDetailedErrorPresenter(DetailedErrorPresenter presenter);
  void SetProcessEnder(ProcessEnder ender) { endProcess_ = std::move(ender); }
  // The least time between two repaints of the canvas, and between two changes of the gauge,
  // during a run (0: each as the run asks for it); one frame of the view window's display unless
  // set.
  void SetRepaintInterval(std::chrono::nanoseconds interval) { repaintInterval_ = interval; }

  // The handlers of the form.
  void SetDraw3D();
  void SetY2();
  void SetRightColor();
  void SetWrongColor();
  // Swaps the selected surface's sides or puts them back, and draws a picture on show again.
  void SetSwapSides(bool swapped);
  // What colours the selected surface, and a new choice of it, which draws a picture on show
  // again; whether the surfaces coloured by a value show their colour bars in the next run.
  const TColourBy& SelectedColourBy() const { return surfaces_[selected_].ColourBy; }
  void SetSelectedColourBy(const TColourBy& colourBy);
  bool ColourBars() const { return colourBars_; }
  void SetColourBars(bool shown);
  // The axes and title of the scene opened last, which SceneToDraw carries on, so that a scene
  // saved or copied as a command keeps them.
  void KeepAnnotations(const TScene& scene);
  // The axes, title and axis names the next run draws, and a new choice of them, which draws a
  // picture on show again.
  const TAnnotations& Annotations() const { return annotations_; }
  void SetAnnotations(const TAnnotations& annotations);
  void Exit();
  void Plocha();
  // Fits the picture window to the surface (and what room is left to its shadow), shows the
  // limits and draws.
  void Fit();
  // Start from the keyboard: as a click on Start would, leaving the box that has the focus
  // first. Ignored while a run is in progress.
  void StartFromKeyboard();
  // The run on the panel's texts as the mouse or the view's keys have left them: the picture
  // shows when it is finished, and an error goes to the view window's status line rather than
  // to a box. Ignored while a run is in progress.
  void PlochaWhileSteering();

  // The texts of every edit box, with the first surface in the surface boxes and the others in
  // MoreSurfaces, whichever surface the boxes show.
  TPanelModel ReadPanel() const;
  // The scene a run draws: the texts of ReadPanel, the surfaces' colours and the floor's, and the
  // plotter's painting mode and parameter lines. Its size is the view window's to keep.
  TScene SceneToDraw() const;
  // The first surface's two colours, which the colour buttons set while it is selected, and the
  // floor's (none: the first surface's).
  TRGB RightColor() const { return surfaces_.front().RightColor; }
  TRGB WrongColor() const { return surfaces_.front().WrongColor; }
  const std::optional<std::array<TRGB, 2>>& FloorColors() const { return floorColors_; }
  // A scene's colours for the first surface and the floor, with the swatches of the first.
  void SetColors(TRGB right, TRGB wrong, const std::optional<std::array<TRGB, 2>>& floor);
  // After the boxes and the colours got a scene's first surface: the list holds the scene's
  // surfaces and the first is selected; the section opens when there are several.
  void SetOtherSurfaces(const TPanelModel& scene);

  // A change shows at once, as a turn of the view does, once there is a picture to show it in; a
  // run in progress is followed by one that shows it.
  void RedrawLive();
  // The framing kept through resizes of the view window, and the giving back of one taken
  // earlier with the limits the boxes held then, at the size of the view's client area then: at
  // another size the boxes show that framing's reference at the present one.
  const TResizeFraming& Framing() const { return framing_; }
  void RestoreFraming(const TResizeFraming& framing, const TPanelModel& limits, QSize framedAt);

 signals:
  // A run has ended, however it ended.
  void RunEnded();
  // The user has shown or hidden a surface in the list.
  void SurfaceVisibilityChanged();
  // The axes, the title or an axis name was changed from the view window's menu.
  void AnnotationsChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateLabels();
  void CreateEditBoxes();
  void CreateButtonsAndSwatches();
  void CreateDefinitionsSection();
  void CreateSurfacesSection();
  void PlaceSurfacesSection();
  void CreateParametersArea();
  void PlaceParametersArea();
  int ParametersAreaHeight() const;
  void OnParameterRowsChanged();
  void UseDefinitions(const std::string& text);
  std::array<QWidget*, 7> SurfacesSectionWidgets() const;
  void FillSurfacesList();
  QString SurfaceCaption(size_t index) const;
  void StoreShownSurface();
  void ShowSurface(size_t index);
  void ShowSwapSides();
  TRGB& RightColorOf(size_t index);
  TRGB& WrongColorOf(size_t index);
  void EnableSurfaceButtons();
  void SetFocusOrder();
  std::string DefinitionsText() const;
  void OnDefinitionsChanged();
  QSize OuterSize() const;
  std::optional<QColor> PickColor();
  void FitOuterSize();
  void MarkCut(size_t box);
  void ForgetCutOnChange(size_t box, const QString& text);
  bool IsCut(std::string TPanelModel::*field) const;
  bool TopLimitSourceIsCut() const;
  // After a resize: the limit boxes show the framing the user set, at the new aspect.
  void KeepFramingOnResize();
  std::optional<size_t> FirstCutBox() const;
  QString CutTextWarning(size_t box) const;
  bool ReadyToRun(TRunKind kind);
  // Whether the work ended without an error.
  bool RunWithHost(TRunKind kind, const std::function<void(RunHost&)>& work);
  void PresentFailure(TRunKind kind, const QString& text);
  void RunOnPanel(TRunKind kind);
  void PresentRunError(const TRunError& error);
  // A run's error: then the focus goes to the box to correct, at the column where it knows one.
  void ShowRunError(const TRunError& error);
  void FocusBoxAtFault(const TRunError& error);
  void FocusDefinitionAtFault(const TRunError& error);

  // Every surface of the scene, the first one first. The boxes show the selected one, whose texts
  // here are those it had when it was last selected; the colours are always its own.
  std::vector<TSurfaceTexts> surfaces_{1};
  std::optional<std::array<TRGB, 2>> floorColors_;
  bool colourBars_ = true;
  TAnnotations annotations_;
  // The scene of the run in progress, or of the last one: a colour of the first surface chosen
  // while the run lets events through is painted with, as the run reads it from here.
  TScene sceneInRun_;
  size_t selected_ = 0;
  bool surfacesShown_ = false;
  int parametersHeight_ = 0;     // the area's share of the panel's height as it was last placed
  bool showingSurface_ = false;  // while a surface's texts are put in the boxes and the list
  std::unique_ptr<TPlotter> plotter_;
  std::unique_ptr<TViewWindow> viewWindow_;
  TViewSteering* steering_ = nullptr;                      // a child of the panel
  TPictureSizeFollower* pictureSize_ = nullptr;            // owned by the view window
  std::array<QLineEdit*, kEditBoxes.size()> editBoxes_{};  // in the order of kEditBoxes
  // The text a box held when input to it was cut at its length limit; none once it holds another.
  std::array<std::optional<QString>, kEditBoxes.size()> cutTexts_{};
  // The box's definitions as they read, for the marks of the value boxes.
  TFormulaScope definitionsScope_;
  bool definitionsShown_ = false;
  QColor dialogColor_{Qt::black};  // the colour last chosen in the dialog
  bool outerSizeFitted_ = false;
  TResizeFraming framing_;
  ColorChooser chooseColor_;
  ErrorPresenter presentError_;
  DetailedErrorPresenter presentDetails_;
  ProcessEnder endProcess_;
  std::optional<std::chrono::nanoseconds> repaintInterval_;
};
