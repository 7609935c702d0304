#include "control_panel.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QFocusEvent>
#include <QFont>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolTip>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <utility>

#include "base/fp_fault.h"
#include "box_marking.h"
#include "expr/definitions.h"
#include "expr/parameters.h"
#include "gui_run_host.h"
#include "panel_keyboard.h"
#include "parameters_area.h"
#include "picture_size_follower.h"
#include "run/box_reading.h"
#include "run/fit.h"
#include "run/picture_defaults.h"
#include "run/picture_window.h"
#include "run/plotter.h"
#include "run/run_errors.h"
#include "steering_keys.h"
#include "view_steering.h"
#include "view_window.h"

namespace {

struct TBounds {
  int left, top, width, height;
};

struct TLabelInfo {
  const char* caption;
  TBounds bounds;
};

constexpr std::array<TLabelInfo, 17> kLabels{{
    {"x(r,s)=", {7, 7, 39, 20}},
    {"y(r,s)=", {7, 33, 40, 20}},
    {"z(r,s)=", {7, 59, 39, 20}},
    {"Perspective", {27, 85, 76, 20}},
    {"Scale", {169, 85, 39, 20}},
    {"Parameters Limits", {260, 85, 111, 20}},
    {"Horizont. angle", {7, 105, 93, 20}},
    {"Vertical angle", {7, 131, 86, 20}},
    {"x =", {143, 105, 20, 20}},
    {"y =", {143, 131, 21, 20}},
    {"r =", {254, 105, 18, 20}},
    {"s =", {254, 131, 21, 20}},
    {"Center Dist.", {7, 157, 72, 20}},
    {"Light Direct.", {20, 182, 73, 20}},
    {"Horizont. angle", {7, 202, 93, 20}},
    {"Vertical angle", {7, 228, 86, 20}},
    {"No of Segm.", {14, 254, 78, 20}},
}};

// A focusable control's place in the focus order, 0 first.
using TTabOrder = size_t;

// An edit box's place on the form, in the order of kEditBoxes, and whether leaving it recomputes
// the top limit.
struct TEditBoxPlace {
  std::string TPanelModel::*field;
  TBounds bounds;
  TTabOrder tabOrder;
  bool leavingSetsTopLimit;
};

constexpr std::array<TEditBoxPlace, kEditBoxes.size()> kEditBoxPlaces{{
    {&TPanelModel::EditRovX, {53, 7, 312, 21}, 10, false},
    {&TPanelModel::EditRovY, {53, 33, 312, 21}, 16, false},
    {&TPanelModel::EditRovZ, {53, 59, 312, 21}, 17, false},
    {&TPanelModel::EditAlfaView, {98, 105, 39, 21}, 11, false},
    {&TPanelModel::EditBetaView, {98, 131, 39, 21}, 12, false},
    {&TPanelModel::EditD, {98, 157, 39, 21}, 18, false},
    {&TPanelModel::EditAlfaLight, {98, 202, 39, 21}, 13, false},
    {&TPanelModel::EditBetaLight, {98, 228, 39, 21}, 14, false},
    {&TPanelModel::EditSegm, {98, 254, 39, 21}, 15, false},
    {&TPanelModel::EditX1, {163, 105, 39, 21}, 1, true},
    {&TPanelModel::EditX2, {209, 105, 39, 21}, 2, true},
    {&TPanelModel::EditY1, {163, 131, 39, 21}, 3, true},
    {&TPanelModel::EditY2, {209, 131, 39, 21}, 4, false},
    {&TPanelModel::EditBoundR1, {280, 105, 39, 21}, 6, true},
    {&TPanelModel::EditBoundR2, {326, 105, 39, 21}, 7, false},
    {&TPanelModel::EditBoundS1, {280, 131, 39, 21}, 8, false},
    {&TPanelModel::EditBoundS2, {326, 131, 39, 21}, 9, false},
}};

// The boxes the top limit is computed from.
constexpr std::array<std::string TPanelModel::*, 3> kTopLimitSources{
    &TPanelModel::EditX1, &TPanelModel::EditX2, &TPanelModel::EditY1};

constexpr bool PlacedInTableOrder() {
  for (size_t i = 0; i < kEditBoxes.size(); ++i) {
    if (kEditBoxPlaces[i].field != kEditBoxes[i].field) return false;
  }
  return true;
}
static_assert(PlacedInTableOrder(), "every edit box is placed in the order of kEditBoxes");

struct TButtonInfo {
  const char* name;
  const char* caption;
  TBounds bounds;
  TTabOrder tabOrder;
};

constexpr TButtonInfo kStartButton{"Start_Button", "Start", {326, 228, 39, 20}, 0};
constexpr TButtonInfo kExitButton{"Exit_Button", "Exit", {326, 254, 39, 20}, 5};
constexpr TButtonInfo kRightColorButton{"Button1", "Right Color", {200, 228, 113, 21}, 19};
constexpr TButtonInfo kWrongColorButton{"Button2", "Wrong Color", {200, 254, 113, 21}, 20};
constexpr std::array<TButtonInfo, 4> kButtons{kStartButton, kExitButton, kRightColorButton,
                                              kWrongColorButton};
constexpr size_t kFocusStops = kEditBoxes.size() + kButtons.size();
// The swap of the sides stands in the room right of the definitions' button, above Fit, in the
// column of the buttons beside the colours.
constexpr TBounds kSwapSidesBounds{158, 202, 110, 21};
// Fit stands above Start and Exit, in the room the form leaves there, and outside the focus
// order.
constexpr TButtonInfo kFitButton{"Fit_Button", "Fit", {326, 202, 39, 20}, kFocusStops};

// The definitions' button stands in the room right of the distance's box, in the column of the
// colour buttons, and outside the focus order like Fit: Alt+D opens and closes the section.
constexpr TButtonInfo kDefinitionsButton{
    "Definitions_Button", "&Definitions", {200, 157, 113, 21}, kFocusStops};

// The definitions' section lies below the form's last row and adds its height to the panel
// while it is open.
constexpr TBounds kLastRowBox = kEditBoxPlaces[EditBoxIndex(&TPanelModel::EditSegm)].bounds;
constexpr int kFormBottom = kLastRowBox.top + kLastRowBox.height;
constexpr TBounds kDefinitionsLabelBounds{7, 281, 86, 20};
constexpr TBounds kDefinitionsBoxBounds{98, 281, 267, 66};
constexpr int kDefinitionsSectionHeight =
    kDefinitionsBoxBounds.top + kDefinitionsBoxBounds.height - kFormBottom;

// The surfaces' button stands in the room between the distance's box and the definitions'
// button, outside the focus order: Alt+S opens and closes the section.
constexpr TButtonInfo kSurfacesButton{
    "Surfaces_Button", "&Surfaces", {143, 157, 52, 21}, kFocusStops};

// The surfaces' section lies below the form, or below the definitions while they are open; its
// controls are placed from the section's top.
constexpr int kSurfacesSectionHeight = 76;
constexpr int kSurfacesSectionGap = kDefinitionsLabelBounds.top - kFormBottom;
constexpr TBounds kSurfacesLabelBounds{7, 0, 86, 20};
constexpr TBounds kSurfacesListBounds{98, 0, 130, 70};
constexpr TBounds kAddSurfaceBounds{234, 0, 62, 21};
constexpr TBounds kDuplicateSurfaceBounds{303, 0, 62, 21};
constexpr TBounds kRemoveSurfaceBounds{234, 25, 62, 21};
constexpr TBounds kSurfaceNameLabelBounds{234, 49, 32, 21};
constexpr TBounds kSurfaceNameBoxBounds{268, 49, 97, 21};
static_assert(kSurfacesListBounds.height + kSurfacesSectionGap == kSurfacesSectionHeight,
              "the section ends with its list");

// Each place in the focus order is taken by exactly one control.
constexpr bool FocusOrderIsComplete() {
  std::array<int, kFocusStops> taken{};
  for (const TEditBoxPlace& place : kEditBoxPlaces) {
    if (place.tabOrder >= kFocusStops) return false;
    ++taken[place.tabOrder];
  }
  for (const TButtonInfo& button : kButtons) {
    if (button.tabOrder >= kFocusStops) return false;
    ++taken[button.tabOrder];
  }
  for (const int count : taken) {
    if (count != 1) return false;
  }
  return true;
}
static_assert(FocusOrderIsComplete(), "the focus order visits every control once");

constexpr QPoint kPanelPosition{6, 43};
constexpr QSize kPanelOuterSize{400, 309};
constexpr QPoint kViewWindowPosition{410, 30};
constexpr int kFormFontPixels = 10;
constexpr int kLabelFontPixels = 15;

// The form's face where it is installed, else the system's sans-serif face, at a pixel height
// that does not follow the screen's density.
QFont PanelFont(int pixelSize) {
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelSize);
  return font;
}

