#include "tests/support/ScriptedUser.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>
#include <algorithm>

#include "framework/ModalSeam.h"
#include "framework/PushButton.h"

namespace testsupport {

bool SeenModal::Shows(const std::string& text) const {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

SeenModal Describe(const fw::Window& window) {
  SeenModal seen{window.Title(), {}};
  for (const auto& control : window.Controls())
    if (control->Visible() && !control->Text().empty()) seen.texts.push_back(control->Text());
  return seen;
}

namespace {
std::string Summary(const SeenModal& seen) {
  std::string text = "title \"" + seen.title + "\"";
  for (const auto& t : seen.texts) text += ", \"" + t + "\"";
  return text;
}
}  // namespace

void PressControl(fw::Window& window, const std::string& control, int index) {
  fw::Control* target = window.ControlByName(control, index);
  auto* button = target == nullptr ? nullptr : qobject_cast<QAbstractButton*>(target->Widget());
  if (button == nullptr || !target->Visible() || !target->Enabled()) {
    ADD_FAILURE() << "cannot press \"" << control << "\" on the modal with " << Summary(Describe(window));
    window.Hide();
    return;
  }
  // A radio button or check box reacts only to a click on its mark or its caption; its mark
  // sits at the left, centred in height.
  const bool pushButton = qobject_cast<QPushButton*>(button) != nullptr;
  const QPoint at = pushButton ? button->rect().center() : QPoint(6, button->height() / 2);
  QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, at);
}

void TypeInto(fw::Window& window, const std::string& control, const std::string& text) {
  fw::Control* target = window.ControlByName(control);
  if (target == nullptr || !target->Visible() || !target->Enabled()) {
    ADD_FAILURE() << "cannot type into \"" << control << "\"";
    window.Hide();
    return;
  }
  QTest::keyClicks(target->Widget(), QString::fromStdString(text));
}

void PressKey(fw::Window& window, int qtKey) { QTest::keyClick(window.Widget(), static_cast<Qt::Key>(qtKey)); }

void HoldKey(int qtKey, bool held) {
  QKeyEvent event(held ? QEvent::KeyPress : QEvent::KeyRelease, qtKey, Qt::NoModifier);
  QCoreApplication::sendEvent(QCoreApplication::instance(), &event);
}

ScriptedUser::ScriptedUser() {
  fw::ModalSeam::SetDriver([this](fw::Window& window, bool first) { return Answer(window, first); });
}

ScriptedUser::~ScriptedUser() {
  EXPECT_EQ(StepsLeft(), 0u) << "scripted answers left over: fewer modals came than expected";
  FailOnEveryModal();
}

ScriptedUser& ScriptedUser::Then(Step step) {
  steps_.push_back(std::move(step));
  return *this;
}

ScriptedUser& ScriptedUser::Press(const std::string& control, int index) {
  return Then([control, index](fw::Window& w) { PressControl(w, control, index); });
}

ScriptedUser& ScriptedUser::Type(const std::string& control, const std::string& text) {
  return Then([control, text](fw::Window& w) { TypeInto(w, control, text); });
}

ScriptedUser& ScriptedUser::Return() {
  return Then([](fw::Window& w) { PressKey(w, Qt::Key_Return); });
}

ScriptedUser& ScriptedUser::Escape() {
  return Then([](fw::Window& w) { PressKey(w, Qt::Key_Escape); });
}

ScriptedUser& ScriptedUser::Wait(Step onShow) {
  return Then([this, onShow](fw::Window& w) {
    waitingFor_ = &w;
    if (onShow) onShow(w);
  });
}

bool ScriptedUser::Answer(fw::Window& window, bool first) {
  if (first) {
    seen_.push_back(Describe(window));
    waitingFor_ = nullptr;
  } else if (waitingFor_ == &window) {
    // Sleeps until the next event instead of spinning; the seam asks again afterwards.
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return true;
  }
  if (next_ >= steps_.size()) {
    ADD_FAILURE() << "no scripted answer for the modal with " << Summary(Describe(window));
    return false;
  }
  steps_[next_++](window);
  return true;
}

void FailOnEveryModal() {
  fw::ModalSeam::SetDriver([](fw::Window& window, bool) {
    ADD_FAILURE() << "unexpected modal with " << Summary(Describe(window));
    return false;
  });
}

}  // namespace testsupport
