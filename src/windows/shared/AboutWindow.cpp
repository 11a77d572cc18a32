#include "windows/shared/AboutWindow.h"

#include "app/Varomel.h"
#include "windows/shared/UiText.h"
#include "windows/shared/WindowTranslation.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace kivo {
namespace {

QPointer<TfmAbout>& Splash()
{
    static QPointer<TfmAbout> splash;
    return splash;
}

} // namespace

QPixmap LogoPixmap(qreal ratio)
{
    return QIcon(QStringLiteral(":/kivo/icons/logo.svg")).pixmap(QSize(120, 29), ratio);
}

TfmAbout::TfmAbout(QWidget* parent)
    : QDialog(parent), Product(new QLabel(this)), Credit(new QLabel(this)), ProgressLine(new QLabel(this))
{
    setObjectName(QStringLiteral("fmAbout"));
    setWindowTitle(QStringLiteral("A propos de Kivo"));
    auto* logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("imLogo"));
    logo->setPixmap(LogoPixmap(devicePixelRatioF()).scaled(QSize(240, 58) * devicePixelRatioF(), Qt::KeepAspectRatio,
                                                           Qt::SmoothTransformation));
    logo->setAlignment(Qt::AlignCenter);
    Product->setObjectName(QStringLiteral("laProduct"));
    Product->setAlignment(Qt::AlignCenter);
    QFont f = Product->font();
    f.setPointSizeF(f.pointSizeF() * 1.4);
    f.setBold(true);
    Product->setFont(f);
    Credit->setObjectName(QStringLiteral("laCredit"));
    Credit->setAlignment(Qt::AlignCenter);
    Credit->setWordWrap(true);
    ProgressLine->setObjectName(QStringLiteral("laProgress"));
    ProgressLine->setAlignment(Qt::AlignCenter);
    ProgressLine->setMinimumWidth(360);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("bbOk"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->addWidget(logo);
    layout->addWidget(Product);
    layout->addWidget(Credit);
    layout->addSpacing(8);
    layout->addWidget(ProgressLine);
    layout->addWidget(ok, 0, Qt::AlignCenter);
    Retranslate();
}

void TfmAbout::Retranslate()
{
    TranslateForm(this);
    Product->setText(Q(TdmVaromel::ProductName() + " " + TdmVaromel::ProductVersion()));
    Credit->setText(ManualText("AboutText", "Calcul des valeurs U, de la condensation (Glaser) et du comportement "
                                            "dynamique des constructions."));
}

void TfmAbout::SetProgress(const QString& text) { ProgressLine->setText(text); }

QString TfmAbout::Progress() const { return ProgressLine->text(); }

void ShowSplash(QWidget* parent, bool modal)
{
    if (modal) {
        TfmAbout about(parent);
        about.SetProgress(QString());
        about.exec();
        return;
    }
    if (Splash().isNull()) {
        Splash() = new TfmAbout(parent);
        Splash()->setAttribute(Qt::WA_DeleteOnClose);
        Splash()->findChild<QPushButton*>(QStringLiteral("bbOk"))->hide();
    }
    Splash()->Retranslate();
    Splash()->show();
    Splash()->raise();
    QApplication::processEvents();
}

void SplashProgress(const QString& text)
{
    if (Splash().isNull())
        return;
    Splash()->SetProgress(text);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void CloseSplash()
{
    if (!Splash().isNull())
        Splash()->close();
    Splash() = nullptr;
}

TfmAbout* SplashWindow() { return Splash().data(); }

} // namespace kivo
