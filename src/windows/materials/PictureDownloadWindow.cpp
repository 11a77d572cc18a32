#include "windows/materials/PictureDownloadWindow.h"

#include "windows/shared/Seams.h"
#include "windows/shared/UiText.h"
#include "windows/shared/WindowTranslation.h"

#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace kivo {

TfmLoadImages::TfmLoadImages(std::vector<TPictureJob> jobs, QString folder, QWidget* parent)
    : QDialog(parent), Jobs(std::move(jobs)), Folder(std::move(folder))
{
    setObjectName(QStringLiteral("fmLoadImages"));
    setWindowTitle(QStringLiteral("Téléchargement des images"));
    setModal(true);
    Overall = new QProgressBar(this);
    Overall->setObjectName(QStringLiteral("pb"));
    CurrentFile = new QLabel(this);
    CurrentFile->setObjectName(QStringLiteral("laCurrentFile"));
    CurrentFile->setTextFormat(Qt::PlainText);
    CurrentFile->setMinimumWidth(460);
    Current = new QProgressBar(this);
    Current->setObjectName(QStringLiteral("pb2"));
    Current->hide();
    Close = new QPushButton(QStringLiteral("&Fermer"), this);
    Close->setObjectName(QStringLiteral("bb__close"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Overall);
    layout->addWidget(CurrentFile);
    layout->addWidget(Current);
    layout->addWidget(Close, 0, Qt::AlignRight);
    Timer = new QTimer(this);
    Timer->setInterval(1000);
    connect(Timer, &QTimer::timeout, this, &TfmLoadImages::Tick);
    connect(Close, &QPushButton::clicked, this, &TfmLoadImages::CloseClicked);
    TranslateForm(this);
}

TfmLoadImages::~TfmLoadImages()
{
    Stop = true;
    Closing = true;
    Job.Join();
}

void TfmLoadImages::AfterTranslate(int) {}

void TfmLoadImages::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (Started)
        return;
    Started = true;
    Overall->setRange(0, static_cast<int>(Jobs.size()));
    Overall->setValue(0);
    CloseCaption = Close->text();
    // The downloads begin once the window has appeared.
    QTimer::singleShot(0, this, &TfmLoadImages::StartDownloads);
}

void TfmLoadImages::StartDownloads()
{
    Running = true;
    Job.Start([this] {
        THttpClient client;  // the saved proxy settings apply to every picture
        TPictureDownloadEvents events;
        events.Starting = [this](std::size_t i, const std::string& address) {
            if (Stop)
                return false;
            PostToUi(this, [this, i, address] {
                Overall->setValue(static_cast<int>(i) + 1);
                CurrentFile->setText(Q(address));
                Current->setRange(0, 0);
                Current->setValue(0);
                Current->show();
            });
            return true;
        };
        events.Progress = [this](std::uint64_t got, std::uint64_t total) {
            PostToUi(this, [this, got, total] {
                if (total > 0 && total < (1ull << 31)) {
                    Current->setRange(0, static_cast<int>(total));
                    Current->setValue(static_cast<int>(got));
                }
            });
            return !Closing;  // a stop by the user takes effect before the next picture
        };
        events.Finished = [this](std::size_t, const THttpResult&) { PostToUi(this, [this] { Current->hide(); }); };
        std::vector<THttpResult> results;
        try {
            results = DownloadPictures(client, Jobs, S(Folder), events);
        } catch (const std::exception&) {
            // the folder was created before the window opened
        }
        PostToUi(this, [this, results = std::move(results)]() mutable { Finished(std::move(results)); });
    });
}

void TfmLoadImages::Finished(std::vector<THttpResult> results)
{
    Job.Join();
    Running = false;
    Outcomes = std::move(results);
    Current->hide();
    if (Stop) {
        accept();
        return;
    }
    Countdown = 10;
    Timer->start();
}

void TfmLoadImages::Tick()
{
    --Countdown;
    if (Countdown > 0) {
        Close->setText(CloseCaption + QStringLiteral(" [") + QString::number(Countdown) + QStringLiteral("s]"));
        return;
    }
    Timer->stop();
    accept();
}

void TfmLoadImages::CloseClicked()
{
    if (Running) {
        Stop = true;
        Close->setEnabled(false);
        return;
    }
    accept();
}

void TfmLoadImages::closeEvent(QCloseEvent* event)
{
    if (Running) {
        Stop = true;  // closes when the current picture is done
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TfmLoadImages::reject()
{
    if (Running) {
        Stop = true;
        return;
    }
    QDialog::reject();
}

void LoadImages(QWidget* parent, const std::vector<TPictureJob>& jobs, const QString& folder)
{
    if (!QDir().mkpath(folder)) {
        ShowError(parent, QStringLiteral("Unable to create directory"));
        return;
    }
    TfmLoadImages window(jobs, QDir(folder).absolutePath() + QLatin1Char('/'), parent);
    window.exec();
}

} // namespace kivo