bool CaptionsFit(const std::array<QLabel*, 17>& labels, const QFont& font) {
  const QFontMetrics metrics(font);
  return std::all_of(labels.begin(), labels.end(), [&metrics](const QLabel* label) {
    return metrics.horizontalAdvance(label->text()) <= label->width();
  });
}

// The font at the widest stretch, down to ultra-condensed, at which what it is measured for fits.
QFont NarrowedToFit(QFont font, const std::function<bool(const QFont&)>& fits) {
  int stretch = QFont::Unstretched;
  while (!fits(font) && stretch > QFont::UltraCondensed) font.setStretch(--stretch);
  return font;
}

// The form's captions were measured in its own face; where the face standing in for it is wider,
// all captions are narrowed alike to the widths the form gives them rather than cut off.
void NarrowToFit(const std::array<QLabel*, 17>& labels) {
  const QFont font = NarrowedToFit(
      labels.front()->font(), [&labels](const QFont& font) { return CaptionsFit(labels, font); });
  for (QLabel* label : labels) label->setFont(font);
}

// A check box's caption alike, beside its indicator, in the width the panel gives the box.
void NarrowToFit(QCheckBox* box) {
  box->setFont(NarrowedToFit(box->font(), [box](const QFont& font) {
    box->setFont(font);
    return box->sizeHint().width() <= box->width();
  }));
}

void Place(QWidget* widget, const TBounds& bounds) {
  widget->setGeometry(bounds.left, bounds.top, bounds.width, bounds.height);
}

void PlaceFrom(QWidget* widget, const TBounds& bounds, int top) {
  widget->setGeometry(bounds.left, top + bounds.top, bounds.width, bounds.height);
}

// A box of one line of text: Return does not break it, and a pasted text comes in as one line.
class TOneLineBox : public QPlainTextEdit {
 public:
  explicit TOneLineBox(QWidget* parent) : QPlainTextEdit(parent) {
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    document()->setDocumentMargin(1);
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      event->ignore();
      return;
    }
    QPlainTextEdit::keyPressEvent(event);
  }
  void insertFromMimeData(const QMimeData* source) override {
    if (source->hasText()) insertPlainText(source->text().simplified());
  }
};

QPushButton* MakeButton(QWidget* parent, const TButtonInfo& info) {
  QPushButton* button = new QPushButton(QString::fromLatin1(info.caption), parent);
  button->setObjectName(QString::fromLatin1(info.name));
  button->setAutoDefault(false);
  Place(button, info.bounds);
  return button;
}

TRGB ToRGB(const QColor& color) {
  return TRGB{static_cast<uint8_t>(color.red()), static_cast<uint8_t>(color.green()),
              static_cast<uint8_t>(color.blue())};
}

QColor ToQColor(const TRGB& color) {
  return QColor(color.R, color.G, color.B);
}

// Leaving a box by moving to another control counts; the window losing the keyboard or a popup
// opening over the box does not.
bool LeavesForAnotherControl(const QEvent* event) {
  if (event->type() != QEvent::FocusOut) return false;
  const Qt::FocusReason reason = static_cast<const QFocusEvent*>(event)->reason();
  return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

}  // namespace

void TSwatch::Paint(const QColor& color) {
  color_ = color;
  update();
}

void TSwatch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), color_);
}

TControl_Panel::TControl_Panel(QWidget* parent)
    : QWidget(parent),
      plotter_(std::make_unique<TPlotter>()),
      chooseColor_([this](const QColor& initial) -> std::optional<QColor> {
        const QColor chosen = QColorDialog::getColor(initial, this);
        if (!chosen.isValid()) return std::nullopt;
        return chosen;
      }),
      presentError_([this](const QString& text) { presentDetails_(text, QString()); }),
      presentDetails_([this](const QString& text, const QString& details) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), text, QMessageBox::Ok,
                        this);
        if (!details.isEmpty()) box.setInformativeText(details);
        box.exec();
      }),
      endProcess_([](int exitCode) {
        std::fflush(nullptr);
        std::_Exit(exitCode);
      }) {
  setObjectName(QStringLiteral("Control_Panel"));
  setWindowTitle(QStringLiteral("Penumbrix - Control Panel"));
  setFont(PanelFont(kFormFontPixels));
  move(kPanelPosition);
  resize(kPanelOuterSize);  // the frame, once known, is taken off the client area

  CreateLabels();
  CreateEditBoxes();
  CreateButtonsAndSwatches();
  CreateParametersArea();
  CreateDefinitionsSection();
  CreateSurfacesSection();
  SetFocusOrder();
  SetDraw3D();
  InstallKeyboard(*this);
  steering_ = new TViewSteering(*this);
  InstallSteeringKeys(*this);
}

