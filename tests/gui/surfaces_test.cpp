// The surfaces' section of the control panel: the list of the scene's surfaces, which the
// formula, limit, segment and colour boxes edit one at a time, whichever is selected; what the
// panel reads, draws and opens holds every surface.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "control_panel.h"
#include "gui_test_support.h"
#include "run/plotter.h"
#include "scene_menu.h"

namespace {

const TRGB kPicked{10, 200, 30};

bool SameSurfaces(const std::vector<TSurfaceTexts>& a, const std::vector<TSurfaceTexts>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].Name != b[i].Name || a[i].Visible != b[i].Visible ||
        a[i].SwapSides != b[i].SwapSides || !(a[i].RightColor == b[i].RightColor) ||
        !(a[i].WrongColor == b[i].WrongColor)) {
      return false;
    }
    for (const TSurfaceBox& box : kSurfaceBoxes) {
      if (a[i].*box.surfaceField != b[i].*box.surfaceField) return false;
    }
  }
  return true;
}

std::vector<uint8_t> CanvasBytes(const TCanvas& canvas) {
  const uint8_t* bits = canvas.Bits();
  return {bits, bits + static_cast<size_t>(canvas.Stride()) * canvas.Height()};
}

}  // namespace

class SurfacesTests : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void theButtonOpensTheSectionBelowTheFormAndTheDefinitions();
  void theBoxesEditTheSelectedSurface();
  void theKeyboardReachesTheListAndChecksItsEntries();
  void aHiddenSurfaceIsDrawnAsTheCommandLineHidesIt();
  void removingKeepsTheOthersAndTheFirstSurfacesColours();
  void anErrorOfAnotherSurfaceSelectsItAndItsBox();
  void anOpenedSceneFillsTheList();
  void theSwapBoxSwapsTheSelectedSurfaceAndDraws();
  void theSwapBoxHasRoomOfItsOwn();

 private:
  QLineEdit* Box(std::string TPanelModel::*field) const { return panel_->EditBox(field); }
  QListWidget* List() const { return panel_->surfacesList; }
  QWidget* Focused() const { return QApplication::focusWidget(); }
  QSize PanelSize() const { return panel_->frameGeometry().size(); }
  QStringList Captions() const;

  std::unique_ptr<TControl_Panel> panel_;
  QStringList shown_;
};

void SurfacesTests::init() {
  shown_.clear();
  panel_ = std::make_unique<TControl_Panel>();
  panel_->SetErrorPresenter([this](const QString& text) { shown_ << text; });
  panel_->SetColorChooser([](const QColor&) { return ToQColor(kPicked); });
  panel_->show();
  QVERIFY(QTest::qWaitForWindowExposed(panel_.get()));
  panel_->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(panel_.get()));
}

void SurfacesTests::cleanup() {
  panel_.reset();
}

QStringList SurfacesTests::Captions() const {
  QStringList captions;
  for (int i = 0; i < List()->count(); ++i) captions << List()->item(i)->text();
  return captions;
}

// Closed, the form keeps its size and the button lies in room of its own; open, the panel grows
// by the section, which stands below the definitions while they are open too.
void SurfacesTests::theButtonOpensTheSectionBelowTheFormAndTheDefinitions() {
  QPushButton* button = panel_->surfacesButton;
  QCOMPARE(panel_->findChild<QPushButton*>(QStringLiteral("Surfaces_Button")), button);
  QCOMPARE(button->focusPolicy(), Qt::NoFocus);
  for (QWidget* other : panel_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (other != button && !other->isHidden()) {
      QVERIFY2(!other->geometry().intersects(button->geometry()), qPrintable(other->objectName()));
    }
  }
  QVERIFY(List()->isHidden());
  QCOMPARE(PanelSize(), QSize(400, 309));

  button->click();
  QVERIFY(panel_->SurfacesShown());
  QCOMPARE(PanelSize(), QSize(400, 385));
  QCOMPARE(List()->geometry().top(), 281);
  QTRY_COMPARE(Focused(), static_cast<QWidget*>(List()));
  QCOMPARE(Captions(), QStringList{"surface 1"});
  QVERIFY(!panel_->removeSurfaceButton->isEnabled());

  panel_->definitionsButton->click();
  QCOMPARE(PanelSize(), QSize(400, 457));
  QCOMPARE(panel_->definitionsBox->geometry().top(), 281);
  QCOMPARE(List()->geometry().top(), 353);
  QCOMPARE(panel_->surfaceNameBox->geometry().bottom(), 353 + 69);
  panel_->definitionsButton->click();
  QCOMPARE(List()->geometry().top(), 281);
  button->click();
  QCOMPARE(PanelSize(), QSize(400, 309));
}

