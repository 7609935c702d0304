#include "control_panel.h"

#include <QCloseEvent>
#include <QColorDialog>
#include <QFocusEvent>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "base/fp_fault.h"
#include "gui_run_host.h"
#include "run/plotter.h"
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

struct TEditBounds {
  const char* name;
  TBounds bounds;
};

constexpr std::array<TEditBounds, 17> kEditBounds{{
    {"EditRovX", {53, 7, 312, 21}},
    {"EditRovY", {53, 33, 312, 21}},
    {"EditRovZ", {53, 59, 312, 21}},
    {"EditAlfaView", {98, 105, 39, 21}},
    {"EditBetaView", {98, 131, 39, 21}},
    {"EditD", {98, 157, 39, 21}},
    {"EditAlfaLight", {98, 202, 39, 21}},
    {"EditBetaLight", {98, 228, 39, 21}},
    {"EditSegm", {98, 254, 39, 21}},
    {"EditX1", {163, 105, 39, 21}},
    {"EditX2", {209, 105, 39, 21}},
    {"EditY1", {163, 131, 39, 21}},
    {"EditY2", {209, 131, 39, 21}},
    {"EditBoundR1", {280, 105, 39, 21}},
    {"EditBoundR2", {326, 105, 39, 21}},
    {"EditBoundS1", {280, 131, 39, 21}},
    {"EditBoundS2", {326, 131, 39, 21}},
}};

constexpr QPoint kPanelPosition{6, 43};
constexpr QSize kPanelOuterSize{400, 309};
constexpr QPoint kViewWindowPosition{410, 30};
constexpr QSize kViewClientSize{500, 350};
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

// The form's captions were measured in its own face; where the face standing in for it is wider,
// all captions are narrowed alike to the widths the form gives them rather than cut off.
void NarrowToFit(const std::array<QLabel*, 17>& labels) {
  QFont font = labels.front()->font();
  int stretch = QFont::Unstretched;
  while (!CaptionsFit(labels, font) && stretch > QFont::UltraCondensed) font.setStretch(--stretch);
  for (QLabel* label : labels) label->setFont(font);
}

void Place(QWidget* widget, const TBounds& bounds) {
  widget->setGeometry(bounds.left, bounds.top, bounds.width, bounds.height);
}

const TBounds& EditBoundsOf(const char* name) {
  for (const TEditBounds& edit : kEditBounds) {
    if (std::strcmp(edit.name, name) == 0) return edit.bounds;
  }
  std::abort();  // every edit box of the model has a place on the form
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
      presentError_([this](const QString& text) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), text, QMessageBox::Ok,
                        this);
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
  SetFocusOrder();
  SetDraw3D();
}

TControl_Panel::~TControl_Panel() = default;

void TControl_Panel::CreateLabels() {
  const QFont labelFont = PanelFont(kLabelFontPixels);
  for (size_t i = 0; i < kLabels.size(); ++i) {
    QLabel* label = new QLabel(QString::fromLatin1(kLabels[i].caption), this);
    label->setObjectName(QStringLiteral("Label%1").arg(i + 1));
    label->setFont(labelFont);
    Place(label, kLabels[i].bounds);
    Labels[i] = label;
  }
  NarrowToFit(Labels);
}

void TControl_Panel::CreateEditBoxes() {
  const TPanelModel defaults;
  for (size_t i = 0; i < EditBoxes().size(); ++i) {
    const TEditBoxInfo& info = EditBoxes()[i];
    QLineEdit* edit = new QLineEdit(QString::fromStdString(defaults.*info.field), this);
    edit->setObjectName(QString::fromLatin1(info.name));
    Place(edit, EditBoundsOf(info.name));
    edit->setCursorPosition(0);
    editBoxes_[i] = edit;
  }
  EditRovX = EditBox("EditRovX");
  EditRovY = EditBox("EditRovY");
  EditRovZ = EditBox("EditRovZ");
  EditAlfaView = EditBox("EditAlfaView");
  EditBetaView = EditBox("EditBetaView");
  EditD = EditBox("EditD");
  EditAlfaLight = EditBox("EditAlfaLight");
  EditBetaLight = EditBox("EditBetaLight");
  EditSegm = EditBox("EditSegm");
  EditX1 = EditBox("EditX1");
  EditX2 = EditBox("EditX2");
  EditY1 = EditBox("EditY1");
  EditY2 = EditBox("EditY2");
  EditBoundR1 = EditBox("EditBoundR1");
  EditBoundR2 = EditBox("EditBoundR2");
  EditBoundS1 = EditBox("EditBoundS1");
  EditBoundS2 = EditBox("EditBoundS2");

  EditY2->setEnabled(false);  // written only by SetY2
  for (QLineEdit* edit : {EditX1, EditX2, EditY1, EditBoundR1}) edit->installEventFilter(this);
}

