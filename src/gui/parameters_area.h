// The parameters' area of the control panel: one row for each parameter of the definitions,
// with its name, a slider over its range, a box with its value and the range itself. The rows
// follow the definitions' text; the area only reports what the user moved or typed, and the
// panel writes it into the definitions.
#pragma once

#include <QString>
#include <QWidget>
#include <string>
#include <vector>

#include "expr/parameters.h"

class QLabel;
class QLineEdit;
class QSlider;

// The positions a slider has over a range without a step.
inline constexpr int kSliderPositions = 1000;
// A step that would give a slider more positions than this is passed over for the above.
inline constexpr int kMostSliderPositions = 100000;

// How many positions a slider has over the parameter's range: one a step where the step fits
// the range, else kSliderPositions.
int SliderPositions(const TParameter& parameter);
// The value at the slider's position, rounded to the digits the position's spacing can tell
// apart, so that a drag writes 1.503 rather than 1.5030000000000001.
double SliderValue(const TParameter& parameter, int position);
// The position nearest to the value, within the slider.
int SliderPosition(const TParameter& parameter, double value);

class TParametersArea : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kRowHeight = 24;

  explicit TParametersArea(QWidget* parent);

  // One row for each parameter, in their order. Rows of the same names are kept and show the
  // new values and ranges, so that a slider being dragged stays under the mouse.
  void ShowParameters(const std::vector<TParameter>& parameters);
  const std::vector<TParameter>& Parameters() const { return parameters_; }
  int RowCount() const { return static_cast<int>(rows_.size()); }

  // A row's controls; object names ParameterSlider_NAME, ParameterValue_NAME,
  // ParameterRange_NAME and ParameterName_NAME.
  QSlider* Slider(int row) const { return rows_.at(static_cast<size_t>(row)).slider; }
  QLineEdit* ValueBox(int row) const { return rows_.at(static_cast<size_t>(row)).value; }
  QLabel* RangeLabel(int row) const { return rows_.at(static_cast<size_t>(row)).range; }

 signals:
  // The slider of the row was moved to this value.
  void SliderMoved(const QString& name, double value);
  // The value box of the row was left, or Return pressed in it, with another text.
  void ValueTyped(const QString& name, const QString& text);
  // The number of rows changed, and with it the area's height.
  void RowsChanged();

 private:
  struct TRow {
    QLabel* name = nullptr;
    QSlider* slider = nullptr;
    QLineEdit* value = nullptr;
    QLabel* range = nullptr;
  };
  bool HoldsTheSameNames(const std::vector<TParameter>& parameters) const;
  void RebuildRows();
  TRow MakeRow(int index);
  void ShowRow(size_t index);

  std::vector<TParameter> parameters_;
  std::vector<TRow> rows_;
};