// Each surface keeps its texts, colours and name as the selection goes back and forth, and the
// panel reads the first surface into its boxes and the others after it, whichever is shown.
void SurfacesTests::theBoxesEditTheSelectedSurface() {
  const TPanelModel defaults;
  panel_->surfacesButton->click();
  Box(&TPanelModel::EditRovZ)->setText(QStringLiteral("3*sin(s)"));
  panel_->addSurfaceButton->click();
  QCOMPARE(panel_->SelectedSurface(), size_t{1});
  QCOMPARE(Captions(), (QStringList{"surface 1", "surface 2"}));
  QVERIFY(panel_->removeSurfaceButton->isEnabled());
  QCOMPARE(Box(&TPanelModel::EditRovZ)->text(), QString::fromStdString(defaults.EditRovZ));

  Box(&TPanelModel::EditRovZ)->setText(QStringLiteral("2*sin(s)+5"));
  Box(&TPanelModel::EditBoundS2)->setText(QStringLiteral("3.14"));
  Box(&TPanelModel::EditAlfaView)->setText(QStringLiteral("55"));  // the scene's, not a surface's
  panel_->rightColorButton->click();
  QCOMPARE(panel_->rightSwatch->Color(), ToQColor(kPicked));
  panel_->surfaceNameBox->setPlainText(QStringLiteral("lid"));
  QCOMPARE(Captions(), (QStringList{"surface 1", "lid"}));

  const auto checkRead = [&defaults](const TPanelModel& read) {
    QCOMPARE(read.EditRovZ, std::string("3*sin(s)"));
    QCOMPARE(read.EditBoundS2, defaults.EditBoundS2);
    QCOMPARE(read.EditAlfaView, std::string("55"));
    QCOMPARE(read.MoreSurfaces.size(), size_t{1});
    const TSurfaceTexts& second = read.MoreSurfaces.front();
    QCOMPARE(second.EditRovZ, std::string("2*sin(s)+5"));
    QCOMPARE(second.EditBoundS2, std::string("3.14"));
    QCOMPARE(second.EditRovX, defaults.EditRovX);
    QCOMPARE(second.Name, std::string("lid"));
    QVERIFY(second.RightColor == kPicked);
    QVERIFY(second.Visible);
  };
  checkRead(panel_->ReadPanel());  // the second one shown, as typed

  List()->setCurrentRow(0);
  QCOMPARE(Box(&TPanelModel::EditRovZ)->text(), QStringLiteral("3*sin(s)"));
  QCOMPARE(Box(&TPanelModel::EditBoundS2)->text(), QString::fromStdString(defaults.EditBoundS2));
  QCOMPARE(Box(&TPanelModel::EditAlfaView)->text(), QStringLiteral("55"));
  QCOMPARE(panel_->rightSwatch->Color(), ToQColor(kDefaultRightColor));
  QVERIFY(panel_->RightColor() == kDefaultRightColor);
  QCOMPARE(panel_->surfaceNameBox->toPlainText(), QString());
  checkRead(panel_->ReadPanel());

  List()->setCurrentRow(1);
  QCOMPARE(Box(&TPanelModel::EditRovZ)->text(), QStringLiteral("2*sin(s)+5"));
  QCOMPARE(Box(&TPanelModel::EditBoundS2)->text(), QStringLiteral("3.14"));
  QCOMPARE(panel_->rightSwatch->Color(), ToQColor(kPicked));
  QCOMPARE(panel_->surfaceNameBox->toPlainText(), QStringLiteral("lid"));
  checkRead(panel_->ReadPanel());

  // A copy takes every text and colour but goes by its place.
  panel_->duplicateSurfaceButton->click();
  QCOMPARE(Captions(), (QStringList{"surface 1", "lid", "surface 3"}));
  const TPanelModel read = panel_->ReadPanel();
  QCOMPARE(read.MoreSurfaces.size(), size_t{2});
  QCOMPARE(read.MoreSurfaces[1].EditRovZ, std::string("2*sin(s)+5"));
  QVERIFY(read.MoreSurfaces[1].RightColor == kPicked);
  QCOMPARE(read.MoreSurfaces[1].Name, std::string());

  while (panel_->SurfaceCount() < kMaxSurfaces) panel_->addSurfaceButton->click();
  QVERIFY(!panel_->addSurfaceButton->isEnabled());
  QVERIFY(!panel_->duplicateSurfaceButton->isEnabled());
  panel_->AddSurface();
  QCOMPARE(panel_->SurfaceCount(), kMaxSurfaces);
  QCOMPARE(panel_->ReadPanel().MoreSurfaces.size(), kMaxSurfaces - 1);
}

