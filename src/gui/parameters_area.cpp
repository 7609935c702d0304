/*
 * Shows parameters as rows of controls and converts between slider positions and values.
 * ShowParameters keeps the rows when the names and their order are unchanged and rebuilds them
 * otherwise; either way ShowRow fills in the values. parameters_ and rows_ run in parallel, and
 * the controls' handlers look both up by row index when they fire. What the user moves or types
 * goes out as a signal, while parameters_ changes only through ShowParameters.
 */
#include "parameters_area.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <algorithm>
#include <cmath>

#include "base/decimal.h"
#include "steering_keys.h"

namespace {

// Where a row's controls stand, from the row's top: the name in the column of the form's
// labels, the slider and the value box where the boxes are, the range after them.
constexpr QRect kNameBounds{7, 2, 86, 20};
constexpr QRect kSliderBounds{98, 2, 150, 20};
constexpr QRect kValueBounds{252, 2, 60, 20};
constexpr QRect kRangeBounds{316, 2, 80, 20};

QRect InRow(const QRect& bounds, int row) {
  return bounds.translated(0, row * TParametersArea::kRowHeight);
}

QString Number(double value) {
  return QString::fromStdString(FormatShortest(value));
}

QString RangeText(const TParameter& parameter) {
  QString text = Number(parameter.from) + QStringLiteral(" .. ") + Number(parameter.to);
  if (parameter.step) text += QStringLiteral(" step ") + Number(*parameter.step);
  return text;
}

// The decimals that tell apart two values this far from each other.
int DecimalsFor(double spacing) {
  constexpr int kMostDecimals = 15;
  // Written as a negation so that NaN takes this branch too, before the logarithm is reached.
  if (!(spacing > 0)) return kMostDecimals;
  // The 1e-9 keeps a tiny error in the logarithm from adding a decimal. A spacing of 0.003 gives
  // 2.52, so 3 decimals; a spacing of 20 gives -1.3, which is clamped to 0.
  return std::clamp(static_cast<int>(std::ceil(-std::log10(spacing) - 1e-9)), 0, kMostDecimals);
}

}  // namespace

int SliderPositions(const TParameter& parameter) {
  const double span = parameter.to - parameter.from;
  // An empty or reversed range still gets one position, so callers can divide by the result.
  if (!(span > 0)) return 1;
  if (parameter.step && *parameter.step > 0) {
    // The count is rounded because the quotient may miss a whole number slightly: 0 to 1 in steps
    // of 0.1 gives 10. A step more than twice the span rounds to 0 and falls through to
    // kSliderPositions.
    const double steps = std::round(span / *parameter.step);
    if (steps >= 1 && steps <= kMostSliderPositions) return static_cast<int>(steps);
  }
  return kSliderPositions;
}

double SliderValue(const TParameter& parameter, int position) {
  const int positions = SliderPositions(parameter);
  // The two ends return the limits themselves, so rounding can't move them.
  if (position <= 0) return parameter.from;
  if (position >= positions) return parameter.to;
  const double span = parameter.to - parameter.from;
  const double spacing = span / positions;
  const double scale = std::pow(10.0, DecimalsFor(spacing));
  const double exact = parameter.from + span * position / positions;
  // For 0 to 3 without a step the spacing is 0.003 and the scale 1000, so position 501 gives
  // 1.503.
  return std::round(exact * scale) / scale;
}

int SliderPosition(const TParameter& parameter, double value) {
  const int positions = SliderPositions(parameter);
  const double span = parameter.to - parameter.from;
  if (!(span > 0)) return 0;
  const double position = std::round((value - parameter.from) / span * positions);
  // Clamped while still a double, since converting one too large for an int is undefined. A value
  // of 7 over 0 to 5 without a step gives 1400, held to 1000.
  return static_cast<int>(std::clamp(position, 0.0, static_cast<double>(positions)));
}

TParametersArea::TParametersArea(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ParametersArea"));
}

void TParametersArea::ShowParameters(const std::vector<TParameter>& parameters) {
  // Must be compared before the next line overwrites parameters_, which holds the names the
  // present rows were made for.
  const bool sameRows = HoldsTheSameNames(parameters);
  parameters_ = parameters;
  if (!sameRows) return RebuildRows();
  for (size_t i = 0; i < rows_.size(); ++i) ShowRow(i);
}

