#include "windows/shared/Waiting.h"

#include "windows/shared/UiText.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

namespace kivo {
namespace {

QPointer<QDialog>& Waiting()
{
    static QPointer<QDialog> waiting;
    return waiting;
}

// The light red of a blinking control (red 253, green 178, blue 178).
const QColor kBlinkColour(253, 178, 178);

} // namespace

void ShowWaiting(QWidget* owner)
{
    if (!Waiting().isNull())
        return;
    auto* w = new QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint);
    w->setObjectName(QStringLiteral("fmWaiting"));
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setModal(true);
    auto* layout = new QVBoxLayout(w);
    auto* label = new QLabel(ManualText("PleaseWait", "Veuillez patienter..."), w);
    label->setObjectName(QStringLiteral("laWait"));
    auto* bar = new QProgressBar(w);
    bar->setRange(0, 0); // busy
    layout->addWidget(label);
    layout->addWidget(bar);
    w->setMinimumWidth(260);
    Waiting() = w;
    w->show();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void HideWaiting()
{
    if (!Waiting().isNull())
        Waiting()->close();
    Waiting() = nullptr;
}

bool WaitingShown() { return !Waiting().isNull(); }

void BlinkControl(QWidget* control, int times)
{
    if (control == nullptr || times <= 0)
        return;
    auto* timer = new QTimer(control);
    timer->setInterval(70);
    const QPalette normal = control->palette();
    auto count = std::make_shared<int>(2 * times + 1);
    QPointer<QWidget> target(control);
    QObject::connect(timer, &QTimer::timeout, control, [timer, normal, count, target] {
        --*count;
        if (target.isNull() || *count <= 0) {
            if (!target.isNull())
                target->setPalette(normal);
            timer->stop();
            timer->deleteLater();
            return;
        }
        QPalette p = normal;
        if (*count % 2 == 1)
            p.setColor(QPalette::Base, kBlinkColour);
        target->setPalette(p);
    });
    timer->start();
}

} // namespace kivo