// Alt+S opens the section with the keyboard in the list; the arrows select, Space hides and
// shows, and Tab goes on through the section's controls to the distance's box. Return in the
// name box keeps it one line.
void SurfacesTests::theKeyboardReachesTheListAndChecksItsEntries() {
  panel_->addSurfaceButton->click();
  List()->setCurrentRow(0);
  Box(&TPanelModel::EditRovZ)->setFocus(Qt::TabFocusReason);
  QTest::keyClick(Focused(), Qt::Key_S, Qt::AltModifier);
  QTRY_VERIFY(panel_->SurfacesShown());
  QTRY_COMPARE(Focused(), static_cast<QWidget*>(List()));
  QTest::keyClick(List(), Qt::Key_Down);
  QCOMPARE(panel_->SelectedSurface(), size_t{1});
  QTest::keyClick(List(), Qt::Key_Space);
  QCOMPARE(List()->item(1)->checkState(), Qt::Unchecked);
  QVERIFY(!panel_->ReadPanel().MoreSurfaces.front().Visible);
  QVERIFY(panel_->ReadPanel().SurfaceVisible);
  QTest::keyClick(List(), Qt::Key_Up);
  QCOMPARE(panel_->SelectedSurface(), size_t{0});

  QStringList visited;
  for (int i = 0; i < 5; ++i) {
    QTest::keyClick(Focused(), Qt::Key_Tab);
    visited << Focused()->objectName();
  }
  QCOMPARE(visited, (QStringList{"Surface_Add", "Surface_Duplicate", "Surface_Remove",
                                 "SurfaceName", "EditD"}));
  QTest::keyClick(Focused(), Qt::Key_Backtab, Qt::ShiftModifier);
  QCOMPARE(Focused(), static_cast<QWidget*>(panel_->surfaceNameBox));
  QTest::keyClicks(Focused(), QStringLiteral("base"));
  QTest::keyClick(Focused(), Qt::Key_Return);
  QCOMPARE(panel_->surfaceNameBox->toPlainText(), QStringLiteral("base"));
  QCOMPARE(List()->item(0)->text(), QStringLiteral("base"));
  QCOMPARE(panel_->ReadPanel().SurfaceName, std::string("base"));
}