// The helpers that watch the panel (the steering, the scene commands, their history) read it when
// told of a change; they go before its parts, whose closing would tell them of changes.
TControl_Panel::~TControl_Panel() {
  const QObjectList children = this->children();
  for (QObject* child : children) {
    if (!child->isWidgetType()) delete child;
  }
}

void TControl_Panel::SetErrorPresenter(ErrorPresenter presenter) {
  presentError_ = presenter;
  presentDetails_ = [presenter](const QString& text, const QString&) { presenter(text); };
}

void TControl_Panel::SetDetailedErrorPresenter(DetailedErrorPresenter presenter) {
  presentDetails_ = presenter;
  presentError_ = [presenter](const QString& text) { presenter(text, QString()); };
}

void TControl_Panel::CreateLabels() {
  const QFont labelFont = PanelFont(kLabelFontPixels);
  for (size_t i = 0; i < kLabels.size(); ++i) {
    QLabel* label = new QLabel(QString::fromLatin1(kLabels[i].caption), this);
    label->setObjectName(QStringLiteral("Label%1").arg(i + 1));
    label->setFont(labelFont);
    Place(label, kLabels[i].bounds);
    labels[i] = label;
  }
  NarrowToFit(labels);
}

void TControl_Panel::CreateEditBoxes() {
  for (size_t i = 0; i < kEditBoxes.size(); ++i) {
    QLineEdit* edit = new QLineEdit(QString::fromLatin1(kEditBoxes[i].defaultText), this);
    edit->setObjectName(QString::fromLatin1(kEditBoxes[i].name));
    Place(edit, kEditBoxPlaces[i].bounds);
    edit->setCursorPosition(0);
    if (kEditBoxPlaces[i].leavingSetsTopLimit) edit->installEventFilter(this);
    // Without a validator or an input mask, the length limit is the only input a box rejects;
    // the box already holds the cut text when it says so.
    connect(edit, &QLineEdit::inputRejected, this, [this, i] { MarkCut(i); });
    connect(edit, &QLineEdit::textChanged, this,
            [this, i](const QString& text) { ForgetCutOnChange(i, text); });
    if (const std::optional<TBoxKind> kind = BoxKindOf(kEditBoxes[i].field)) {
      WatchBoxReading(edit, *kind, &definitionsScope_);
    }
    editBoxes_[i] = edit;
  }
  EditBox(&TPanelModel::EditY2)->setEnabled(false);  // written only by SetY2
}

void TControl_Panel::CreateButtonsAndSwatches() {
  startButton = MakeButton(this, kStartButton);
  exitButton = MakeButton(this, kExitButton);
  rightColorButton = MakeButton(this, kRightColorButton);
  wrongColorButton = MakeButton(this, kWrongColorButton);
  fitButton = MakeButton(this, kFitButton);
  fitButton->setFocusPolicy(Qt::NoFocus);
  fitButton->setToolTip(
      QStringLiteral("Set the picture window so that the surface fills it, with as much of its "
                     "shadow as leaves the surface large, then draw"));
  connect(fitButton, &QPushButton::clicked, this, &TControl_Panel::Fit);
  connect(startButton, &QPushButton::clicked, this, &TControl_Panel::Plocha);
  connect(exitButton, &QPushButton::clicked, this, &TControl_Panel::Exit);
  connect(rightColorButton, &QPushButton::clicked, this, &TControl_Panel::SetRightColor);
  connect(wrongColorButton, &QPushButton::clicked, this, &TControl_Panel::SetWrongColor);
  swapSidesBox = new QCheckBox(QStringLiteral("Swap sides"), this);
  swapSidesBox->setObjectName(QStringLiteral("SwapSides"));
  swapSidesBox->setToolTip(
      QStringLiteral("Paint the right colour on the side the normals point away from"));
  Place(swapSidesBox, kSwapSidesBounds);
  NarrowToFit(swapSidesBox);
  connect(swapSidesBox, &QCheckBox::toggled, this, &TControl_Panel::SetSwapSides);

  rightSwatch = new TSwatch(this);
  rightSwatch->setObjectName(QStringLiteral("RightImage"));
  Place(rightSwatch, {152, 228, 49, 21});
  wrongSwatch = new TSwatch(this);
  wrongSwatch->setObjectName(QStringLiteral("WrongImage"));
  Place(wrongSwatch, {152, 254, 49, 21});

  gauge = new QProgressBar(this);
  gauge->setObjectName(QStringLiteral("Gauge1"));
  gauge->setRange(0, 100);
  gauge->setValue(0);
  gauge->setAlignment(Qt::AlignCenter);
  Place(gauge, {152, 192, 161, 25});
  gauge->hide();
}

void TControl_Panel::CreateDefinitionsSection() {
  definitionsBox = new QPlainTextEdit(this);
  definitionsBox->setObjectName(QString::fromLatin1(
      kDefinitionsBoxName.data(), static_cast<qsizetype>(kDefinitionsBoxName.size())));
  definitionsBox->setAccessibleName(QStringLiteral("Definitions"));
  definitionsBox->setPlaceholderText(QStringLiteral("a = 1.5\nw = 4 + 2*cos(s)"));
  // Tab moves on, as from every other box; a definition stays on its line.
  definitionsBox->setTabChangesFocus(true);
  definitionsBox->setLineWrapMode(QPlainTextEdit::NoWrap);
  Place(definitionsBox, kDefinitionsBoxBounds);
  // The limits the top limit is computed from may read the definitions.
  definitionsBox->installEventFilter(this);
  connect(definitionsBox, &QPlainTextEdit::textChanged, this,
          &TControl_Panel::OnDefinitionsChanged);

  definitionsLabel = new QLabel(QStringLiteral("Definitions"), this);
  definitionsLabel->setObjectName(QStringLiteral("DefinitionsLabel"));
  definitionsLabel->setFont(labels.front()->font());
  Place(definitionsLabel, kDefinitionsLabelBounds);

  definitionsButton = MakeButton(this, kDefinitionsButton);
  definitionsButton->setCheckable(true);
  definitionsButton->setFocusPolicy(Qt::NoFocus);
  definitionsButton->setToolTip(
      QStringLiteral("Names for constants and parts of the formulas, one a line: a = 1.5"));
  // Opened by the user, the section takes the keyboard.
  connect(definitionsButton, &QPushButton::clicked, this, [this](bool open) {
    ShowDefinitions(open);
    if (open) definitionsBox->setFocus(Qt::OtherFocusReason);
  });
  definitionsBox->hide();
  definitionsLabel->hide();
}

