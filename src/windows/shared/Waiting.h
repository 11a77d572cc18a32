#pragma once
// The waiting form: a small window that says the program is busy, shown over a
// window during long work that runs on the user-interface thread. One at most.
// BlinkControl draws the eye to an edit field by flashing its background.
class QWidget;

namespace kivo {

void ShowWaiting(QWidget* owner);
void HideWaiting();
// True while the waiting form is shown.
bool WaitingShown();

// Flashes the control's background light red `times` times (70 ms ticks), ending
// in its normal colour.
void BlinkControl(QWidget* control, int times);

} // namespace kivo