// Unchecked, a surface is left out of the picture as penumbrix-render leaves out one given
// --hide; checked again, it is drawn.
void SurfacesTests::aHiddenSurfaceIsDrawnAsTheCommandLineHidesIt() {
  Box(&TPanelModel::EditSegm)->setText(QStringLiteral("30"));
  panel_->addSurfaceButton->click();
  Box(&TPanelModel::EditRovZ)->setText(QStringLiteral("2*sin(s)+4"));
  Box(&TPanelModel::EditSegm)->setText(QStringLiteral("20"));
  panel_->wrongColorButton->click();
  List()->item(1)->setCheckState(Qt::Unchecked);
  List()->setCurrentRow(0);  // the hidden surface need not be the one shown
  panel_->startButton->click();
  QCOMPARE(shown_, QStringList());
  QVERIFY(!CanvasIsWhite(panel_->Plotter().Draw3D));

  QTemporaryDir folder;
  const QString picture = folder.filePath(QStringLiteral("hidden.png"));
  QProcess render;
  render.start(QStringLiteral(PENUMBRIX_RENDER),
               {QStringLiteral("--segm=30"), QStringLiteral("--add-surface"),
                QStringLiteral("--z=2*sin(s)+4"), QStringLiteral("--segm=20"),
                QStringLiteral("--wrong-color=#0ac81e"), QStringLiteral("--hide"),
                QStringLiteral("-o"), picture});
  QVERIFY(render.waitForFinished(60000));
  QVERIFY2(render.exitCode() == 0, render.readAllStandardError().constData());
  QCOMPARE(WholeCanvasDifference(QImage(picture), panel_->Plotter().Draw3D), QString());

  List()->item(1)->setCheckState(Qt::Checked);
  panel_->startButton->click();
  QVERIFY(WholeCanvasDifference(QImage(picture), panel_->Plotter().Draw3D) != QString());
  QCOMPARE(CanvasDifference(panel_->Plotter().Draw3D, RenderReference(panel_->ReadPanel())->Draw3D),
           QString());
}

// The surface after the removed one is selected, else the one before; removing the first makes
// the next one first, with its colours.
void SurfacesTests::removingKeepsTheOthersAndTheFirstSurfacesColours() {
  panel_->surfacesButton->click();
  for (const char* z : {"1", "2", "3"}) {
    if (z[0] != '1') panel_->addSurfaceButton->click();
    Box(&TPanelModel::EditRovZ)->setText(QString::fromLatin1(z));
  }
  panel_->rightColorButton->click();  // the third one's
  List()->setCurrentRow(1);
  panel_->surfaceNameBox->setPlainText(QStringLiteral("middle"));
  List()->setCurrentRow(0);

  panel_->removeSurfaceButton->click();
  QCOMPARE(Captions(), (QStringList{"middle", "surface 2"}));
  QCOMPARE(panel_->SelectedSurface(), size_t{0});
  QCOMPARE(Box(&TPanelModel::EditRovZ)->text(), QStringLiteral("2"));
  QCOMPARE(panel_->surfaceNameBox->toPlainText(), QStringLiteral("middle"));
  TPanelModel read = panel_->ReadPanel();
  QCOMPARE(read.EditRovZ, std::string("2"));
  QCOMPARE(read.SurfaceName, std::string("middle"));
  QCOMPARE(read.MoreSurfaces.size(), size_t{1});
  QCOMPARE(read.MoreSurfaces.front().EditRovZ, std::string("3"));

  List()->setCurrentRow(1);
  panel_->removeSurfaceButton->click();
  QCOMPARE(panel_->SelectedSurface(), size_t{0});
  QCOMPARE(Box(&TPanelModel::EditRovZ)->text(), QStringLiteral("2"));
  QVERIFY(!panel_->removeSurfaceButton->isEnabled());
  panel_->RemoveSurface();
  QCOMPARE(panel_->SurfaceCount(), size_t{1});

  // The third one, made first by removals, brings its colour to the plotter.
  panel_->addSurfaceButton->click();
  panel_->rightColorButton->click();
  List()->setCurrentRow(0);
  panel_->removeSurfaceButton->click();
  QVERIFY(panel_->RightColor() == kPicked);
  QCOMPARE(panel_->rightSwatch->Color(), ToQColor(kPicked));
  read = panel_->ReadPanel();
  QVERIFY(read.MoreSurfaces.empty());
  QCOMPARE(read.EditRovZ, TPanelModel().EditRovZ);
}