void TControl_Panel::CreateSurfacesSection() {
  surfacesLabel = new QLabel(QStringLiteral("Surfaces"), this);
  surfacesLabel->setObjectName(QStringLiteral("SurfacesLabel"));
  surfacesLabel->setFont(labels.front()->font());

  surfacesList = new QListWidget(this);
  surfacesList->setObjectName(QStringLiteral("SurfacesList"));
  surfacesList->setAccessibleName(QStringLiteral("Surfaces"));
  surfacesList->setSelectionMode(QAbstractItemView::SingleSelection);
  surfacesList->setToolTip(
      QStringLiteral("The boxes edit the selected surface; Space shows or hides it"));
  connect(surfacesList, &QListWidget::currentRowChanged, this, [this](int row) {
    if (!showingSurface_ && row >= 0) SelectSurface(static_cast<size_t>(row));
  });
  connect(surfacesList, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    if (showingSurface_) return;
    const int row = surfacesList->row(item);
    if (row < 0 || static_cast<size_t>(row) >= surfaces_.size()) return;
    bool& visible = surfaces_[static_cast<size_t>(row)].Visible;
    const bool checked = item->checkState() == Qt::Checked;
    if (visible == checked) return;  // its caption changed
    visible = checked;
    emit SurfaceVisibilityChanged();
  });

  const auto makeButton = [this](const char* name, const char* caption) {
    QPushButton* button = new QPushButton(QString::fromLatin1(caption), this);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    return button;
  };
  addSurfaceButton = makeButton("Surface_Add", "Add");
  duplicateSurfaceButton = makeButton("Surface_Duplicate", "Duplicate");
  removeSurfaceButton = makeButton("Surface_Remove", "Remove");
  connect(addSurfaceButton, &QPushButton::clicked, this, &TControl_Panel::AddSurface);
  connect(duplicateSurfaceButton, &QPushButton::clicked, this, &TControl_Panel::DuplicateSurface);
  connect(removeSurfaceButton, &QPushButton::clicked, this, &TControl_Panel::RemoveSurface);

  surfaceNameLabel = new QLabel(QStringLiteral("Name"), this);
  surfaceNameLabel->setObjectName(QStringLiteral("SurfaceNameLabel"));
  surfaceNameBox = new TOneLineBox(this);
  surfaceNameBox->setObjectName(QStringLiteral("SurfaceName"));
  surfaceNameBox->setAccessibleName(QStringLiteral("Surface name"));
  surfaceNameLabel->setBuddy(surfaceNameBox);
  connect(surfaceNameBox, &QPlainTextEdit::textChanged, this, [this] {
    if (showingSurface_) return;
    surfaces_[selected_].Name = surfaceNameBox->toPlainText().toStdString();
    if (QListWidgetItem* item = surfacesList->item(static_cast<int>(selected_))) {
      const bool wasShowing = std::exchange(showingSurface_, true);
      item->setText(SurfaceCaption(selected_));
      showingSurface_ = wasShowing;
    }
  });

  surfacesButton = MakeButton(this, kSurfacesButton);
  surfacesButton->setCheckable(true);
  surfacesButton->setFocusPolicy(Qt::NoFocus);
  surfacesButton->setToolTip(
      QStringLiteral("The surfaces of the scene: which the boxes edit, "
                     "which are drawn"));
  // Opened by the user, the section takes the keyboard.
  connect(surfacesButton, &QPushButton::clicked, this, [this](bool open) {
    ShowSurfaces(open);
    if (open) surfacesList->setFocus(Qt::OtherFocusReason);
  });

  for (QWidget* widget : SurfacesSectionWidgets()) widget->hide();
  PlaceSurfacesSection();
  FillSurfacesList();
}

std::array<QWidget*, 7> TControl_Panel::SurfacesSectionWidgets() const {
  return {surfacesLabel,       surfacesList,     addSurfaceButton, duplicateSurfaceButton,
          removeSurfaceButton, surfaceNameLabel, surfaceNameBox};
}

void TControl_Panel::PlaceSurfacesSection() {
  const int top =
      kFormBottom + kSurfacesSectionGap + (definitionsShown_ ? kDefinitionsSectionHeight : 0);
  PlaceFrom(surfacesLabel, kSurfacesLabelBounds, top);
  PlaceFrom(surfacesList, kSurfacesListBounds, top);
  PlaceFrom(addSurfaceButton, kAddSurfaceBounds, top);
  PlaceFrom(duplicateSurfaceButton, kDuplicateSurfaceBounds, top);
  PlaceFrom(removeSurfaceButton, kRemoveSurfaceBounds, top);
  PlaceFrom(surfaceNameLabel, kSurfaceNameLabelBounds, top);
  PlaceFrom(surfaceNameBox, kSurfaceNameBoxBounds, top);
}

void TControl_Panel::ShowSurfaces(bool shown) {
  surfacesButton->setChecked(shown);
  if (shown == surfacesShown_) return;
  surfacesShown_ = shown;
  for (QWidget* widget : SurfacesSectionWidgets()) widget->setVisible(shown);
  PlaceParametersArea();
  resize(width(), height() + (shown ? kSurfacesSectionHeight : -kSurfacesSectionHeight));
}

// An unnamed surface goes by its place in the scene.
QString TControl_Panel::SurfaceCaption(size_t index) const {
  const std::string& name = surfaces_[index].Name;
  return name.empty() ? QStringLiteral("surface %1").arg(index + 1) : QString::fromStdString(name);
}