bool TParametersArea::HoldsTheSameNames(const std::vector<TParameter>& parameters) const {
  return std::equal(parameters.begin(), parameters.end(), parameters_.begin(), parameters_.end(),
                    [](const TParameter& a, const TParameter& b) { return a.name == b.name; });
}

void TParametersArea::RebuildRows() {
  const size_t before = rows_.size();
  // deleteLater lets a control finish delivering its signal if the receiver's response to that
  // signal brought about this rebuild.
  for (const TRow& row : rows_) {
    for (QWidget* widget :
         std::initializer_list<QWidget*>{row.name, row.slider, row.value, row.range})
      widget->deleteLater();
  }
  rows_.clear();
  for (size_t i = 0; i < parameters_.size(); ++i) {
    rows_.push_back(MakeRow(static_cast<int>(i)));
    ShowRow(i);
  }
  resize(width(), RowCount() * kRowHeight);
  // Sent after the resize, so a receiver finds the new height. Other names in the same number of
  // rows send nothing.
  if (rows_.size() != before) emit RowsChanged();
}

TParametersArea::TRow TParametersArea::MakeRow(int index) {
  const QString name = QString::fromStdString(parameters_[static_cast<size_t>(index)].name);
  TRow row;
  row.name = new QLabel(name, this);
  row.name->setObjectName(QStringLiteral("ParameterName_") + name);
  row.name->setGeometry(InRow(kNameBounds, index));
  row.slider = new QSlider(Qt::Horizontal, this);
  row.slider->setObjectName(QStringLiteral("ParameterSlider_") + name);
  row.slider->setAccessibleName(name);
  row.slider->setGeometry(InRow(kSliderBounds, index));
  row.value = new QLineEdit(this);
  row.value->setObjectName(QStringLiteral("ParameterValue_") + name);
  row.value->setAccessibleName(QStringLiteral("value of ") + name);
  row.value->setGeometry(InRow(kValueBounds, index));
  row.range = new QLabel(this);
  row.range->setObjectName(QStringLiteral("ParameterRange_") + name);
  row.range->setGeometry(InRow(kRangeBounds, index));
  row.name->setBuddy(row.slider);
  // The arrows move the slider, not the view, while it has the focus.
  KeepSteeringKeysIn(*row.slider);
  KeepSteeringKeysIn(*row.value);
  // The range is read from parameters_ when the slider moves, so a row that is kept follows a new
  // range without being connected again.
  connect(row.slider, &QSlider::valueChanged, this, [this, index, name](int position) {
    emit SliderMoved(name, SliderValue(parameters_[static_cast<size_t>(index)], position));
  });
  connect(row.value, &QLineEdit::editingFinished, this, [this, index, name] {
    // The pointer is taken before the signal because a receiver may call ShowParameters and
    // replace rows_. editingFinished also comes when the focus leaves, so the modified flag keeps
    // unchanged text from being reported.
    QLineEdit* box = rows_[static_cast<size_t>(index)].value;
    if (box->isModified()) emit ValueTyped(name, box->text());
    box->setModified(false);
  });
  // Children added to a parent that is already visible stay hidden until shown.
  for (QWidget* widget : {static_cast<QWidget*>(row.name), static_cast<QWidget*>(row.slider),
                          static_cast<QWidget*>(row.value), static_cast<QWidget*>(row.range)})
    widget->show();
  return row;
}

void TParametersArea::ShowRow(size_t index) {
  const TParameter& parameter = parameters_[index];
  const TRow& row = rows_[index];
  // setRange and setValue would otherwise emit valueChanged and report this update as a move by
  // the user.
  const QSignalBlocker quiet(row.slider);
  row.slider->setRange(0, SliderPositions(parameter));
  // A tenth of the slider, but at least 1: with 4 positions the division gives 0.
  row.slider->setPageStep(std::max(1, SliderPositions(parameter) / 10));
  // A slider being dragged stays where the hand holds it.
  if (!row.slider->isSliderDown()) row.slider->setValue(SliderPosition(parameter, parameter.value));
  row.value->setText(Number(parameter.value));
  row.value->setCursorPosition(0);
  row.value->setModified(false);
  row.range->setText(RangeText(parameter));
}