// The error box shown, the surface at fault is selected with the focus in its box; an error of
// the first surface, while another one is shown, selects the first.
void SurfacesTests::anErrorOfAnotherSurfaceSelectsItAndItsBox() {
  panel_->addSurfaceButton->click();
  panel_->addSurfaceButton->click();
  Box(&TPanelModel::EditRovZ)->setText(QStringLiteral("2*sin(s)+"));
  List()->setCurrentRow(0);
  panel_->startButton->click();
  QCOMPARE(shown_.size(), 1);
  QVERIFY(panel_->SurfacesShown());
  QCOMPARE(panel_->SelectedSurface(), size_t{2});
  QCOMPARE(List()->currentRow(), 2);
  QTRY_COMPARE(Focused(), static_cast<QWidget*>(Box(&TPanelModel::EditRovZ)));
  QCOMPARE(Box(&TPanelModel::EditRovZ)->text(), QStringLiteral("2*sin(s)+"));

  Box(&TPanelModel::EditRovZ)->setText(QStringLiteral("2*sin(s)+1"));
  List()->setCurrentRow(0);
  Box(&TPanelModel::EditSegm)->setText(QStringLiteral("0"));
  List()->setCurrentRow(1);
  panel_->startButton->click();
  QCOMPARE(shown_.size(), 2);
  QCOMPARE(panel_->SelectedSurface(), size_t{0});
  QTRY_COMPARE(Focused(), static_cast<QWidget*>(Box(&TPanelModel::EditSegm)));
  QCOMPARE(Box(&TPanelModel::EditSegm)->text(), QStringLiteral("0"));
}

// Opening a scene puts its surfaces in the list with the first selected and opens the section,
// whatever was shown before; the scene is read back as it was opened.
void SurfacesTests::anOpenedSceneFillsTheList() {
  panel_->addSurfaceButton->click();
  panel_->addSurfaceButton->click();
  Box(&TPanelModel::EditRovZ)->setText(QStringLiteral("7"));

  TScene scene;
  scene.Panel.EditRovZ = "2*sin(s)-1";
  scene.Panel.SurfaceName = "ring";
  TSurfaceTexts lid;
  lid.EditRovZ = "2*sin(s)+4";
  lid.Visible = false;
  lid.SwapSides = true;
  lid.RightColor = kPicked;
  scene.Panel.MoreSurfaces.push_back(lid);
  TSceneMenu menu(*panel_);
  menu.ApplyScene(scene);

  QVERIFY(panel_->SurfacesShown());
  QCOMPARE(Captions(), (QStringList{"ring", "surface 2"}));
  QCOMPARE(List()->item(0)->checkState(), Qt::Checked);
  QCOMPARE(List()->item(1)->checkState(), Qt::Unchecked);
  QCOMPARE(panel_->SelectedSurface(), size_t{0});
  QCOMPARE(List()->currentRow(), 0);
  QCOMPARE(Box(&TPanelModel::EditRovZ)->text(), QStringLiteral("2*sin(s)-1"));
  QCOMPARE(panel_->surfaceNameBox->toPlainText(), QStringLiteral("ring"));
  QVERIFY(!panel_->swapSidesBox->isChecked());
  QVERIFY(SameSurfaces(menu.CurrentScene().Panel.MoreSurfaces, scene.Panel.MoreSurfaces));
  QCOMPARE(menu.CurrentScene().Panel.EditRovZ, scene.Panel.EditRovZ);

  List()->setCurrentRow(1);
  QCOMPARE(Box(&TPanelModel::EditRovZ)->text(), QStringLiteral("2*sin(s)+4"));
  QCOMPARE(panel_->rightSwatch->Color(), ToQColor(kPicked));
  QVERIFY(panel_->swapSidesBox->isChecked());
  QVERIFY(SameSurfaces(menu.CurrentScene().Panel.MoreSurfaces, scene.Panel.MoreSurfaces));
  QCOMPARE(menu.CurrentScene().Panel.SurfaceName, std::string("ring"));
}