void TControl_Panel::FillSurfacesList() {
  const bool wasShowing = std::exchange(showingSurface_, true);
  // The entries are kept and changed rather than made anew, as this may run while the list
  // tells of a change of its current entry.
  const int count = static_cast<int>(surfaces_.size());
  while (surfacesList->count() > count) delete surfacesList->takeItem(surfacesList->count() - 1);
  while (surfacesList->count() < count) {
    QListWidgetItem* item = new QListWidgetItem(surfacesList);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
  }
  for (int i = 0; i < count; ++i) {
    QListWidgetItem* item = surfacesList->item(i);
    const size_t index = static_cast<size_t>(i);
    item->setText(SurfaceCaption(index));
    item->setCheckState(surfaces_[index].Visible ? Qt::Checked : Qt::Unchecked);
  }
  surfacesList->setCurrentRow(static_cast<int>(selected_));
  surfaceNameBox->setPlainText(QString::fromStdString(surfaces_[selected_].Name));
  showingSurface_ = wasShowing;
  EnableSurfaceButtons();
}

void TControl_Panel::EnableSurfaceButtons() {
  const bool room = surfaces_.size() < kMaxSurfaces;
  addSurfaceButton->setEnabled(room);
  duplicateSurfaceButton->setEnabled(room);
  removeSurfaceButton->setEnabled(surfaces_.size() > 1);
}

TRGB& TControl_Panel::RightColorOf(size_t index) {
  return surfaces_[index].RightColor;
}

TRGB& TControl_Panel::WrongColorOf(size_t index) {
  return surfaces_[index].WrongColor;
}

// The colours need no keeping: the colour buttons change the selected surface's own.
void TControl_Panel::StoreShownSurface() {
  for (const TSurfaceBox& box : kSurfaceBoxes) {
    surfaces_[selected_].*box.surfaceField = EditBox(box.panelField)->text().toStdString();
  }
}

void TControl_Panel::ShowSurface(size_t index) {
  selected_ = index;
  for (const TSurfaceBox& box : kSurfaceBoxes) {
    QLineEdit* edit = EditBox(box.panelField);
    edit->setText(QString::fromStdString(surfaces_[index].*box.surfaceField));
    edit->setCursorPosition(0);
  }
  rightSwatch->Paint(ToQColor(RightColorOf(index)));
  wrongSwatch->Paint(ToQColor(WrongColorOf(index)));
  ShowSwapSides();
  FillSurfacesList();
}

// The box shows the selected surface's swap without redrawing.
void TControl_Panel::ShowSwapSides() {
  const QSignalBlocker quiet(swapSidesBox);
  swapSidesBox->setChecked(surfaces_[selected_].SwapSides);
}

void TControl_Panel::SelectSurface(size_t index) {
  if (index >= surfaces_.size() || index == selected_) return;
  StoreShownSurface();
  ShowSurface(index);
}

void TControl_Panel::AddSurface() {
  if (surfaces_.size() >= kMaxSurfaces) return;
  StoreShownSurface();
  surfaces_.emplace_back();
  ShowSurface(surfaces_.size() - 1);
}

// The copy takes every text, the colours, whether it is drawn and whether its sides are swapped,
// but goes by its own place until it is named.
void TControl_Panel::DuplicateSurface() {
  if (surfaces_.size() >= kMaxSurfaces) return;
  StoreShownSurface();
  TSurfaceTexts copy = surfaces_[selected_];
  copy.Name.clear();
  copy.RightColor = RightColorOf(selected_);
  copy.WrongColor = WrongColorOf(selected_);
  surfaces_.push_back(copy);
  ShowSurface(surfaces_.size() - 1);
}

// Removing the first surface makes the next one first, with its colours.
void TControl_Panel::RemoveSurface() {
  if (surfaces_.size() <= 1) return;
  surfaces_.erase(surfaces_.begin() + static_cast<std::ptrdiff_t>(selected_));
  ShowSurface(std::min(selected_, surfaces_.size() - 1));
}

void TControl_Panel::SetFocusOrder() {
  std::array<QWidget*, kFocusStops> order{};
  for (size_t i = 0; i < kEditBoxes.size(); ++i) order[kEditBoxPlaces[i].tabOrder] = editBoxes_[i];
  order[kStartButton.tabOrder] = startButton;
  order[kExitButton.tabOrder] = exitButton;
  order[kRightColorButton.tabOrder] = rightColorButton;
  order[kWrongColorButton.tabOrder] = wrongColorButton;
  for (size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
  QWidget::setTabOrder(order.back(), swapSidesBox);
  // The definitions follow the formulas; while the section is closed, Tab passes them by.
  QWidget::setTabOrder(EditBox(&TPanelModel::EditRovZ), definitionsBox);
  // The surfaces' controls follow the definitions in the order they are placed.
  QWidget::setTabOrder(definitionsBox, surfacesList);
  QWidget::setTabOrder(surfacesList, addSurfaceButton);
  QWidget::setTabOrder(addSurfaceButton, duplicateSurfaceButton);
  QWidget::setTabOrder(duplicateSurfaceButton, removeSurfaceButton);
  QWidget::setTabOrder(removeSurfaceButton, surfaceNameBox);
  startButton->setFocus();
}

// The area follows the definitions' text; it is created first, as the text may change while the
// sections are built.
void TControl_Panel::CreateParametersArea() {
  parametersArea = new TParametersArea(this);
  parametersArea->hide();
  connect(parametersArea, &TParametersArea::RowsChanged, this,
          &TControl_Panel::OnParameterRowsChanged);
  connect(parametersArea, &TParametersArea::SliderMoved, this, &TControl_Panel::SetParameterValue);
  connect(parametersArea, &TParametersArea::ValueTyped, this, &TControl_Panel::SetParameterText);
}

// Below every section that is open, with the gap the sections keep between them.
int TControl_Panel::ParametersAreaHeight() const {
  const int rows = parametersArea->RowCount();
  return rows == 0 ? 0 : kSurfacesSectionGap + rows * TParametersArea::kRowHeight;
}

void TControl_Panel::PlaceParametersArea() {
  const int top = kFormBottom + kSurfacesSectionGap +
                  (definitionsShown_ ? kDefinitionsSectionHeight : 0) +
                  (surfacesShown_ ? kSurfacesSectionHeight : 0);
  parametersArea->setGeometry(0, top, width(),
                              parametersArea->RowCount() * TParametersArea::kRowHeight);
}

void TControl_Panel::OnParameterRowsChanged() {
  PlaceParametersArea();
  parametersArea->setVisible(parametersArea->RowCount() > 0);
  const int height = ParametersAreaHeight();
  resize(width(), this->height() + height - std::exchange(parametersHeight_, height));
}

// The limits may read the parameter, so the top limit follows, as on leaving the definitions.
void TControl_Panel::UseDefinitions(const std::string& text) {
  if (text == DefinitionsText()) return;
  definitionsBox->setPlainText(QString::fromStdString(text));
  SetY2();
  steering_->RequestRun();
}

void TControl_Panel::SetParameterValue(const QString& name, double value) {
  if (auto text = WithParameterValue(DefinitionsText(), name.toStdString(), value))
    UseDefinitions(*text);
}

// The text is written as typed, as --set writes it, where it reads as a number or a constant
// formula.
void TControl_Panel::SetParameterText(const QString& name, const QString& text) {
  const std::string typed = text.trimmed().toStdString();
  if (std::string problem = MalformedValueText(typed, TBoxKind::Number, &definitionsScope_);
      !problem.empty()) {
    viewWindow_->ShowStatus(QString::fromStdString(problem));
    return;
  }
  const double value = ReadBox(typed, TBoxKind::Number, &definitionsScope_).value;
  if (auto definitions = WithDefinitionValue(DefinitionsText(), name.toStdString(), typed, value))
    UseDefinitions(*definitions);
}

QLineEdit* TControl_Panel::EditBox(std::string TPanelModel::*field) const {
  return editBoxes_.at(EditBoxIndex(field));
}

bool TControl_Panel::WriteBox(std::string TPanelModel::*field, const std::string& text) {
  QLineEdit* box = EditBox(field);
  const QString shown = QString::fromStdString(text);
  if (box->text() == shown) return false;
  box->setText(shown);
  box->setCursorPosition(0);
  return true;
}

bool TControl_Panel::SetPictureWindow(const TPictureWindowTexts& limits) {
  bool changed = false;
  for (const auto& [field, text] :
       {std::pair{&TPanelModel::EditX1, &limits.x1}, std::pair{&TPanelModel::EditX2, &limits.x2},
        std::pair{&TPanelModel::EditY1, &limits.y1}}) {
    changed = WriteBox(field, *text) || changed;
  }
  if (changed) SetY2();
  return changed;
}

// Shown on a box whose input was cut at its length limit, and when Start finds such a box.
QString TControl_Panel::CutTextWarning(size_t box) const {
  return QStringLiteral(
             "The text of \"%1\" is longer than %2 characters and was cut; edit it "
             "before Start.")
      .arg(QString::fromLatin1(kEditBoxes[box].meaning))
      .arg(editBoxes_[box]->maxLength());
}

// A cut is told at once beside the box and stays in its tooltip while the box holds the cut text.
void TControl_Panel::MarkCut(size_t box) {
  QLineEdit* edit = editBoxes_[box];
  cutTexts_[box] = edit->text();
  const QString warning = CutTextWarning(box);
  edit->setToolTip(warning);
  QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())), warning, edit);
}