void TControl_Panel::CreateButtonsAndSwatches() {
  const auto makeButton = [this](const char* name, const char* caption, const TBounds& bounds) {
    QPushButton* button = new QPushButton(QString::fromLatin1(caption), this);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    Place(button, bounds);
    return button;
  };
  Start_Button = makeButton("Start_Button", "Start", {326, 228, 39, 20});
  Exit_Button = makeButton("Exit_Button", "Exit", {326, 254, 39, 20});
  Button1 = makeButton("Button1", "Right Color", {200, 228, 113, 21});
  Button2 = makeButton("Button2", "Wrong Color", {200, 254, 113, 21});
  connect(Start_Button, &QPushButton::clicked, this, &TControl_Panel::Plocha);
  connect(Exit_Button, &QPushButton::clicked, this, &TControl_Panel::Exit);
  connect(Button1, &QPushButton::clicked, this, &TControl_Panel::SetRightColor);
  connect(Button2, &QPushButton::clicked, this, &TControl_Panel::SetWrongColor);

  RightImage = new TSwatch(this);
  RightImage->setObjectName(QStringLiteral("RightImage"));
  Place(RightImage, {152, 228, 49, 21});
  WrongImage = new TSwatch(this);
  WrongImage->setObjectName(QStringLiteral("WrongImage"));
  Place(WrongImage, {152, 254, 49, 21});

  Gauge1 = new QProgressBar(this);
  Gauge1->setObjectName(QStringLiteral("Gauge1"));
  Gauge1->setRange(0, 100);
  Gauge1->setValue(0);
  Gauge1->setAlignment(Qt::AlignCenter);
  Place(Gauge1, {152, 192, 161, 25});
  Gauge1->hide();
}

void TControl_Panel::SetFocusOrder() {
  const std::array<QWidget*, 21> order{
      Start_Button,  EditX1,      EditX2,      EditY1,   EditY2,       Exit_Button,  EditBoundR1,
      EditBoundR2,   EditBoundS1, EditBoundS2, EditRovX, EditAlfaView, EditBetaView, EditAlfaLight,
      EditBetaLight, EditSegm,    EditRovY,    EditRovZ, EditD,        Button1,      Button2};
  for (size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
  Start_Button->setFocus();
}

QLineEdit* TControl_Panel::EditBox(const char* name) const {
  for (size_t i = 0; i < EditBoxes().size(); ++i) {
    if (std::strcmp(EditBoxes()[i].name, name) == 0) return editBoxes_[i];
  }
  std::abort();  // the form names only boxes of the model
}

TPanelModel TControl_Panel::ReadPanel() const {
  TPanelModel panel;
  for (size_t i = 0; i < EditBoxes().size(); ++i) {
    panel.*EditBoxes()[i].field = editBoxes_[i]->text().toStdString();
  }
  return panel;
}

void TControl_Panel::SetDraw3D() {
  draw3d_ = std::make_unique<TViewWindow>(plotter_->Draw3D);
  draw3d_->resize(kViewClientSize);
  // The canvas is 5 pixels wider and taller than the client area and starts 2 pixels above and
  // left of its corner, so a thin margin of the picture stays hidden.
  draw3d_->Image->move(-2, -2);
  draw3d_->move(kViewWindowPosition);
  draw3d_->setWindowTitle(QStringLiteral("Penumbrix"));
  draw3d_->SetErrorPresenter([this](const QString& text) { presentError_(text); });
  draw3d_->show();

  plotter_->RightColor = TRGB{200, 200, 255};
  RightImage->Paint(ToQColor(plotter_->RightColor));
  plotter_->WrongColor = TRGB{255, 255, 200};
  WrongImage->Paint(ToQColor(plotter_->WrongColor));
}

void TControl_Panel::SetY2() {
  TPanelModel panel = ReadPanel();
  try {
    panel.SetY2(plotter_->Draw3D, draw3d_->width(), draw3d_->height());
  } catch (const FloatingPointFault& fault) {
    presentError_(QString::fromUtf8(fault.what()));
    return;
  }
  EditY2->setText(QString::fromStdString(panel.EditY2));
}

std::optional<QColor> TControl_Panel::PickColor() {
  const std::optional<QColor> chosen = chooseColor_(dialogColor_);
  if (chosen) dialogColor_ = *chosen;
  return chosen;
}

void TControl_Panel::SetRightColor() {
  const std::optional<QColor> chosen = PickColor();
  if (!chosen) return;
  plotter_->RightColor = ToRGB(*chosen);
  RightImage->Paint(*chosen);
}

void TControl_Panel::SetWrongColor() {
  const std::optional<QColor> chosen = PickColor();
  if (!chosen) return;
  plotter_->WrongColor = ToRGB(*chosen);
  WrongImage->Paint(*chosen);
}

void TControl_Panel::Exit() {
  draw3d_->hide();
  endProcess_(0);
}

void TControl_Panel::Plocha() {
  // The run dispatches pending events during the floor pass; a Start among them is ignored.
  if (plotter_->IsRunning()) return;
  const TPanelModel panel = ReadPanel();
  TGuiRunHost host(*Gauge1, *draw3d_, [this](const QString& text) { presentError_(text); });
  try {
    plotter_->Plocha(panel, host);
  } catch (const std::exception& fault) {
    // The run reports its own arithmetic faults; anything else that escapes it is shown in the
    // same box rather than let through the event loop.
    presentError_(QString::fromUtf8(fault.what()));
  }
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
  resize(kPanelOuterSize - frame);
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
  draw3d_->hide();
  // Closing the main window ends the program; in the middle of a run it ends it at once.
  if (plotter_->IsRunning()) endProcess_(0);
  event->accept();
}