// The box swaps the sides of the surface selected, shows each surface's own, and draws a picture
// on show again at once, as the core draws the scene; before any picture it draws nothing.
void SurfacesTests::theSwapBoxSwapsTheSelectedSurfaceAndDraws() {
  QCheckBox* swap = panel_->swapSidesBox;
  QSignalSpy runs(panel_.get(), &TControl_Panel::RunEnded);
  Box(&TPanelModel::EditSegm)->setText(QStringLiteral("30"));
  swap->click();
  QCOMPARE(runs.count(), 0);
  QVERIFY(panel_->ReadPanel().SurfaceSwapSides);
  swap->click();

  panel_->addSurfaceButton->click();
  for (const auto& [field, text] : std::vector<std::pair<std::string TPanelModel::*, const char*>>{
           {&TPanelModel::EditRovX, "r"},
           {&TPanelModel::EditRovY, "s"},
           {&TPanelModel::EditRovZ, "0.3*r"},
           {&TPanelModel::EditBoundR1, "-6"},
           {&TPanelModel::EditBoundS1, "-6"},
           {&TPanelModel::EditBoundR2, "6"},
           {&TPanelModel::EditBoundS2, "6"},
           {&TPanelModel::EditSegm, "12"}})
    Box(field)->setText(QString::fromLatin1(text));
  panel_->startButton->click();
  QCOMPARE(runs.count(), 1);
  const std::vector<uint8_t> before = CanvasBytes(panel_->Plotter().Draw3D.Canvas);

  swap->click();
  QCOMPARE(runs.count(), 2);
  QCOMPARE(shown_, QStringList());
  const TPanelModel read = panel_->ReadPanel();
  QVERIFY(!read.SurfaceSwapSides);
  QVERIFY(read.MoreSurfaces.at(0).SwapSides);
  QCOMPARE(CanvasDifference(panel_->Plotter().Draw3D, RenderReference(read)->Draw3D), QString());
  QVERIFY(CanvasBytes(panel_->Plotter().Draw3D.Canvas) != before);

  List()->setCurrentRow(0);
  QVERIFY(!swap->isChecked());
  QCOMPARE(runs.count(), 2);  // showing another surface's box changes nothing
  List()->setCurrentRow(1);
  QVERIFY(swap->isChecked());
  panel_->duplicateSurfaceButton->click();
  QVERIFY(swap->isChecked());
  QVERIFY(panel_->ReadPanel().MoreSurfaces.at(1).SwapSides);
}

// Beside the colour buttons, the box overlaps no other control of the form and its caption is
// not cut; it comes after the form's controls in the focus order.
void SurfacesTests::theSwapBoxHasRoomOfItsOwn() {
  QCheckBox* swap = panel_->swapSidesBox;
  QCOMPARE(swap->text(), QStringLiteral("Swap sides"));
  QVERIFY(swap->isVisible());
  QVERIFY(swap->sizeHint().width() <= swap->width());
  QVERIFY(panel_->rect().contains(swap->geometry()));
  for (QWidget* other : panel_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (other == swap || !other->isVisible()) continue;
    QVERIFY2(!other->geometry().intersects(swap->geometry()),
             other->objectName().toLatin1().constData());
  }
  panel_->wrongColorButton->setFocus(Qt::TabFocusReason);
  QTest::keyClick(Focused(), Qt::Key_Tab);
  QCOMPARE(Focused(), static_cast<QWidget*>(swap));
  QTest::keyClick(Focused(), Qt::Key_Tab);
  QCOMPARE(Focused(), static_cast<QWidget*>(panel_->startButton));
}

QTEST_MAIN(SurfacesTests)
#include "surfaces_test.moc"