void TControl_Panel::ForgetCutOnChange(size_t box, const QString& text) {
  if (!cutTexts_[box] || text == *cutTexts_[box]) return;
  cutTexts_[box].reset();
  editBoxes_[box]->setToolTip(QString());
}

bool TControl_Panel::IsCut(std::string TPanelModel::*field) const {
  return cutTexts_.at(EditBoxIndex(field)).has_value();
}

std::optional<size_t> TControl_Panel::FirstCutBox() const {
  for (size_t i = 0; i < cutTexts_.size(); ++i) {
    if (cutTexts_[i]) return i;
  }
  return std::nullopt;
}

TPanelModel TControl_Panel::ReadPanel() const {
  TPanelModel panel;
  for (size_t i = 0; i < kEditBoxes.size(); ++i) {
    panel.*kEditBoxes[i].field = editBoxes_[i]->text().toStdString();
  }
  panel.Definitions = DefinitionsText();
  std::vector<TSurfaceTexts> surfaces = surfaces_;
  for (const TSurfaceBox& box : kSurfaceBoxes) {
    surfaces[selected_].*box.surfaceField = panel.*box.panelField;
  }
  for (const TSurfaceBox& box : kSurfaceBoxes) {
    panel.*box.panelField = surfaces.front().*box.surfaceField;
  }
  panel.SurfaceName = surfaces.front().Name;
  panel.SurfaceVisible = surfaces.front().Visible;
  panel.SurfaceSwapSides = surfaces.front().SwapSides;
  panel.SurfaceColourBy = surfaces.front().ColourBy;
  panel.MoreSurfaces.assign(surfaces.begin() + 1, surfaces.end());
  return panel;
}

void TControl_Panel::SetColors(TRGB right, TRGB wrong,
                               const std::optional<std::array<TRGB, 2>>& floor) {
  surfaces_.front().RightColor = right;
  surfaces_.front().WrongColor = wrong;
  floorColors_ = floor;
  rightSwatch->Paint(ToQColor(RightColorOf(selected_)));
  wrongSwatch->Paint(ToQColor(WrongColorOf(selected_)));
}

TScene TControl_Panel::SceneToDraw() const {
  TScene scene;
  scene.Panel = ReadPanel();
  scene.RightColor = RightColor();
  scene.WrongColor = WrongColor();
  scene.FloorColors = floorColors_;
  scene.Paint = plotter_->PaintMode();
  scene.GridLines = plotter_->GridLines();
  scene.ColourBars = colourBars_;
  scene.Annotations = annotations_;
  return scene;
}

void TControl_Panel::KeepAnnotations(const TScene& scene) {
  annotations_ = scene.Annotations;
}

void TControl_Panel::SetAnnotations(const TAnnotations& annotations) {
  annotations_ = annotations;
  if (plotter_->QuadCount > 0) Plocha();
  emit AnnotationsChanged();
}

void TControl_Panel::SetOtherSurfaces(const TPanelModel& scene) {
  surfaces_.assign(1, FirstSurfaceOf(scene, RightColor(), WrongColor()));
  surfaces_.insert(surfaces_.end(), scene.MoreSurfaces.begin(), scene.MoreSurfaces.end());
  if (surfaces_.size() > kMaxSurfaces) surfaces_.resize(kMaxSurfaces);
  selected_ = 0;
  rightSwatch->Paint(ToQColor(RightColor()));
  wrongSwatch->Paint(ToQColor(WrongColor()));
  ShowSwapSides();
  FillSurfacesList();
  if (surfaces_.size() > 1) ShowSurfaces(true);
}

// The text as typed: the lines joined by line feeds, and no character replaced by another.
std::string TControl_Panel::DefinitionsText() const {
  return definitionsBox->document()
      ->toRawText()
      .replace(QChar::ParagraphSeparator, QLatin1Char('\n'))
      .toStdString();
}

void TControl_Panel::SetDefinitions(const QString& text) {
  definitionsBox->setPlainText(text);
  if (!DefinitionLines(DefinitionsText()).empty()) ShowDefinitions(true);
}

void TControl_Panel::ShowDefinitions(bool shown) {
  definitionsButton->setChecked(shown);
  if (shown == definitionsShown_) return;
  definitionsShown_ = shown;
  definitionsBox->setVisible(shown);
  definitionsLabel->setVisible(shown);
  PlaceSurfacesSection();
  PlaceParametersArea();
  resize(width(), height() + (shown ? kDefinitionsSectionHeight : -kDefinitionsSectionHeight));
}

// The value boxes are marked again as they read the new definitions, and the button counts them.
void TControl_Panel::OnDefinitionsChanged() {
  const std::string text = DefinitionsText();
  ReadDefinitions(text, definitionsScope_);
  parametersArea->ShowParameters(ReadParameters(text));
  for (size_t i = 0; i < kEditBoxes.size(); ++i) {
    if (const std::optional<TBoxKind> kind = BoxKindOf(kEditBoxes[i].field)) {
      MarkBoxReading(editBoxes_[i], *kind, &definitionsScope_);
    }
  }
  const size_t count = DefinitionLines(text).size();
  const QString caption = QString::fromLatin1(kDefinitionsButton.caption);
  definitionsButton->setText(count == 0 ? caption
                                        : QStringLiteral("%1 (%2)").arg(caption).arg(count));
}

void TControl_Panel::SetDraw3D() {
  viewWindow_ = std::make_unique<TViewWindow>(plotter_->Draw3D, plotter_->Pool);
  viewWindow_->ResizeCanvasArea(QSize(kClientWidth, kClientHeight));
  // The canvas is a little larger than the client area and starts above and left of its corner,
  // so a thin margin of the picture stays hidden.
  viewWindow_->canvasView->move(-kCanvasInset, -kCanvasInset);
  viewWindow_->move(kViewWindowPosition);
  viewWindow_->setWindowTitle(QStringLiteral("Penumbrix"));
  viewWindow_->SetErrorPresenter([this](const QString& text) { presentError_(text); });
  // The run's threads, unless a save comes while a run lets events through and holds them.
  viewWindow_->SetEncodingBands([this, inOrder = TSequentialBands{}]() -> const TBandRunner& {
    if (plotter_->IsRunning()) return inOrder;
    return plotter_->Pool;
  });
  // The picture follows the window's size; once a surface has been drawn it is drawn again.
  pictureSize_ = new TPictureSizeFollower(
      *plotter_, *viewWindow_,
      [this] {
        KeepFramingOnResize();
        if (plotter_->QuadCount > 0) Plocha();
      },
      [this](const QString& text) { presentError_(text); });
  viewWindow_->show();

  rightSwatch->Paint(ToQColor(RightColor()));
  wrongSwatch->Paint(ToQColor(WrongColor()));
}

// A cut limit is no limit the user gave; the top limit waits until the box is edited again.
bool TControl_Panel::TopLimitSourceIsCut() const {
  return std::any_of(kTopLimitSources.begin(), kTopLimitSources.end(),
                     [this](auto field) { return IsCut(field); });
}

void TControl_Panel::SetY2() {
  if (TopLimitSourceIsCut()) return;
  TPanelModel panel = ReadPanel();
  try {
    const QSize area = viewWindow_->CanvasAreaSize();
    plotter_->SetY2(panel, area.width(), area.height());
  } catch (const FloatingPointFault& fault) {
    // Shown as the user leaves a box; the focus goes where the user sent it.
    PresentRunError(BoxFaultError(fault, panel, kTopLimitReadings, nullptr));
    return;
  }
  EditBox(&TPanelModel::EditY2)->setText(QString::fromStdString(panel.EditY2));
}

void TControl_Panel::KeepFramingOnResize() {
  if (TopLimitSourceIsCut()) return;
  TPanelModel panel = ReadPanel();
  const QSize area = viewWindow_->CanvasAreaSize();
  framing_.Frame(panel, area.width(), area.height());
  for (const auto field : kTopLimitSources) WriteBox(field, panel.*field);
  SetY2();
  framing_.Written(ReadPanel());
}

// The limits as they were, the top one too, so that the framing knows those it wrote and frames
// its reference anew where the size has changed since.
void TControl_Panel::RestoreFraming(const TResizeFraming& framing, const TPanelModel& limits,
                                    QSize framedAt) {
  for (const auto field :
       {&TPanelModel::EditX1, &TPanelModel::EditX2, &TPanelModel::EditY1, &TPanelModel::EditY2}) {
    WriteBox(field, limits.*field);
  }
  framing_ = framing;
  if (viewWindow_->CanvasAreaSize() != framedAt) KeepFramingOnResize();
}

std::optional<QColor> TControl_Panel::PickColor() {
  const std::optional<QColor> chosen = chooseColor_(dialogColor_);
  if (chosen) dialogColor_ = *chosen;
  return chosen;
}

void TControl_Panel::SetRightColor() {
  const std::optional<QColor> chosen = PickColor();
  if (!chosen) return;
  RightColorOf(selected_) = ToRGB(*chosen);
  if (selected_ == 0) sceneInRun_.RightColor = ToRGB(*chosen);
  rightSwatch->Paint(*chosen);
  RedrawLive();
}

void TControl_Panel::SetWrongColor() {
  const std::optional<QColor> chosen = PickColor();
  if (!chosen) return;
  WrongColorOf(selected_) = ToRGB(*chosen);
  if (selected_ == 0) sceneInRun_.WrongColor = ToRGB(*chosen);
  wrongSwatch->Paint(*chosen);
  RedrawLive();
}

void TControl_Panel::RedrawLive() {
  if (plotter_->IsRunning() || viewWindow_->canvasView->HasFinishedPicture()) {
    steering_->RequestRun();
  }
}

// As a colour is, the first surface's swap is painted with by a run that has not yet painted.
void TControl_Panel::SetSwapSides(bool swapped) {
  surfaces_[selected_].SwapSides = swapped;
  if (selected_ == 0) sceneInRun_.Panel.SurfaceSwapSides = swapped;
  if (plotter_->QuadCount > 0) Plocha();
}

void TControl_Panel::SetSelectedColourBy(const TColourBy& colourBy) {
  surfaces_[selected_].ColourBy = colourBy;
  if (plotter_->QuadCount > 0) Plocha();
}

void TControl_Panel::SetColourBars(bool shown) {
  colourBars_ = shown;
}

void TControl_Panel::Exit() {
  viewWindow_->hide();
  endProcess_(0);
}

// The run dispatches pending events; a Start or Fit among them is ignored. A box whose text was
// cut is shown instead of running: in the error box, or in the status line while steering.
bool TControl_Panel::ReadyToRun(TRunKind kind) {
  if (plotter_->IsRunning()) return false;
  if (const std::optional<size_t> cut = FirstCutBox()) {
    PresentFailure(kind, CutTextWarning(*cut));
    return false;
  }
  return true;
}

void TControl_Panel::PresentFailure(TRunKind kind, const QString& text) {
  if (kind == TRunKind::Steering) {
    viewWindow_->ShowStatus(text);
  } else {
    presentError_(text);
  }
}

bool TControl_Panel::RunWithHost(TRunKind kind, const std::function<void(RunHost&)>& work) {
  TGuiRunHost host(
      *gauge, *viewWindow_, [this](const QString& text) { presentError_(text); },
      repaintInterval_.value_or(DisplayFrameInterval(*viewWindow_)), kind);
  host.SetDetailsPresenter([this](const TRunError& error) { ShowRunError(error); });
  // With antialiasing the view shows the averaged picture, so each frame averages what is painted.
  host.SetBeforeRepaint([this] { plotter_->AveragePicture(); });
  std::optional<std::string> escaped;
  try {
    work(host);
  } catch (const std::exception& fault) {
    // The run reports its own arithmetic faults; anything else that escapes it is shown in the
    // same way rather than let through the event loop.
    escaped = fault.what();
  }
  if (escaped) host.showError(*escaped);
  // However the run ended, the screen shows what it left: its picture, or the last one dimmed.
  host.ShowNow();
  emit RunEnded();
  return !escaped && !host.ToldAnError();
}

void TControl_Panel::PresentRunError(const TRunError& error) {
  const QString details =
      HasDetails(error) ? QString::fromStdString(FormatRunError(error)) : QString();
  presentDetails_(QString::fromStdString(error.message), details);
}

void TControl_Panel::ShowRunError(const TRunError& error) {
  PresentRunError(error);
  FocusBoxAtFault(error);
}

// The top limit's box is written only by SetY2 and takes no focus. A surface's box is shown
// with the surface selected, in the surfaces' section.
void TControl_Panel::FocusBoxAtFault(const TRunError& error) {
  if (error.box == kDefinitionsBoxName) return FocusDefinitionAtFault(error);
  if (error.surface > 0 && error.surface <= surfaces_.size() && !error.box.empty()) {
    ShowSurfaces(true);
    SelectSurface(error.surface - 1);
  }
  for (size_t i = 0; i < kEditBoxes.size(); ++i) {
    QLineEdit* box = editBoxes_[i];
    if (error.box != kEditBoxes[i].name || !box->isEnabled()) continue;
    activateWindow();
    box->setFocus(Qt::OtherFocusReason);
    if (error.column > 0) box->setCursorPosition(error.column - 1);
    return;
  }
}

// The section opens, and the cursor stands on the definition's line, at the column where it
// knows one.
void TControl_Panel::FocusDefinitionAtFault(const TRunError& error) {
  ShowDefinitions(true);
  activateWindow();
  definitionsBox->setFocus(Qt::OtherFocusReason);
  const QTextBlock line = definitionsBox->document()->findBlockByNumber(error.line - 1);
  if (!line.isValid()) return;
  QTextCursor cursor(line);
  cursor.setPosition(line.position() + std::clamp(error.column - 1, 0, line.length() - 1));
  definitionsBox->setTextCursor(cursor);
}

void TControl_Panel::Plocha() {
  RunOnPanel(TRunKind::Start);
}

void TControl_Panel::PlochaWhileSteering() {
  RunOnPanel(TRunKind::Steering);
}

void TControl_Panel::RunOnPanel(TRunKind kind) {
  if (!ReadyToRun(kind)) return;
  sceneInRun_ = SceneToDraw();
  RunWithHost(kind, [this](RunHost& host) { plotter_->Plocha(sceneInRun_, host); });
}

// Fit then draws, so that the user sees what the new limits show.
void TControl_Panel::Fit() {
  if (!ReadyToRun(TRunKind::Start)) return;
  const TScene scene = SceneToDraw();
  TPanelModel panel = scene.Panel;
  bool fitted = false;
  RunWithHost(TRunKind::Start, [this, &scene, &panel, &fitted](RunHost& host) {
    const QSize area = viewWindow_->CanvasAreaSize();
    fitted =
        FitPictureWindow(*plotter_, panel, area.width(), area.height(), host, FitRoomOf(scene));
  });
  if (!fitted) return;
  for (const auto field :
       {&TPanelModel::EditX1, &TPanelModel::EditX2, &TPanelModel::EditY1, &TPanelModel::EditY2}) {
    QLineEdit* box = EditBox(field);
    box->setText(QString::fromStdString(panel.*field));
    box->setCursorPosition(0);
  }
  Plocha();
}

void TControl_Panel::StartFromKeyboard() {
  if (plotter_->IsRunning()) return;
  const QWidget* focused = focusWidget();
  if (focused == definitionsBox) SetY2();
  for (size_t i = 0; i < kEditBoxes.size(); ++i) {
    if (editBoxes_[i] == focused && kEditBoxPlaces[i].leavingSetsTopLimit) SetY2();
  }
  Plocha();
}

bool TControl_Panel::eventFilter(QObject* watched, QEvent* event) {
  if (LeavesForAnotherControl(event)) SetY2();
  return QWidget::eventFilter(watched, event);
}

// The form gives the outer size, frame included; the frame is known only once a window manager
// has framed the window, and then comes off the client area. Without a frame, client = outer.
void TControl_Panel::FitOuterSize() {
  if (outerSizeFitted_) return;
  const QSize frame = frameGeometry().size() - geometry().size();
  if (frame.width() <= 0 && frame.height() <= 0) return;
  outerSizeFitted_ = true;
  resize(OuterSize() - frame);
}

QSize TControl_Panel::OuterSize() const {
  return kPanelOuterSize +
         QSize(0, (definitionsShown_ ? kDefinitionsSectionHeight : 0) +
                      (surfacesShown_ ? kSurfacesSectionHeight : 0) + ParametersAreaHeight());
}

void TControl_Panel::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  FitOuterSize();
}

void TControl_Panel::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  FitOuterSize();
}

void TControl_Panel::closeEvent(QCloseEvent* event) {
  viewWindow_->hide();
  // Closing the main window ends the program; in the middle of a run it ends it at once.
  if (plotter_->IsRunning()) endProcess_(0);
  event->accept();
}
